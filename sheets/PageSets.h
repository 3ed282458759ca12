#pragma once
// What the floating property sheet shows for a selection, as plain data: the class of the
// selection, its caption and pages, its help contexts, and the pages an update hint
// refreshes. No widgets here, so that every row can be checked without a window.
#include <cstdint>
#include <string>
#include <vector>

class CChartBase;
class CNavObject;

// The sheet's sixteen pages, in the order the sheet declares them.
enum class SheetPage : int {
    NothingSelected,  // 179
    ChartGeneral,     // 160
    ChartEdition,     // 161
    ChartNLC,         // 162 "Boundaries"
    ChartTechnical,   // 163
    ChartGrid,        // 173
    Description,      // 159
    General,          // 146
    GeneralVessel,    // 192
    Log,              // 150
    Boat,             // 152 "D.R."
    Track,            // 178
    Icon,             // 183
    Alarms,           // 184
    RangeBearing,     // 233
    BoundaryCircle,   // 278
};
inline constexpr int kSheetPageCount = 16;
const char* SheetPageName(SheetPage page);

// The class of what is selected, tested in this order.
enum class SelectionClass : int {
    Mark,
    MOB,
    BoundaryMark,
    BoundaryCircle,
    Boundary,
    Track,
    Route,
    Annotation,
    Boat,
    RangeBearing,
    RangeBearingMark,
    OtherObject,   // an object of a class outside the table
    GridChart,     // the plotting grid's record
    NoaaChart,
    MaptechChart,
    OtherChart,    // a chart of another record
    Nothing,
};

// The object when there is one, otherwise the chart (by its record's class).
SelectionClass ClassifySelection(const CNavObject* object, const CChartBase* chart);

struct PageSet {
    std::string caption;  // the frame's window text
    std::vector<SheetPage> pages;
};
// An object of a class outside the table, like a chart of another record, shows No
// Selection rather than an empty sheet.
PageSet PageSetFor(SelectionClass selection);

// The help context of the page at `activeIndex`; 0 for an index the selection has no
// topic for (the help contents open instead).
std::uint32_t HelpContextFor(SelectionClass selection, int activeIndex);
// What Shift+F1 over the frame answers for the selection.
std::uint32_t HitTestContextFor(SelectionClass selection);

// What an update hint's object is, for the rows that depend on it.
enum class HintObjectKind : int { None, Vessel, RangeBearingMark, BoundaryCircle, Other };
HintObjectKind HintObjectKindOf(const CNavObject* object);

// One refresh call of a page.
struct PageRefresh {
    SheetPage page;
    bool checkLiveness = false;  // General, Description, Icon, Range/Bearing after deletions
    bool withObject = false;     // General: the hint's object is passed (others ignore it)
    int argument = 0;            // vessel General: 1 position only; Boundary Circle: the part (1000, 1050, 1116)
    friend bool operator==(const PageRefresh&, const PageRefresh&) = default;
};

// The pages a hint refreshes, in order. `magneticBearings`: the boat shows magnetic
// bearings. The deletion codes (1110 to 1114) give the refreshes for a sheet whose object
// is still live; IsDeletionHint tells the caller to check that first.
std::vector<PageRefresh> RefreshesFor(int hint, HintObjectKind kind, bool magneticBearings);
bool IsDeletionHint(int hint);
