// What the printouts print: the fonts made for printers of several resolutions (faces,
// weights, the cell height kept physically the same, the row font's fixed pitch), the
// footer box that holds every page number, the grid's values from a real route plan and
// GNU date, and the fields of real Routes rows and of rows in the other pages' forms, at
// their columns.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QFontInfo>

#include "model/core/UnitSettings.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavRoute.h"
#include "planbook/plan/PlanText.h"
#include "planbook/plan/PrintStyle.h"
#include "planbook/plan/RoutePlan.h"
#include "platform/core/Text.h"
#include "tests/planbook/plan/PlanTestSupport.h"

namespace {

using plantest::DateOf;
using plantest::PlanFixture;

// The test heights are given in pixels at 600 dpi. The other resolutions scale them: 300 makes a
// half pixel of an odd height (65 would be 32.5), and 720 is no whole multiple of 600.
const int kDpis[] = {300, 600, 720, 1200};

// Strips blanks at both ends but leaves tabs alone. A text that is empty or all blanks gives an
// empty string; past that check a last non-blank is certain to exist, so the length needs no
// second test.
std::string Trim(std::string_view s)
{
    const std::size_t a = s.find_first_not_of(' ');
    if (a == std::string_view::npos)
        return {};
    return std::string(s.substr(a, s.find_last_not_of(' ') - a + 1));
}

const PrintPageKind kKinds[] = {PrintPageKind::Routes, PrintPageKind::Marks, PrintPageKind::Tracks,
                                PrintPageKind::Boundaries};

// Letter is 8.5 by 11 inches. Two margins of 10/72 inch take 0.278 off each side, leaving 8.222 by
// 10.722 inches, or 4933 by 6433 pixels at 600 dpi once int() drops the fraction. The footer box
// is a fixed 780 by 50 at 600 dpi, scaled, so these tests do not depend on measuring a font.
PrintLayout LetterLayout(PrintPageKind kind, int dpi)
{
    // Letter inside margins of 10 points.
    return MakePrintLayout(kind, {int(8.222 * dpi), int(10.722 * dpi)}, dpi, {PrintPx(780, dpi), PrintPx(50, dpi)});
}

class PrintStyleTest : public PlanFixture {};

} // namespace

TEST(PrintFonts, TheFiveFontsKeepTheirCellHeightFaceAndStyleAtEveryResolution)
{
    struct Case {
        const char* name;
        PrintFontRole role;
        const char* family;  // what the font layer gives for the Windows face
        // Cell height in pixels at 600 dpi: 70 is 70/600, about 0.117 inch, and that physical size
        // has to survive at each resolution.
        int height600;
        bool bold, italic, fixedPitch;
    };
    const Case cases[] = {
        {"row", PrintFontRole::Row, "Liberation Mono", 70, true, false, true},
        {"footer", PrintFontRole::Footer, "Liberation Sans", 50, false, true, false},
        {"cell", PrintFontRole::Cell, "Liberation Sans", 65, false, false, false},
        {"bold cell", PrintFontRole::CellBold, "Liberation Sans", 65, true, false, false},
        {"title", PrintFontRole::Title, "Liberation Sans", 120, true, true, false},
    };
    for (const Case& c : cases) {
        for (int dpi : kDpis) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(dpi));
            const pf::LogFont lf = PrintLogFont(c.role, dpi);
            EXPECT_EQ(lf.height, PrintPx(c.height600, dpi));  // positive: the cell height
            EXPECT_EQ(lf.weight, c.bold ? 700 : 400);
            EXPECT_EQ(lf.italic != 0, c.italic);
            EXPECT_EQ(lf.quality, pf::LogFont::kProofQuality);
            EXPECT_EQ(lf.charSet, pf::LogFont::kAnsiCharset);
            // The high four bits hold the font family and the low bits the pitch, so the mask
            // compares the family alone. The fixed pitch itself is tested below on the font that
            // was made.
            EXPECT_EQ(lf.pitchAndFamily & 0xF0,
                      c.fixedPitch ? pf::LogFont::kFamilyModern : pf::LogFont::kFamilySwiss);

            const pf::Font font = pf::Font::Create(lf);
            // QFontInfo describes the font that was really matched, not the one asked for, so a
            // machine without the expected face fails here and not in the width checks.
            const QFontInfo info(font.QtFont());
            EXPECT_EQ(info.family().toStdString(), c.family);
            EXPECT_EQ(info.bold(), c.bold);
            EXPECT_EQ(info.italic(), c.italic);
            // The line height fills the cell without passing it: physically the same at
            // every resolution.
            const int h = font.Metrics().height;
            EXPECT_LE(h, lf.height);
            // The tolerance is in inches: 0.01 is 3 pixels at 300 dpi and 12 at 1200. The check
            // above limits the height from the other side, so a font may fall slightly short of
            // its cell but not exceed it.
            EXPECT_NEAR(double(h) / dpi, c.height600 / 600.0, 0.01);
            if (c.fixedPitch) {
                // The padded names keep the columns only when a blank is as wide as a letter.
                EXPECT_TRUE(info.fixedPitch());
                EXPECT_EQ(font.TextExtent(" ").cx, font.TextExtent("M").cx);
                // Four blanks against a wide letter, a narrow one, a digit and a full stop: in a
                // proportional face these widths would differ and the padded columns would drift.
                EXPECT_EQ(font.TextExtent("    ").cx, font.TextExtent("Wi1.").cx);
            }
        }
    }
}

TEST(PrintFonts, TheFooterBoxHoldsEveryPageNumber)
{
    EXPECT_EQ(PrintFooterText(1), "Helmora -- Page 1");
    EXPECT_EQ(PrintFooterText(10), "Helmora -- Page 10");
    for (int dpi : kDpis) {
        SCOPED_TRACE(dpi);
        const pf::Font footer = pf::Font::Create(PrintLogFont(PrintFontRole::Footer, dpi));
        // The box is measured once from a sample text and not from the page being printed, so the
        // sample has to be at least as wide as the footer of each page number tried below.
        const pf::Size box = footer.TextExtent(kPrintFooterMeasureText);
        EXPECT_EQ(box.cy, footer.Metrics().height);
        // Numbers of one to four digits, with repeated 1s, 8s and 9s and the steps where a digit
        // is added (9 to 10, 99 to 100, 999 to 1000), since digits need not be assumed equally
        // wide.
        for (int page : {1, 8, 9, 10, 11, 88, 99, 100, 888, 999, 1000, 8888, 9999}) {
            SCOPED_TRACE(page);
            const pf::Size text = footer.TextExtent(PrintFooterText(page));
            EXPECT_LE(text.cx, box.cx);
            EXPECT_EQ(text.cy, box.cy);
        }
        // The layout gets room for the box, inside the page.
        const PrintLayout l = MakePrintLayout(PrintPageKind::Marks, {8 * dpi, 10 * dpi}, dpi, box);
        // With the measured box the layout still fits, and the footer lies flush in the bottom
        // right corner with its width unchanged.
        EXPECT_TRUE(l.Fits());
        EXPECT_EQ(l.footerRect.Width(), box.cx);
        EXPECT_EQ(l.footerRect.right, l.pageWidth);
        EXPECT_EQ(l.footerRect.bottom, l.pageHeight);
    }
}

TEST(PrintStyle, EveryPageHasACellPerGridValueAndItsFieldsInColumnOrder)
{
    for (PrintPageKind kind : kKinds) {
        const PrintPageStyle& s = PrintStyleOf(kind);
        // The Routes style has a null title, because the route's name is printed there, so the
        // trace needs a text of its own.
        SCOPED_TRACE(s.title ? s.title : "Routes");
        EXPECT_EQ(s.kind, kind);
        const PrintLayout l = LetterLayout(kind, 600);
        // Grid values and layout cells are paired by index, so a value added to a style needs a
        // cell in the layout of that page as well.
        EXPECT_EQ(s.grid.size(), l.gridCells.size());
        // A page with grid values has the cell font; one without needs none.
        EXPECT_EQ(s.UsesFont(PrintFontRole::Cell), !s.grid.empty());
        for (PrintFontRole role : {PrintFontRole::Row, PrintFontRole::Footer, PrintFontRole::CellBold,
                                   PrintFontRole::Title})
            EXPECT_TRUE(s.UsesFont(role));
        // These two stop the test at an empty list, because front() on an empty container is
        // undefined.
        ASSERT_FALSE(s.columns.empty());
        ASSERT_FALSE(s.fields.empty());
        EXPECT_EQ(s.columns.front().percent, 0);
        EXPECT_EQ(s.fields.front().percent, 0);
        // Percents must rise strictly: with two equal ones, two titles would start at the same
        // place. The loop starts at 1 because each entry is compared with the one before it.
        for (std::size_t i = 1; i < s.columns.size(); ++i)
            EXPECT_LT(s.columns[i - 1].percent, s.columns[i].percent) << s.columns[i].text;
        for (std::size_t i = 1; i < s.fields.size(); ++i)
            EXPECT_LT(s.fields[i - 1].percent, s.fields[i].percent) << i;
        // As many fields as titles (Routes and Marks print the mark's latitude and
        // longitude under their own titles).
        EXPECT_EQ(s.fields.size(), s.columns.size());
    }
    EXPECT_EQ(PrintStyleOf(PrintPageKind::Routes).title, nullptr);  // the route's name
    EXPECT_TRUE(PrintStyleOf(PrintPageKind::Routes).titleOnEveryPage);
    EXPECT_STREQ(PrintStyleOf(PrintPageKind::Tracks).title, "Tracks");
    EXPECT_FALSE(PrintStyleOf(PrintPageKind::Boundaries).titleFramed);
}

TEST_F(PrintStyleTest, TheRoutesGridAndRowsComeFromTheRoutePlan)
{
    // The route from the new boat's position to 47 36.000 N 122 00.000 W, in nautical units.
    UseUnits("NNN");
    CNavRoute* route = MakeRoute({boat->GetPosition(), {47.6, 122.0}}, "Puget Run");
    // The leg is 4.091 nautical miles long, so 4.091 knots, stored in km/h, makes it last one
    // hour. That is where the 0d 1h 0m and the start plus 3600 seconds below come from.
    for (int i = 0; i < route->MarkCount(); ++i)
        dynamic_cast<CNavMark*>(route->MarkAt(i))->m_legSpeed = 4.091 * NM_IN_KM;
    CRoutePlan plan;
    plan.m_startPosition = boat->GetPosition();
    plan.m_startTime = 1'781'510'950;  // 2026-06-15 08:09:10 UTC
    // The plan starts where the first mark lies, so row 0 is a leg without length. This is why the
    // distances from the first mark and from the boat are both 4.091 nm below.
    const PlanRefresh r = plan.RefreshRouteSummary(route, PlanVessel::Of(boat), true);
    ASSERT_EQ(r.rows.size(), 2u);

    const PrintPageStyle& style = PrintStyleOf(PrintPageKind::Routes);
    // The grid takes its values from the plan's start and summary, so these must be filled after
    // the refresh.
    PrintGridInputs in;
    in.startPosition = plan.m_startPosition;
    in.startTime = plan.m_startTime;
    in.summary = r.summary;
    std::vector<std::pair<std::string, std::string>> grid;
    for (const PrintGridCell& cell : style.grid)
        grid.emplace_back(cell.label, PrintGridValueText(cell.value, in));
    // By column, then by row.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Vessel Lat/Lon:", "47 32.701 N - 122 03.586 W"},
        {"Start Time/Date:", DateOf(plan.m_startTime, "UTC", "%m/%d/%Y - %H:%M:%S")},
        {"1st to Last WP:", "4.091 nm"},
        {"Boat to Last WP:", "4.091 nm"},
        {"Time to Last WP:", "0d 1h 0m"},
        {"ETA at Last WP:", DateOf(plan.m_startTime + 3600, "UTC")},
    };
    EXPECT_EQ(grid, expected);

    // Row 1 (the leg to the last mark): its fields where the columns are, the position
    // from the row's mark.
    for (int dpi : kDpis) {
        SCOPED_TRACE(dpi);
        const PrintLayout l = LetterLayout(PrintPageKind::Routes, dpi);
        const CNavMark* mark = dynamic_cast<const CNavMark*>(route->MarkAt(1));
        // Rows carry a reference to their mark, and printing takes the position from that mark. A
        // row tied to another mark would print a wrong position beside a right name.
        ASSERT_TRUE(r.rows[1].mark.Refers(CNavObjRef(route->MarkAt(1))));
        // The row's text has six fields but eight are printed: latitude and longitude come from
        // the mark. No full name is passed, so the name stays the one in the row.
        const auto fields = PrintRowFields(l, r.rows[1].text, {mark->GetPosition(), std::nullopt});
        ASSERT_EQ(fields.size(), 8u);
        const int percents[] = {0, 26, 36, 48, 54, 66, 77, 88};
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // The place is worked out here from the percent alone, as a check on the layout: with
            // a page 4933 pixels wide, the column at 26 percent starts at 10 + 1282 = 1292.
            EXPECT_EQ(fields[i].x, 10 + int(std::int64_t{percents[i]} * l.pageWidth / 100)) << i;
            EXPECT_EQ(fields[i].limitX, l.pageWidth) << i;
        }
        // Position and course are compared as they stand, the padded fields without their blanks.
        const std::vector<std::string> plain = {Trim(fields[0].text), fields[1].text, fields[2].text,
                                                fields[3].text, Trim(fields[4].text), Trim(fields[5].text),
                                                Trim(fields[6].text), Trim(fields[7].text)};
        EXPECT_EQ(plain, (std::vector<std::string>{route->MarkAt(1)->m_name, "47 36.000 N", "122 00.000 W",
                                                   "036 T", "4.091 nm", "4.1 kts", "01h 00m",
                                                   DateOf(plan.m_startTime + 3600, "UTC")}));
        // The name keeps its padding: the row font's columns line up.
        EXPECT_EQ(fields[0].text.size(), std::size_t(CRoutePlan::kNameColumn));
    }
    // A mark gone since the list was filled prints no position.
    const auto gone = PrintRowFields(LetterLayout(PrintPageKind::Routes, 600), r.rows[1].text, {});
    // Without a position just the two position fields go empty; the course and the rest still come
    // from the row, and no column moves up.
    EXPECT_EQ(gone[1].text, "");
    EXPECT_EQ(gone[2].text, "");
    EXPECT_EQ(Trim(gone[3].text), "036 T");
}

TEST_F(PrintStyleTest, TheMarksGridShowsThePlannedSpeedInTheDisplayUnit)
{
    UseUnits("NNN");
    PrintGridInputs in;
    in.startPosition = {47.6, 122.0};
    in.startTime = 1'781'510'950;
    // Speeds are held in km/h, so 5.4 knots is converted on the way in and must come back as 5.4
    // kts.
    in.plannedSogKmh = 5.4 * NM_IN_KM;
    std::vector<std::string> values;
    for (const PrintGridCell& cell : PrintStyleOf(PrintPageKind::Marks).grid)
        values.push_back(std::string(cell.label) + " " + PrintGridValueText(cell.value, in));
    EXPECT_EQ(values, (std::vector<std::string>{"Vessel Lat/Lon: 47 36.000 N - 122 00.000 W",
                                                "Start Time/Date: 06/15/2026 - 08:09:10",
                                                "Vessel Speed Over Ground: 5.4 kts"}));
    // Another zone, another local time.
    plantest::ScopedTimeZone zone("America/Los_Angeles");
    // The same instant is formatted again with nothing but the zone changed, so the text must
    // follow the local zone at the time of the call.
    EXPECT_EQ(PrintGridValueText(PrintGridValue::StartTime, in),
              DateOf(in.startTime, "America/Los_Angeles", "%m/%d/%Y - %H:%M:%S"));
}

TEST(PrintRows, TheOtherPagesRowsPrintTheirFieldsAndTheObjectsFullNames)
{
    // Longer than the 35 characters the track row keeps, so a printed name of 60 letters can have
    // come from the object alone.
    const std::string longName(60, 'N');
    struct Case {
        const char* name;
        PrintPageKind kind;
        std::string row;
        // The position and the full name of the object, each of them optional. A position adds two
        // printed fields; a full name replaces the cut one from the row.
        PrintRowObject object;
        // Per printed field: the percent of its column and its text.
        std::vector<std::pair<int, std::string>> fields;
        // The field whose limit is the start of the next printed column less 10 pixels. The others
        // may run to the page width.
        int clippedField;  // -1: none
        int clipPercent;   // the next column's
    };
    const std::string markRow = pf::Format("%-17.17s\t%-5.5s\t%9.9s\t%8.8s\t%11.11s", "Shilshole", "036 T",
                                           "4.091 nm", "01h 00m", "06/15-09:09");
    const std::string trackRow =
        pf::Format("%-20.20s\t%-35.35s\t%5d\t%5.1lf %-5.5s", "Sea Otter", longName.c_str(), 120, 3.26, "nm");
    const std::string boundaryRow = pf::Format("%.150s\t%.2lf %-10s", "Shoals", 1.5, "nm");
    // In the track rows 3.26 prints as 3.3, padded as in the row. When the track is gone its name
    // is empty, and not the 35 letters the row still holds. The row with one field leaves its
    // missing fields empty but keeps them in the list, with the position still taken from the
    // object.
    const Case cases[] = {
        {"a mark",
         PrintPageKind::Marks,
         markRow,
         {LatLon{47.6, 122.0}, std::nullopt},
         {{0, pf::Format("%-17.17s", "Shilshole")},
          {31, "47 36.000 N"},
          {44, "122 00.000 W"},
          {58, "036 T"},
          {65, " 4.091 nm"},
          {77, " 01h 00m"},
          {88, "06/15-09:09"}},
         -1,
         0},
        {"a track: the whole name, clipped before the points column",
         PrintPageKind::Tracks,
         trackRow,
         {std::nullopt, longName},
         {{0, pf::Format("%-20.20s", "Sea Otter")}, {25, longName}, {80, "  120"}, {90, "  3.3 nm   "}},
         1,
         80},
        {"a track gone since the list was filled",
         PrintPageKind::Tracks,
         trackRow,
         {},
         {{0, pf::Format("%-20.20s", "Sea Otter")}, {25, ""}, {80, "  120"}, {90, "  3.3 nm   "}},
         1,
         80},
        {"a boundary", PrintPageKind::Boundaries, boundaryRow, {std::nullopt, "Shoals of the Sound"},
         {{0, "Shoals of the Sound"}, {90, "1.50 nm        "}}, 0, 90},
        {"a row with fewer fields than its page prints",
         PrintPageKind::Marks,
         "Lonely",
         {LatLon{47.6, 122.0}, std::nullopt},
         {{0, "Lonely"}, {31, "47 36.000 N"}, {44, "122 00.000 W"}, {58, ""}, {65, ""}, {77, ""}, {88, ""}},
         -1,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int dpi : {300, 1200}) {
            SCOPED_TRACE(dpi);
            const PrintLayout l = LetterLayout(c.kind, dpi);
            const auto fields = PrintRowFields(l, c.row, c.object);
            ASSERT_EQ(fields.size(), c.fields.size());
            for (std::size_t i = 0; i < fields.size(); ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(fields[i].x, l.ColumnX(c.fields[i].first));
                EXPECT_EQ(fields[i].text, c.fields[i].second);
                // With clippedField at -1 no index matches, so each field gets the page width as
                // its limit.
                EXPECT_EQ(fields[i].limitX,
                          int(i) == c.clippedField ? l.ColumnX(c.clipPercent) - 10 : l.pageWidth);
            }
        }
    }
}

TEST(PrintRows, ATextTooWideForItsColumnIsCutAtACharacterWithAnEllipsis)
{
    // Ten pixels a character (the ellipsis one character too).
    const auto measure = [](std::string_view t) {
        std::int32_t n = 0;
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so a letter
        // of two bytes is ten pixels wide and so is the ellipsis.
        for (unsigned char c : t)
            n += (c & 0xC0) != 0x80;
        return n * 10;
    };
    struct Case {
        const char* name;
        std::string text;
        std::int32_t width;
        std::string fitted;
    };
    const std::string e = kPrintEllipsis;
    // At 59 pixels, five letters and the ellipsis would need 60, so four letters remain. At 80,
    // seven characters fit beside the ellipsis, but the seventh is the blank after Shoals, which
    // is dropped. In the two-byte case six letters and the ellipsis fill 70 exactly, though the
    // six letters take eight bytes.
    const Case cases[] = {
        {"fits with room to spare", "Shoals", 100, "Shoals"},
        {"fits exactly", "Shoals", 60, "Shoals"},
        {"one character too wide", "Shoals", 59, "Shoa" + e},
        {"cut where a blank was: the blanks go", "Shoals of the Sound", 80, "Shoals" + e},
        {"room for the ellipsis alone", "Shoals", 10, e},
        {"no room for the ellipsis", "Shoals", 9, ""},
        {"no room at all", "Shoals", -5, ""},
        {"never inside a character of two bytes", "B\xC3\xA5tgr\xC3\xA4nd Nord", 70, "B\xC3\xA5tgr\xC3\xA4" + e},
        {"empty", "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string fitted = FitPrintText(c.text, c.width, measure);
        EXPECT_EQ(fitted, c.fitted);
        // A negative width counts as zero here, because the empty text returned for it measures
        // zero and not less.
        EXPECT_LE(measure(fitted), std::max(c.width, 0));
    }
}
