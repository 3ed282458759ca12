/*
 * Turns a KapSpec into the bytes of a BSB/KAP chart and builds specs with repeatable rasters and
 * matching georeferences. KapBytes joins the header text, the run-length rows, a table of row
 * offsets and a trailer that points at the table; each offset is taken as its row is appended, so
 * the order of these steps is the file layout. MercatorSpec fills a spec from PatternRows and the
 * chart projection, and SideBySideCharts derives a pair of neighbours from it. The random data
 * depends on the seed alone, so a failing test can be repeated.
 */
#include "tests/charts/support/KapWriter.h"

#include "charts/bsb/BsbMercator.h"
#include "platform/core/Text.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>

namespace helmora::test {

namespace {

void AppendLine(std::string& text, const std::string& line, bool crlf)
{
    text += line;
    text += crlf ? "\r\n" : "\n";
}

void PushBigEndian(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(std::uint8_t(v >> 24));
    out.push_back(std::uint8_t(v >> 16));
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}

// The 7-bit groups after the first byte's bits that a run of length value l (pixels - 1)
// needs.
int LengthGroups(std::uint32_t l, int ifm)
{
    // The largest length value the first byte can hold beside the colour: with ifm 4, three bits
    // are left and the mask is 7.
    const std::uint32_t mask = (1u << (7 - ifm)) - 1u;
    int groups = 0;
    // With ifm 4, l = 7 needs no group, 8 to 1023 need one and 1024 needs two. The shift is done
    // in 64 bits because a large l can take it past 31, which is undefined for a 32-bit value.
    while ((std::uint64_t(l) >> (7 * groups)) > mask)
        ++groups;
    return groups;
}

// A run of length value l (pixels - 1) in `groups` 7-bit groups after the first byte's
// bits, at least as many as l needs.
void EncodeRunIn(std::vector<std::uint8_t>& out, int value, std::uint32_t l, int ifm, int groups)
{
    const int shift = 7 - ifm;
    // The top bit says that more bytes follow, then come the colour and the highest length bits.
    // With ifm 4, colour 3 and 300 pixels, l is 299 and the bytes are 0x9A 0x2B. Too few groups
    // would let length bits spill into the colour.
    out.push_back(std::uint8_t((value << shift) | int(std::uint64_t(l) >> (7 * groups)) | (groups > 0 ? 0x80 : 0)));
    for (int j = groups - 1; j >= 0; --j)
        out.push_back(std::uint8_t(((l >> (7 * j)) & 0x7F) | (j > 0 ? 0x80 : 0)));
}

// A run of `n` pixels of colour value `value`, in as few bytes as it needs.
void EncodeRun(std::vector<std::uint8_t>& out, int value, std::uint32_t n, int ifm)
{
    // Needs n of at least 1, since n - 1 would wrap round at 0.
    EncodeRunIn(out, value, n - 1, ifm, LengthGroups(n - 1, ifm));
}

} // namespace

RawKapRow RandomKapRow(int ifm, int runs, std::uint32_t seed)
{
    // The standard fixes this generator's sequence, and plain remainders are used instead of
    // library distributions, whose results may differ between implementations.
    std::mt19937 rng(seed);
    const int shift = 7 - ifm;
    const std::uint32_t mask = (1u << shift) - 1u;
    RawKapRow row;
    const std::uint8_t number[] = {0x81, 0x05};  // row 133
    row.bytes.assign(std::begin(number), std::end(number));
    row.slow = row.bytes;
    for (int i = 0; i < runs; ++i) {
        // Colour 0 is left out because a one-pixel run of it would be a 0 byte, which ends the
        // row.
        const int value = 1 + int(rng() % std::uint32_t((1 << ifm) - 1));
        // Mostly runs that fit one or two bytes, as charts have them; some need three.
        const std::uint32_t kind = rng() % 32;
        // With ifm 4 the three cases give l from 0 to 7, 8 to 307 and 1024 to 1123: one, two and
        // three bytes.
        const std::uint32_t l = kind < 20   ? rng() % (mask + 1)
                                : kind < 31 ? mask + 1 + rng() % 300
                                            : ((mask + 1) << 7) + rng() % 100;
        const int groups = LengthGroups(l, ifm);
        const int written = rng() % 32 == 0 ? groups + 1 : groups;
        EncodeRunIn(row.bytes, value, l, ifm, written);
        EncodeRunIn(row.slow, value, l, ifm, std::max(groups, 2));
        // Must come before the insert, while the size is still the run's first column.
        // Neighbouring runs may share a colour and still get a start each.
        row.starts.push_back(std::int32_t(row.values.size()));
        row.values.insert(row.values.end(), std::size_t(l) + 1, std::uint8_t(value));
    }
    row.bytes.push_back(0);
    row.slow.push_back(0);
    return row;
}

std::string KapHeader(const KapSpec& s)
{
    std::string t;
    const bool crlf = s.crlf;
    AppendLine(t, "! synthetic chart written by the test suite", crlf);
    AppendLine(t, "VER/3.0", crlf);
    AppendLine(t, pf::Format("BSB/NA=%s,NU=1,RA=%d,%d,DU=254", s.title.c_str(), s.width, s.height), crlf);
    AppendLine(t, pf::Format("KNP/SC=%u,GD=NAD83,PR=%s,PP=30.000,PI=2.000,SP=,SK=%s", s.scale, s.projection.c_str(),
                             s.skew.c_str()),
               crlf);
    AppendLine(t, "    TA=90.0000000,UN=FEET,SD=MEAN LOWER LOW WATER,DX=4.00,DY=4.00", crlf);
    AppendLine(t, "CED/SE=1,RE=01,ED=01/01/2020", crlf);
    AppendLine(t, "OST/1", crlf);
    AppendLine(t, pf::Format("IFM/%d", s.ifm), crlf);
    for (std::size_t i = 0; i < s.palette.size(); ++i)
        AppendLine(t, pf::Format("RGB/%zu,%d,%d,%d", i + 1, s.palette[i].red, s.palette[i].green, s.palette[i].blue),
                   crlf);
    for (std::size_t i = 0; i < s.refs.size(); ++i)
        AppendLine(t, pf::Format("REF/%zu,%d,%d,%.10f,%.10f", i + 1, s.refs[i].x, s.refs[i].y, s.refs[i].lat,
                                 s.refs[i].lonEast),
                   crlf);
    for (std::size_t i = 0; i < s.ply.size(); ++i)
        AppendLine(t, pf::Format("PLY/%zu,%.10f,%.10f", i + 1, s.ply[i].lat, s.ply[i].lonEast), crlf);
    AppendLine(t, "DTM/0.0000000000,0.0000000000", crlf);
    // Whole lines are added, so the header may end a little past padToBytes.
    while (t.size() < s.padToBytes)
        AppendLine(t, "! padding so that the header is read like a real chart's ..........................", crlf);
    return t;
}

std::vector<std::uint8_t> EncodeKapRow(const std::vector<std::uint8_t>& indices, int ifm, std::uint32_t rowNumber)
{
    std::vector<std::uint8_t> out;
    // The row number in 7-bit groups, most significant first.
    int groups = 1;
    while ((std::uint64_t(rowNumber) >> (7 * groups)) != 0)
        ++groups;
    for (int j = groups - 1; j >= 0; --j)
        out.push_back(std::uint8_t(((rowNumber >> (7 * j)) & 0x7F) | (j > 0 ? 0x80 : 0)));
    std::size_t i = 0;
    while (i < indices.size()) {
        std::size_t j = i;
        while (j < indices.size() && indices[j] == indices[i])
            ++j;
        // The indices 0, 0, 0, 5 with ifm 4 become 0x0A 0x30. An index must stay below 2^ifm - 1,
        // or the colour would run into the top bit.
        EncodeRun(out, indices[i] + 1, std::uint32_t(j - i), ifm);
        i = j;
    }
    out.push_back(0);
    return out;
}

std::vector<std::uint8_t> KapBytes(const KapSpec& s)
{
    const std::string header = s.headerText.empty() ? KapHeader(s) : s.headerText;
    std::vector<std::uint8_t> out(header.begin(), header.end());
    out.push_back(0x1A);
    out.push_back(0x00);
    out.push_back(std::uint8_t(s.ifm));
    std::vector<std::uint32_t> offsets;
    for (std::size_t r = 0; r < s.rows.size(); ++r) {
        offsets.push_back(std::uint32_t(out.size()));
        std::vector<std::uint8_t> row = EncodeKapRow(s.rows[r], s.ifm, std::uint32_t(r + 1));
        out.insert(out.end(), row.begin(), row.end());
    }
    // Taken before the table is appended, because the trailer must hold the table's first byte.
    const auto table = std::uint32_t(out.size());
    for (std::uint32_t o : offsets)
        PushBigEndian(out, o);
    std::vector<std::uint8_t> trailer;
    PushBigEndian(trailer, table);
    // Exchanges the 16-bit halves: 00 01 23 45 becomes 23 45 00 01.
    if (s.eap)
        trailer = {trailer[2], trailer[3], trailer[0], trailer[1]};
    out.insert(out.end(), trailer.begin(), trailer.end());
    return out;
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!f)
        throw std::runtime_error("cannot write " + path.string());
}

void WriteKap(const std::filesystem::path& path, const KapSpec& spec) { WriteBytes(path, KapBytes(spec)); }

std::vector<std::vector<std::uint8_t>> PatternRows(std::int32_t width, std::int32_t height, int colors,
                                                   std::uint32_t seed)
{
    static constexpr std::uint32_t kLengths[] = {1, 1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65,
                                                 127, 128, 129, 255, 256, 300, 1000, 2000};
    std::uint32_t state = seed * 2654435761u + 12345u;
    auto next = [&] {
        // Unsigned overflow wraps by definition, so the sequence is the same everywhere. The low
        // bits of such a generator repeat quickly and are shifted away.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    std::vector<std::vector<std::uint8_t>> rows(static_cast<std::size_t>(height));
    int previous = -1;
    for (auto& row : rows) {
        row.reserve(std::size_t(width));
        while (row.size() < std::size_t(width)) {
            std::uint32_t n = kLengths[next() % std::size(kLengths)];
            int c = int(next() % std::uint32_t(colors));
            // Equal neighbours would merge into one run in EncodeKapRow. With a single colour this
            // changes nothing, and the row becomes one run.
            if (c == previous)
                c = (c + 1) % colors;  // keep the runs as written
            previous = c;
            n = std::min<std::uint32_t>(n, std::uint32_t(width) - std::uint32_t(row.size()));
            row.insert(row.end(), n, std::uint8_t(c));
        }
        previous = -1;
    }
    return rows;
}

KapSpec MercatorSpec(std::int32_t width, std::int32_t height, int ifm, int colors, std::uint32_t seed)
{
    KapSpec s;
    s.width = width;
    s.height = height;
    s.ifm = ifm;
    for (int i = 0; i < colors; ++i) {
        // Five colours give 0, 63, 127, 191 and 255; a single colour would divide by zero.
        const int v = colors > 1 ? 255 * i / (colors - 1) : 0;
        s.palette.push_back({v, std::min(255, v + 3), std::max(0, v - 3)});
    }
    s.palette[0] = {0, 0, 0};
    s.rows = PatternRows(width, height, colors, seed);
    // North-up at 1:40000, 4 m a pixel, the NW corner at 29.5 N 89.25 W.
    const bsb::Mercator m(s.scale);
    double left = 0, top = 0;
    m.Forward({29.5, 89.25}, left, top);
    const double unitsPerPixel = 400.0 / s.scale;
    auto at = [&](std::int32_t x, std::int32_t y) {
        // Both plane coordinates fall as the pixel moves right or down, and the west-positive
        // longitude changes sign for the header.
        bsb::Position p = m.Inverse(left - x * unitsPerPixel, top - y * unitsPerPixel);
        return KapRef{x, y, p.lat, -p.lon};
    };
    const std::int32_t w = width - 1, h = height - 1;
    s.refs = {at(2, 2), at(w - 2, 2), at(w - 2, h - 2), at(2, h - 2), at(w / 2, h / 2)};
    // Clockwise from the north-west; OutlineWidth relies on the first two being the ends of the
    // north side.
    for (const KapRef& r : {at(1, 1), at(w - 1, 1), at(w - 1, h - 1), at(1, h - 1)})
        s.ply.push_back({r.lat, r.lonEast});
    return s;
}

SideBySideSpecs SideBySideCharts()
{
    SideBySideSpecs specs;
    specs.west = MercatorSpec(600, 500, 4, 5, 3);
    // Changes only the scale the header states: the reference points and outline were already
    // computed at MercatorSpec's own scale.
    specs.west.scale = 20000;
    specs.west.title = "WEST";
    specs.east = specs.west;
    specs.east.title = "EAST";
    specs.east.rows = PatternRows(600, 500, 5, 4);
    // Puts EAST's first outline point on the longitude of WEST's second.
    MoveEast(specs.east, OutlineWidth(specs.west));
    return specs;
}

// Pixels and latitudes stay as they are; on a Mercator chart a change of longitude is a plain
// sideways shift, so the calibration still fits.
void MoveEast(KapSpec& spec, double degrees)
{
    for (KapRef& r : spec.refs)
        r.lonEast += degrees;
    for (KapPly& p : spec.ply)
        p.lonEast += degrees;
}

double OutlineWidth(const KapSpec& spec)
{
    return spec.ply.size() < 2 ? 0.0 : spec.ply[1].lonEast - spec.ply[0].lonEast;
}

} // namespace helmora::test
