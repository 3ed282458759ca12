/*
 * Turns the text header of a chart into a BsbHeader, or into an error message worded for the user.
 * ParseBsbHeader reads the single-valued fields first and checks the numbers that later steps
 * depend on, then lets the palette, REF and PLY readers fill the same local header in turn. Each
 * reader returns false after setting the result's error, which ends the parse. The header reaches
 * the result only when every check has passed, while warnings gathered on the way stay in the
 * result even if the chart is refused.
 */
#include "charts/bsb/BsbHeader.h"

#include "charts/bsb/BsbText.h"
#include "charts/core/Projection.h"
#include "platform/core/Text.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

namespace bsb {

namespace {

// The size test comes first because the compare stops after a.size() characters: without it "MERC"
// would equal "MERCATOR". The explicit length also matters because a string_view need not end in a
// zero byte.
bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Clamped before the cast, which would otherwise wrap: 300 becomes 255 rather than 44, and -5
// becomes 0 rather than 251.
std::uint8_t ColorComponent(std::string_view field)
{
    return std::uint8_t(std::clamp(pf::AtoI(field), 0, 255));
}

BsbMessage RecordsError(std::string_view what, std::string_view number)
{
    return {"Error Reading File", "An error occured while reading the " + std::string(what)
                                      + " records for the chart: " + std::string(number)
                                      + ".\nChart not installed."};
}

// The palette from RGB/1, RGB/2, ...: at most 16 entries (with a warning past that), fewer
// when the records stop; none at all is refused, since nothing could be drawn.
bool ReadPalette(std::string_view text, std::string_view number, BsbHeader& h, BsbHeaderResult& result)
{
    // The shift relies on the caller having checked that ifm is 1 to 7. IFM 3 allows 8 colours;
    // with only five RGB records the count drops to 5 below.
    int count = 1 << h.ifm;
    if (count > kMaxColors) {
        result.warnings.push_back(
            {" File Error", pf::Format("Error in file. Too many colors. Will only use the first %d", kMaxColors)});
        count = kMaxColors;
    }
    std::vector<std::size_t> records = NumberedRecords(text, "RGB/");
    count = std::min(count, int(records.size()));
    h.palette.clear();
    for (int n = 0; n < count; ++n) {
        std::vector<std::string_view> f = SplitLineAt(text, records[std::size_t(n)]);
        // A missing record merely shortens the palette, but one present with too few fields
        // refuses the chart.
        if (f.size() < 4) {
            result.error = RecordsError("color", number);
            return false;
        }
        h.palette.push_back({ColorComponent(f[1]), ColorComponent(f[2]), ColorComponent(f[3])});
    }
    if (h.palette.empty()) {
        result.error = RecordsError("color", number);
        return false;
    }
    // The number of entries actually read, which can be smaller than 1 << ifm.
    h.colorCount = std::int32_t(h.palette.size());
    return true;
}

bool ReadRefPoints(std::string_view text, std::string_view number, BsbHeader& h, BsbHeaderResult& result)
{
    std::vector<std::size_t> records = NumberedRecords(text, "REF/");
    if (records.empty()) {
        result.error = RecordsError("REF", number);
        return false;
    }
    for (std::size_t start : records) {
        std::vector<std::string_view> f = SplitLineAt(text, start);
        if (f.size() < 5) {
            result.error = RecordsError("REF", number);
            return false;
        }
        // Pixel and position are pushed together, so entry i of both vectors describes the same
        // REF point; the calibration takes them as parallel lists.
        h.refPixels.push_back({pf::AtoI(f[1]), pf::AtoI(f[2])});
        // Longitudes are held positive to the west, so the file's sign is turned: -70.5 becomes
        // 70.5 before wrapping.
        h.refPositions.push_back({projection::ClampLatitude(pf::AtoF(f[3])), projection::WrapLongitude(-pf::AtoF(f[4]))});
    }
    return true;
}

bool ReadPlyPoints(std::string_view text, std::string_view number, BsbHeader& h, BsbHeaderResult& result)
{
    std::vector<std::size_t> records = NumberedRecords(text, "PLY/");
    if (records.empty()) {
        result.error = RecordsError("PLY", number);
        return false;
    }
    for (std::size_t start : records) {
        std::vector<std::string_view> f = SplitLineAt(text, start);
        if (f.size() < 3) {
            result.error = RecordsError("PLY", number);
            return false;
        }
        // Same sign change as for the REF points, so that border and reference positions can be
        // compared.
        h.plyPositions.push_back({projection::ClampLatitude(pf::AtoF(f[1])), projection::WrapLongitude(-pf::AtoF(f[2]))});
    }
    return true;
}

} // namespace


BsbMessage ChartDataError(std::string_view number)
{
    return {"Error in Chart Data",
            "An error exists in the header information for the chart: " + std::string(number)
                + ".\nPlease call the chart's manufacturer to see if there is an updated version.\n\n"
                  "Installation of this chart has failed."};
}

BsbMessage ProjectionError(std::string_view projection, std::string_view fileName)
{
    return {"Incorrect Chart Projection", "Helmora does not support " + std::string(projection) +
                                              " charts at this time.\nChart " + std::string(fileName) +
                                              " was not installed."};
}

// The first entry that is exactly 0, 0, 0. A result of 0 can also mean that the palette has no
// black.
std::uint8_t BsbHeader::BlackIndex() const
{
    for (std::size_t i = 0; i < palette.size(); ++i)
        if (palette[i].red == 0 && palette[i].green == 0 && palette[i].blue == 0)
            return std::uint8_t(i);
    return 0;
}

bool BsbHeader::IsMercator() const { return EqualsNoCase(projection, "MERCATOR"); }
bool BsbHeader::IsPolyconic() const { return EqualsNoCase(projection, "POLYCONIC"); }

BsbHeaderResult ParseBsbHeader(std::string_view text, std::string_view number, std::string_view fileName)
{
    BsbHeaderResult result;
    BsbHeader h;
    h.title = HeaderField(text, "BSB/", "NA");
    h.rasterWidth = pf::AtoI(HeaderFieldN(text, "BSB/", "RA", 1));
    h.rasterHeight = pf::AtoI(HeaderFieldN(text, "BSB/", "RA", 2));
    h.sourceEdition = HeaderField(text, "CED/", "SE");
    h.rasterEdition = HeaderField(text, "CED/", "RE");
    h.editionDate = HeaderField(text, "CED/", "ED");
    h.depthUnits = HeaderField(text, "KNP/", "UN");
    h.geodeticDatum = HeaderField(text, "KNP/", "GD");
    // Kept signed until it has been checked: converted at once, -1 would become 4294967295 and
    // pass as a scale.
    std::int32_t scale = pf::AtoI(HeaderField(text, "KNP/", "SC"));
    h.projection = HeaderField(text, "KNP/", "PR");
    h.skewDeg = pf::AtoF(HeaderField(text, "KNP/", "SK"));
    h.soundingDatum = HeaderField(text, "KNP/", "SD");
    h.pixelSizeX = pf::AtoF(HeaderField(text, "KNP/", "DX"));
    h.pixelSizeY = pf::AtoF(HeaderField(text, "KNP/", "DY"));
    h.projParam = pf::AtoF(HeaderField(text, "KNP/", "PP"));
    h.version = HeaderField(text, "VER/", "");
    h.ost = pf::AtoI(HeaderField(text, "OST/", ""));
    h.ifm = pf::AtoI(HeaderField(text, "IFM/", ""));

    // A raster without rows or columns, a scale of 0 (every calibration divides by it) and
    // an IFM outside 1 to 7 (the run byte's shift would be negative or drop every colour
    // bit) cannot be drawn; they are refused here rather than meeting a division later.
    if (h.rasterWidth <= 0 || h.rasterHeight <= 0 || scale <= 0 || h.ifm < 1 || h.ifm > 7) {
        result.error = ChartDataError(number);
        return result;
    }
    h.scale = std::uint32_t(scale);
    // Runs in this order and stops at the first failure, so the error reported is that of the
    // earliest bad record group.
    if (!ReadPalette(text, number, h, result) || !ReadRefPoints(text, number, h, result)
        || !ReadPlyPoints(text, number, h, result))
        return result;
    // Tested last, so a chart of another projection that also has broken records reports the
    // records.
    if (!h.IsMercator() && !h.IsPolyconic()) {
        result.error = ProjectionError(h.projection, fileName);
        return result;
    }
    result.header = std::move(h);
    return result;
}

} // namespace bsb
