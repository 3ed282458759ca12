/*
 * Holds the tables that make the page kinds differ and turns plan values and list rows into
 * printable text. PrintStyleOf picks a table entry by kind, and PrintRowFields walks that entry's
 * fields, taking each text from the tab-separated row or from the row's object and giving it an x
 * and a right limit. FitPrintText is separate: it shortens a text to a width using a measuring
 * function passed in, so nothing here needs a device context. Fonts are described in 1/600 inch
 * and scaled by PrintLogFont.
 */
#include "planbook/plan/PrintStyle.h"

#include "planbook/plan/PlanText.h"
#include "platform/core/Text.h"

#include <array>

namespace {

using Source = PrintFieldSource;

// Matched to the layout's cells by index, and those run down each column first: the first two
// entries fill the left column, the next two the middle one, the last two the right one.
constexpr PrintGridCell kRoutesGrid[] = {
    {"Vessel Lat/Lon:", PrintGridValue::StartPosition}, {"Start Time/Date:", PrintGridValue::StartTime},
    {"1st to Last WP:", PrintGridValue::FirstToLast},   {"Boat to Last WP:", PrintGridValue::BoatToLast},
    {"Time to Last WP:", PrintGridValue::TimeToLast},   {"ETA at Last WP:", PrintGridValue::EtaAtLast},
};
constexpr PrintGridCell kMarksGrid[] = {
    {"Vessel Lat/Lon:", PrintGridValue::StartPosition},
    {"Start Time/Date:", PrintGridValue::StartTime},
    {"Vessel Speed Over Ground:", PrintGridValue::PlannedSog},
};

// Titles and fields have separate percentages: "Dist" stands at 57 here while its values start at
// 54 in kRoutesFields. Moving a column means changing both tables.
constexpr PrintColumnTitle kRoutesColumns[] = {{"Name", 0},  {"Lat", 29},     {"Lon", 39},  {"Course", 47},
                                               {"Dist", 57}, {"Leg SOG", 67}, {"Time", 77}, {"ETA", 90}};
constexpr PrintColumnTitle kMarksColumns[] = {{"Name", 0},   {"Lat", 34},  {"Lon", 47}, {"Course", 57},
                                              {"Dist", 67},  {"Time", 77}, {"ETA", 90}};
constexpr PrintColumnTitle kTracksColumns[] = {{"Vessel", 0}, {"Name", 25}, {"Num Marks", 80}, {"Length", 90}};
constexpr PrintColumnTitle kBoundariesColumns[] = {{"Name", 0}, {"Length", 90}};

// The rows as the pages list them: Routes "name\tcourse\tdist\tleg SOG\tleg time\tETA",
// Marks "name\tcourse\tdist\ttime\tETA", Tracks "vessel\tname\tpoints\tlength",
// Boundaries "name\tlength".
constexpr PrintField kRoutesFields[] = {
    {Source::ListField, 0, 0, false},     {Source::MarkLatitude, 0, 26, false}, {Source::MarkLongitude, 0, 36, false},
    {Source::ListField, 1, 48, false},    {Source::ListField, 2, 54, false},    {Source::ListField, 3, 66, false},
    {Source::ListField, 4, 77, false},    {Source::ListField, 5, 88, false},
};
// Latitude and longitude come from the mark, not the list text, so the list index falls behind the
// column: the fourth column, the course, is list field 1.
constexpr PrintField kMarksFields[] = {
    {Source::ListField, 0, 0, false},  {Source::MarkLatitude, 0, 31, false}, {Source::MarkLongitude, 0, 44, false},
    {Source::ListField, 1, 58, false}, {Source::ListField, 2, 65, false},    {Source::ListField, 3, 77, false},
    {Source::ListField, 4, 88, false},
};
// List field 1, the name, is skipped on purpose: the full name takes its place and is clipped
// before the next column.
constexpr PrintField kTracksFields[] = {
    {Source::ListField, 0, 0, false},
    {Source::FullName, 0, 25, true},
    {Source::ListField, 2, 80, false},
    {Source::ListField, 3, 90, false},
};
constexpr PrintField kBoundariesFields[] = {
    {Source::FullName, 0, 0, true},
    {Source::ListField, 1, 90, false},
};

// Indexed by the enum value, so the entries must stay in the order of PrintPageKind. The null
// title of Routes makes the renderer print the route's name, and the kinds without a grid need no
// cell font.
constexpr std::array<PrintPageStyle, 4> kStyles = {{
    {PrintPageKind::Routes, nullptr, true, true, print600::kTextTop, kRoutesGrid, kRoutesColumns, kRoutesFields, true},
    {PrintPageKind::Marks, "Marks", false, false, 0, kMarksGrid, kMarksColumns, kMarksFields, true},
    {PrintPageKind::Tracks, "Tracks", false, false, 0, {}, kTracksColumns, kTracksFields, false},
    {PrintPageKind::Boundaries, "Boundaries", false, false, 0, {}, kBoundariesColumns, kBoundariesFields, false},
}};

struct FontRow {
    const char* face;
    std::int32_t height600;  // the cell height
    std::int32_t weight;
    bool italic;
    std::uint8_t pitchAndFamily;
};

constexpr FontRow FontOf(PrintFontRole role)
{
    using F = pf::LogFont;
    switch (role) {
    case PrintFontRole::Row:
        return {"Courier New", 70, F::kBoldWeight, false, F::kFixedPitch | F::kFamilyModern};
    case PrintFontRole::Footer:
        return {"Arial", 50, F::kNormalWeight, true, F::kVariablePitch | F::kFamilySwiss};
    case PrintFontRole::Cell:
        return {"Arial", 65, F::kNormalWeight, false, F::kDefaultPitch | F::kFamilySwiss};
    case PrintFontRole::CellBold:
        return {"Arial", 65, F::kBoldWeight, false, F::kDefaultPitch | F::kFamilySwiss};
    case PrintFontRole::Title:
        return {"Arial", 120, F::kBoldWeight, true, F::kVariablePitch | F::kFamilySwiss};
    }
    // Reached only by a value that is none of the five roles.
    return {"Arial", 65, F::kNormalWeight, false, F::kFamilySwiss};
}

// The tab-separated fields of a list row.
std::vector<std::string_view> SplitAtTabs(std::string_view row)
{
    // The fields are views into the row, so the row's text must outlive them. There is at least
    // one field: an empty row gives one empty field, and "a\t" gives "a" and an empty one.
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t tab = row.find('\t');
        // With no tab left, tab is npos and substr takes the whole remainder as the last field.
        fields.push_back(row.substr(0, tab));
        if (tab == std::string_view::npos)
            return fields;
        row.remove_prefix(tab + 1);
    }
}

} // namespace

std::string PrintFooterText(int page)
{
    // Keep this wording in step with kPrintFooterMeasureText, which sizes the footer box.
    return pf::Format("%s -- Page %d", kPrintProductName, page);
}

const PrintPageStyle& PrintStyleOf(PrintPageKind kind)
{
    // The index is not checked, so kind must be one of the four enumerators.
    return kStyles[static_cast<std::size_t>(kind)];
}

pf::LogFont PrintLogFont(PrintFontRole role, std::int32_t dpiY)
{
    const FontRow row = FontOf(role);
    pf::LogFont lf;
    lf.faceName = row.face;
    // Truncated like the layout's lengths: the height 65 becomes 32 px at 300 dpi.
    lf.height = PrintPx(row.height600, dpiY);
    lf.weight = row.weight;
    lf.italic = row.italic ? 1 : 0;
    lf.charSet = pf::LogFont::kAnsiCharset;
    lf.quality = pf::LogFont::kProofQuality;
    lf.pitchAndFamily = row.pitchAndFamily;
    return lf;
}

std::string PrintGridValueText(PrintGridValue value, const PrintGridInputs& in)
{
    switch (value) {
    case PrintGridValue::StartPosition:
        return in.startPosition.FormatLatitude() + " - " + in.startPosition.FormatLongitude();
    case PrintGridValue::StartTime: {
        std::tm tm{};
        const std::time_t t = in.startTime;
        // localtime_r returns null when the time cannot be expressed as a calendar date; the
        // placeholder text is printed then.
        if (!localtime_r(&t, &tm))
            return kNotComputed;
        // tm_mon counts from 0 and tm_year from 1900, so 0 and 124 print as 01 and 2024.
        return pf::Format("%02d/%02d/%02d - %02d:%02d:%02d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900,
                          tm.tm_hour, tm.tm_min, tm.tm_sec);
    }
    case PrintGridValue::FirstToLast:
        return in.summary.firstToLast;
    case PrintGridValue::BoatToLast:
        return in.summary.boatToLast;
    case PrintGridValue::TimeToLast:
        return in.summary.total;
    case PrintGridValue::EtaAtLast:
        return in.summary.eta;
    case PrintGridValue::PlannedSog:
        return FormatPlanSpeed(in.plannedSogKmh);
    }
    return {};
}

std::string FitPrintText(std::string_view text, std::int32_t width,
                         const std::function<std::int32_t(std::string_view)>& measure)
{
    // Tested first, so a text that fits whole never gets an ellipsis.
    if (measure(text) <= width)
        return std::string(text);
    // The character boundaries of the text: a cut never splits a UTF-8 sequence.
    std::vector<std::size_t> cuts;
    // UTF-8 continuation bytes have 10 as their top two bits and are skipped. "aéb" is four bytes
    // long and gives the cuts 0, 1 and 3.
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            cuts.push_back(i);
    auto cutAt = [&](std::size_t n) {
        // Blanks before the cut are dropped so that the ellipsis touches the last word: "Port
        // Royal" cut at 5 gives "Port…", not "Port …".
        std::string_view kept = text.substr(0, n);
        while (!kept.empty() && (kept.back() == ' ' || kept.back() == '\t'))
            kept.remove_suffix(1);
        return std::string(kept) + kPrintEllipsis;
    };
    // The longest prefix that fits with the ellipsis (the width grows with the prefix).
    std::size_t lo = 0, hi = cuts.size();  // cuts[lo] fits (or lo is 0), cuts[hi] does not
    // Establishes the search's lower end: once the bare ellipsis fits, lo = 0 is a valid answer.
    // The upper end stands for the whole text, already found too wide.
    if (measure(cutAt(0)) > width)
        return {};
    while (hi - lo > 1) {
        // With 10 px per character, "abcdef" in 45 px tries 3 ("abc…", 40 px, fits), then 4 (50
        // px, too wide), and ends with "abc…".
        const std::size_t mid = (lo + hi) / 2;
        if (measure(cutAt(cuts[mid])) <= width)
            lo = mid;
        else
            hi = mid;
    }
    return cutAt(cuts[lo]);
}

std::vector<PrintedField> PrintRowFields(const PrintLayout& layout, std::string_view rowText,
                                         const PrintRowObject& object)
{
    const PrintPageStyle& style = PrintStyleOf(layout.kind);
    // These views are valid only while rowText is; the assignment to p.text below makes the copy
    // that is returned.
    const std::vector<std::string_view> listFields = SplitAtTabs(rowText);
    std::vector<PrintedField> out;
    out.reserve(style.fields.size());
    for (std::size_t i = 0; i < style.fields.size(); ++i) {
        const PrintField& f = style.fields[i];
        PrintedField p;
        p.x = layout.ColumnX(f.percent);
        // On a 2000 px page the track name starts at 510 and the next field at 1610, so its limit
        // is 1600. An unclipped field may run on to the page's right edge, over the columns after
        // it.
        p.limitX = f.clipped && i + 1 < style.fields.size()
                       ? layout.ColumnX(style.fields[i + 1].percent) - kPrintColumnOffsetPx
                       : layout.pageWidth;
        switch (f.source) {
        case PrintFieldSource::ListField:
            // A row with fewer fields than the table expects leaves the text blank.
            if (static_cast<std::size_t>(f.listField) < listFields.size())
                p.text = listFields[static_cast<std::size_t>(f.listField)];
            break;
        case PrintFieldSource::MarkLatitude:
            if (object.position)
                p.text = object.position->FormatLatitude();
            break;
        case PrintFieldSource::MarkLongitude:
            if (object.position)
                p.text = object.position->FormatLongitude();
            break;
        case PrintFieldSource::FullName:
            if (object.fullName)
                p.text = *object.fullName;
            break;
        }
        // Added even when blank, so the result has one entry for each field of the style, in the
        // same order.
        out.push_back(std::move(p));
    }
    return out;
}
