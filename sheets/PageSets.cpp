/*
 * Turns a selection into the sheet's caption, pages and help contexts, and an update hint into the
 * page refreshes it calls for. ClassifySelection reduces the object or chart to a SelectionClass,
 * which is the key into one constant table; PageSetFor, HelpContextFor and HitTestContextFor all
 * read the same row through RowOf, so caption, pages and help stay in step. Hints take a separate
 * path: HintObjectKindOf reduces the hint's object to the few kinds that matter, and RefreshesFor
 * maps the code and that kind to an ordered list of calls for the caller to carry out. The table
 * is built once and is the only state.
 */
#include "sheets/PageSets.h"

#include "charts/core/ChartBase.h"
#include "charts/manager/InstalledChart.h"
#include "charts/manager/InstalledChartEmpty.h"
#include "charts/manager/InstalledChartMaptech.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavBoundary.h"
#include "model/objects/NavBoundaryCircle.h"
#include "model/objects/NavBoundaryMark.h"
#include "model/objects/NavDataMarkAnnotation.h"
#include "model/objects/NavMOB.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavRangeBearing.h"
#include "model/objects/NavRangeBearingMark.h"
#include "model/objects/NavRoute.h"
#include "model/objects/NavTrack.h"
#include "model/vessel/NavBoat.h"
#include "model/vessel/NavVesselBase.h"

#include <array>

namespace {

using P = SheetPage;

// One line of the table. With more than one entry, helpByPage runs parallel to pages: for a Mark,
// index 2 is the Icon page and its context is 0x200B7. A page added to such a row needs its
// context at the same position, or the topics after it shift.
struct SelectionRow {
    SelectionClass selection;
    const char* caption;
    std::vector<SheetPage> pages;
    std::vector<std::uint32_t> helpByPage;  // one entry: the context of every page
    std::uint32_t hitTest;
};

// Built at the first call and kept until the program ends, so references into it stay valid. The
// row for Nothing has to stay last, because RowOf falls back to the last row.
const std::vector<SelectionRow>& Rows()
{
    static const std::vector<SelectionRow> rows{
        {SelectionClass::Mark, "Mark", {P::General, P::Description, P::Icon}, {0x20092, 0x2009F, 0x200B7}, 0x20102},
        {SelectionClass::MOB, "MOB", {P::General, P::Description}, {0x20092, 0x2009F}, 0x2010B},
        {SelectionClass::BoundaryMark, "Boundary Mark", {P::General, P::Description}, {0x20092, 0x2009F}, 0x20108},
        {SelectionClass::BoundaryCircle, "Boundary Circle", {P::BoundaryCircle, P::Description}, {0x200B3}, 0x200FF},
        {SelectionClass::Boundary, "Boundary", {P::General, P::Description}, {0x20092, 0x2009F}, 0x2010A},
        {SelectionClass::Track, "Track", {P::General, P::Description}, {0x20092, 0x2009F}, 0x20106},
        {SelectionClass::Route, "Route", {P::General, P::Description}, {0x20092, 0x2009F}, 0x20109},
        {SelectionClass::Annotation, "Annotation", {P::General, P::Description}, {0x20092, 0x2009F}, 0x20107},
        {SelectionClass::Boat, "Boat", {P::GeneralVessel, P::Log, P::Boat, P::Track, P::Alarms},
         {0x200C0, 0x20096, 0x20098, 0x200B2, 0x200B8}, 0x20101},
        {SelectionClass::RangeBearing, "Range/Bearing", {P::RangeBearing, P::Description}, {0x200E9}, 0x2010C},
        {SelectionClass::RangeBearingMark, "Range/Bearing", {P::General, P::Description}, {0x200E9}, 0x2010C},
        {SelectionClass::OtherObject, "No Selection", {P::NothingSelected}, {0x200B3}, 0x200FF},
        {SelectionClass::GridChart, "Chart", {P::ChartGrid}, {0x200AD}, 0x20103},
        {SelectionClass::NoaaChart, "Chart", {P::ChartGeneral, P::ChartNLC, P::ChartEdition, P::ChartTechnical},
         {0x200A0, 0x200A2, 0x200A1, 0x200A3}, 0x20104},
        {SelectionClass::MaptechChart, "Chart", {P::ChartGeneral, P::ChartNLC, P::ChartTechnical},
         {0x200A0, 0x200A2, 0x200A3}, 0x20105},
        {SelectionClass::OtherChart, "No Selection", {P::NothingSelected}, {0x200B3}, 0x200FF},
        {SelectionClass::Nothing, "No Selection", {P::NothingSelected}, {0x200B3}, 0x200FF},
    };
    return rows;
}

// A linear search by class. The order of the rows does not matter to it, apart from the last one,
// which also answers for a value that has no row.
const SelectionRow& RowOf(SelectionClass selection)
{
    for (const SelectionRow& row : Rows())
        if (row.selection == selection)
            return row;
    return Rows().back();
}

} // namespace

// The names stand in the order of the SheetPage values, since the value is the index: ChartNLC is
// 3 and gives "Boundaries", Boat is 10 and gives "D.R.". A page inserted in the enum needs its
// name inserted at the same place here.
const char* SheetPageName(SheetPage page)
{
    static constexpr std::array<const char*, kSheetPageCount> names{
        "No Selection", "chart General", "Edition", "Boundaries", "Technical", "plotting grid",
        "Description", "General", "vessel General", "Log", "D.R.", "Track", "Icon", "Alarms",
        "Range/Bearing", "Boundary Circle"};
    const int index = int(page);
    // A number cast to SheetPage can lie outside the enum, so the index is checked on both sides
    // before the array is read.
    return index >= 0 && index < kSheetPageCount ? names[std::size_t(index)] : "?";
}

// An object hides the chart completely: even one of a class outside the table gives OtherObject,
// and the chart is not looked at. The chart counts only when the object is null, and Nothing means
// that both are.
SelectionClass ClassifySelection(const CNavObject* object, const CChartBase* chart)
{
    if (object) {
        // In the table's order; the classes are siblings, so the order only matters to a
        // class added later under one of them.
        if (object->IsKindOf<CNavMark>())
            return SelectionClass::Mark;
        if (object->IsKindOf<CNavMOB>())
            return SelectionClass::MOB;
        if (object->IsKindOf<CNavBoundaryMark>())
            return SelectionClass::BoundaryMark;
        if (object->IsKindOf<CNavBoundaryCircle>())
            return SelectionClass::BoundaryCircle;
        if (object->IsKindOf<CNavBoundary>())
            return SelectionClass::Boundary;
        if (object->IsKindOf<CNavTrack>())
            return SelectionClass::Track;
        if (object->IsKindOf<CNavRoute>())
            return SelectionClass::Route;
        if (object->IsKindOf<CNavDataMarkAnnotation>())
            return SelectionClass::Annotation;
        if (object->IsKindOf<CNavBoat>())
            return SelectionClass::Boat;
        if (object->IsKindOf<CNavRangeBearing>())
            return SelectionClass::RangeBearing;
        if (object->IsKindOf<CNavRangeBearingMark>())
            return SelectionClass::RangeBearingMark;
        return SelectionClass::OtherObject;
    }
    if (chart) {
        const CInstalledChart* record = chart->Record();
        // A chart without a record cannot be told apart further, so it counts as a chart of
        // another record and shows No Selection.
        if (!record)
            return SelectionClass::OtherChart;
        if (record->IsKindOf<CInstalledChartEmpty>())
            return SelectionClass::GridChart;
        if (record->IsKindOf<CInstalledChartNOAARaster>())
            return SelectionClass::NoaaChart;
        if (record->IsKindOf<CInstalledChartMaptech>())
            return SelectionClass::MaptechChart;
        return SelectionClass::OtherChart;
    }
    return SelectionClass::Nothing;
}

// The caption and the pages are copied out of the row, so the caller may change its PageSet
// without touching the table.
PageSet PageSetFor(SelectionClass selection)
{
    const SelectionRow& row = RowOf(selection);
    return {row.caption, row.pages};
}

// The index counts within the selection's own pages, not in SheetPage. For a Boat, index 2 is the
// D.R. page and gives 0x20098, while 5 is past its five pages and gives 0.
std::uint32_t HelpContextFor(SelectionClass selection, int activeIndex)
{
    const SelectionRow& row = RowOf(selection);
    // A single entry answers before the index is looked at, so a Boundary Circle gives 0x200B3 for
    // both of its pages and even for index -1.
    if (row.helpByPage.size() == 1)
        return row.helpByPage.front();
    if (activeIndex < 0 || std::size_t(activeIndex) >= row.helpByPage.size())
        return 0;
    return row.helpByPage[std::size_t(activeIndex)];
}

std::uint32_t HitTestContextFor(SelectionClass selection)
{
    return RowOf(selection).hitTest;
}

// Tests for the vessel base class, so every class derived from it counts as a vessel. A null
// object gives None, which RefreshesFor treats like Other.
HintObjectKind HintObjectKindOf(const CNavObject* object)
{
    if (!object)
        return HintObjectKind::None;
    if (object->IsKindOf<CNavVesselBase>())
        return HintObjectKind::Vessel;
    if (object->IsKindOf<CNavRangeBearingMark>())
        return HintObjectKind::RangeBearingMark;
    if (object->IsKindOf<CNavBoundaryCircle>())
        return HintObjectKind::BoundaryCircle;
    return HintObjectKind::Other;
}

// A range test, which relies on the deletion codes being consecutive, with the collection code
// lowest and the mark code highest. A new deletion code outside that range would need its own test
// here as well as a case in RefreshesFor.
bool IsDeletionHint(int hint)
{
    return hint >= HINT_COLLECTION_DELETED && hint <= HINT_MARK_DELETED;
}

// Each inner brace is one PageRefresh: the page, then checkLiveness, withObject and argument, with
// those left out at false, false and 0. The order of the list is the order of the calls.
std::vector<PageRefresh> RefreshesFor(int hint, HintObjectKind kind, bool magneticBearings)
{
    switch (hint) {
    case HINT_REFRESH_ALL:
        // The Boundary Circle page gets the hint code itself as its argument, here and in its two
        // other cases, so that it knows which part to refresh. The chart pages and Alarms are not
        // part of a full refresh.
        return {{P::General}, {P::Description}, {P::Icon}, {P::GeneralVessel}, {P::Log}, {P::Boat},
                {P::RangeBearing}, {P::Track}, {P::BoundaryCircle, false, false, HINT_REFRESH_ALL}};
    case HINT_BOAT_MOTION_DATA:
        return {{P::Boat}};
    case HINT_REFRESH_DESCRIPTION:
    case HINT_MARK_TEXT_CHANGED:
    case HINT_BOUNDARY_DESCRIPTION_CHANGED:
    case HINT_BOUNDARY_MARK_DESCRIPTION_CHANGED:
        return {{P::Description}};
    case HINT_OBJECT_RENAMED:
        // A vessel's name is on its own General page. For other kinds the plain General page is
        // refreshed and is handed the hint's object.
        if (kind == HintObjectKind::Vessel)
            return {{P::GeneralVessel}};
        return {{P::General, false, true}};
    case HINT_OBJECT_UNLOCKED:
        return {{P::General}, {P::Description}, {P::Icon}};
    case HINT_VESSEL_UNLOCKED:
        return {{P::GeneralVessel}};
    case HINT_REFRESH_GENERAL:
    case HINT_REFRESH_GENERAL_1082:
    case HINT_REFRESH_GENERAL_1084:
    case HINT_REFRESH_GENERAL_1086:
        return {{P::General}, {P::Description}};
    case HINT_CHART_VIEW_CHANGED:
        return {{P::ChartGeneral}};
    case HINT_OBJECT_MOVED:
        switch (kind) {
        case HintObjectKind::Vessel:
            // Argument 1 limits the vessel page to the position. The Range/Bearing page follows as
            // well when a vessel moves.
            return {{P::GeneralVessel, false, false, 1}, {P::RangeBearing}};
        case HintObjectKind::RangeBearingMark:
            return {{P::RangeBearing}};
        case HintObjectKind::BoundaryCircle:
            return {{P::BoundaryCircle, false, false, HINT_OBJECT_MOVED}};
        default:
            return {{P::General, false, true}};
        }
    case HINT_BEARING_REFERENCE_CHANGED:
        // The D.R. and Range/Bearing pages are refreshed only while the boat shows magnetic
        // bearings; the vessel's General page is refreshed either way, last in the longer list.
        if (magneticBearings)
            return {{P::Boat}, {P::RangeBearing}, {P::GeneralVessel}};
        return {{P::GeneralVessel}};
    case HINT_MARK_ICON_CHANGED:
        return {{P::Icon}};
    case HINT_CHART_RECORD_CHANGED:
        return {{P::ChartGeneral}, {P::ChartNLC}, {P::ChartEdition}, {P::ChartTechnical}};
    case HINT_CHART_BOUNDS_CHANGED:
        return {{P::ChartGeneral}, {P::ChartNLC}};
    case HINT_RANGE_BEARING_CHANGED:
        return {{P::RangeBearing}};
    case HINT_COLLECTION_DELETED:
    case HINT_BOUNDARY_DELETED:
    case HINT_TRACK_DELETED:
    case HINT_OBJECT_REMOVED:
    case HINT_MARK_DELETED:
        // The true is checkLiveness, which has the page check its object before showing it. The
        // list holds only for a sheet whose own object survived the deletion.
        return {{P::General, true}, {P::Description, true}, {P::Icon, true}, {P::RangeBearing, true}};
    case HINT_CIRCLE_RADIUS_CHANGED:
        return {{P::BoundaryCircle, false, false, HINT_CIRCLE_RADIUS_CHANGED}};
    default:
        // A hint without a case touches no page; the empty list is a normal answer.
        return {};
    }
}
