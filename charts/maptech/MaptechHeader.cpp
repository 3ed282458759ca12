/*
 * Turns the raw bytes of a Maptech header into a MaptechHeader, or into the message that says why
 * the chart is refused. ParseMaptechHeader checks the length once, decodes the fields through
 * small readers that rely on that check, then tests the values in a fixed order: projection code,
 * placing values, tile layout, pixel size. The later tests depend on the earlier ones. The lookup
 * functions give the texts for the stored codes, and the corner functions turn the stored edges
 * into positions when asked. There is no shared mutable state, so every function may be called on
 * its own.
 */
#include "charts/maptech/MaptechHeader.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstring>

#include "platform/core/Text.h"
#include "platform/core/Utf8.h"

namespace maptech {

namespace {

// Indexed by the header's datum index; the spellings and repeats are the producer's.
constexpr std::array<std::string_view, kDatumCount> kDatumNames = {
    "None", // 0
    "WGS-84", // 1
    "NAD27", // 2
    "Alaska/Canada", // 3
    "European", // 4
    "Tokyo", // 5
    "Australian", // 6
    "WGS-72", // 7
    "NAD 83", // 8
    "NAD 02", // 9
    "Mexican", // 10
    "Hawaiian", // 11
    "Astronomic", // 12
    "U.S. Navy", // 13
    "", // 14
    "European - Mean Value", // 15
    "Australian Geodetic 1984", // 16
    "Adindan - Mean Value", // 17
    "Adindan - Ethiopia", // 18
    "Adindan - Mali", // 19
    "Adindan - Senegal", // 20
    "Adindan - Sudan", // 21
    "AFG", // 22
    "AIN EI ABD 1970", // 23
    "ANNA 1 Astro 1965", // 24
    "ARC 1950 - Mean Value", // 25
    "ARC 1950 - Botswana", // 26
    "ARC 1950 - Lesotho", // 27
    "ARC 1950 - Malawi", // 28
    "ARC 1950 - Swaziland", // 29
    "ARC 1950 - Zaire", // 30
    "ARC 1950 - Zambia", // 31
    "ARC 1950 - Zimbabwe", // 32
    "ARC 1960 - Mean Value", // 33
    "ARC 1960 - Kenya", // 34
    "ARC 1960 - Tanzania", // 35
    "Ascension Island 1958", // 36
    "Astro Becon E", // 37
    "Astro B4 Sor. Atoll", // 38
    "Astro Pos 714", // 39
    "Astronomic Station 1952", // 40
    "Australian Geodetic 1966", // 41
    "Bellevue (IGN)", // 42
    "Bermuda 1957", // 43
    "Bogota Observatory", // 44
    "Campo Inchauspe", // 45
    "Canton Island 1966", // 46
    "Cape", // 47
    "Cape Canaveral", // 48
    "Carthage", // 49
    "Chatham 1971", // 50
    "Chua Astro", // 51
    "Corrego Alegre", // 52
    "Djakarta (Batavia)", // 53
    "DOS 1968", // 54
    "Easter Islands 1967", // 55
    "European 1950 - Western Europe", // 56
    "European 1950 - Cyprus", // 57
    "European 1950 - Egypt", // 58
    "European 1950 - England", // 59
    "European 1950 - England", // 60
    "European 1950 - Greece", // 61
    "European 1950 - Iran", // 62
    "European 1950 - Italy", // 63
    "European 1950 - Sicily", // 64
    "European 1950 - Norway", // 65
    "European 1950 - Portugal", // 66
    "European 1979 - Mean Value", // 67
    "Ganadajika Base", // 68
    "Geodetic Datum 1949", // 69
    "Guam 1963", // 70
    "Gux 1 Astro", // 71
    "Hjorsey 1955", // 72
    "Hong Kong 1963", // 73
    "Indian - Thailand", // 74
    "Indian - Bangladesh", // 75
    "Ireland 1965", // 76
    "ISTS 073 Astro 1969", // 77
    "Jhonston Island 1961", // 78
    "Kandawala", // 79
    "Kerguelen Island", // 80
    "Kertau 1948", // 81
    "LA reunion", // 82
    "L.C. 5 Astro", // 83
    "Liberia 1964", // 84
    "Luzon - Philippines", // 85
    "Luzon - Mindanao Island", // 86
    "Mahe 1971", // 87
    "Marco Astro", // 88
    "Massawa", // 89
    "Merchich", // 90
    "Midway Astro 1961", // 91
    "Minna", // 92
    "Mahrwan", // 93
    "Mahrwan", // 94
    "Mahrwan", // 95
    "Namibia", // 96
    "Maparima, BWI", // 97
    "North American 1927 - Western USA", // 98
    "North American 1927 - Eastern USA", // 99
    "North American 1927 - Alaska", // 100
    "North American 1927 - Bahamas", // 101
    "North American 1927 - Bahamas", // 102
    "North American 1927 - Canada", // 103
    "North American 1927 - Alberta", // 104
    "North American 1927 - East Canada", // 105
    "North American 1927 - Manitoba", // 106
    "North American 1927 - Saskatchewan", // 107
    "North American 1927 - Yukon", // 108
    "North American 1927 - Canal Zone", // 109
    "North American 1927 - Caribbean", // 110
    "North American 1927 - Central America", // 111
    "North American 1927 - Cuba", // 112
    "North American 1927 - Greenland", // 113
    "North American 1927 - Mexico", // 114
    "North American 1983 - Alaska", // 115
    "North American 1983 - Canada", // 116
    "North American 1983 - Conus", // 117
    "North American 1983 - Mexico", // 118
    "Observatorrio 1966", // 119
    "Old Egyptian 1960", // 120
    "Old Hawaiian - Mean Value", // 121
    "Old Hawaiian - Hawaii", // 122
    "Old Hawaiian - Kauai", // 123
    "Old Hawaiian - Maui", // 124
    "Old Hawaiian - Oahu", // 125
    "Oman", // 126
    "Ordnance Survey of Great Britain 1936 - Mean Value", // 127
    "Ordnance Survey of Great Britain 1936 - England", // 128
    "Ordnance Survey of Great Britain 1936 - England", // 129
    "Ordnance Survey of Great Britain 1936 - Scotland", // 130
    "Ordnance Survey of Great Britain 1936 - Wales", // 131
    "Pico de las Nivies", // 132
    "Pitcairn Astro 1967", // 133
    "Provisional South Chilean 1963 - South Chile", // 134
    "Provisional South American 1956 - Mean Value", // 135
    "Provisional South American 1956 - Bolivia", // 136
    "Provisional South American 1956 - North Chile", // 137
    "Provisional South American 1956 - South Chile", // 138
    "Provisional South American 1956 - Colombia", // 139
    "Provisional South American 1956 - Ecuador", // 140
    "Provisional South American 1956 - Guyana", // 141
    "Provisional South American 1956 - Peru", // 142
    "Provisional South American 1956 - Venezuela", // 143
    "Puerto Rico", // 144
    "Qatar National", // 145
    "Qornoq", // 146
    "Rome 1940", // 147
    "Santa Braz", // 148
    "Santo (DOS)", // 149
    "Sapper Hill 1943", // 150
    "South American 1969 - Mean Value", // 151
    "South American 1969 - Argentina", // 152
    "South American 1969 - Bolivia", // 153
    "South American 1969 - Brazil", // 154
    "South American 1969 - Chile", // 155
    "South American 1969 - Colombia", // 156
    "South American 1969 - Ecuador", // 157
    "South American 1969 - Guyana", // 158
    "South American 1969 - Paraguay", // 159
    "South American 1969 - Peru", // 160
    "South American 1969 - Trinidad", // 161
    "South American 1969 - Venezuela", // 162
    "South Asia", // 163
    "Southeast Base", // 164
    "Southeast Base", // 165
    "Timbalai 1948", // 166
    "Tokyo - Japan", // 167
    "Tokyo - Korea", // 168
    "Tokyo - Okinawa", // 169
    "Tristan Astro 1968", // 170
    "Viti Levu 1916", // 171
    "Wake-Eniwetok", // 172
    "Zanderij", // 173
    "Bukit Rimpah", // 174
    "Camp Area Astro", // 175
    "G. Segara", // 176
    "Herat North", // 177
    "Hu-Tzu-Shan", // 178
    "Tananarive Observatory 1925", // 179
    "Yacare", // 180
    "IGN Datum 1951-52", // 181
    "Eastern Caribbean", // 182
    "International Ellipsoid European Datum", // 183
    "International Ellipsoid Lisboa", // 184
    "European Datum (Potsdam)", // 185
    "Atlantic Ocean", // 186
    "Pacific Ocean", // 187
    "Indian Ocean", // 188
    "Norwegian Sea", // 189
    "South China Sea", // 190
    "Atlantic and Pacific Coasts", // 191
    "Caribbean Sea", // 192
    "Admiralty Surveys to 1978", // 193
    "British Surveys in 1923 and 1959", // 194
    "Error - Unknown", // 195
};

// 1/60: the header stores minutes of arc, so 2700 minutes become 45 degrees.
constexpr double kMinutesToDegrees = 0.016666666666666666;

// The readers do no bounds check: the caller must know that the whole value lies inside `b`.
// ParseMaptechHeader does, having refused anything shorter than kHeaderSize. Building values byte
// by byte also makes the odd offsets and the host's byte order irrelevant.
std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at)
{
    return std::uint16_t(b[at] | (b[at + 1] << 8));
}

// The same 16 bits taken as two's complement: bytes FF FF give -1, not 65535.
std::int16_t I16(std::span<const std::uint8_t> b, std::size_t at)
{
    return std::int16_t(U16(b, at));
}

std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at)
{
    // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more shifted by
    // 24 would run into the sign bit.
    return std::uint32_t(b[at]) | (std::uint32_t(b[at + 1]) << 8) | (std::uint32_t(b[at + 2]) << 16)
           | (std::uint32_t(b[at + 3]) << 24);
}

float F32(std::span<const std::uint8_t> b, std::size_t at)
{
    const std::uint32_t bits = U32(b, at);
    float f;
    // Copies the bit pattern instead of converting the number. Any pattern is accepted here,
    // infinities and NaN included, so the caller has to test the result with AllFinite.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The bytes of a text field up to its first NUL, at most `size` of them.
std::string_view Field(std::span<const std::uint8_t> b, std::size_t at, std::size_t size)
{
    // The result points into `b` and is only good while those bytes live; the parser converts it
    // to a string at once. A field filled to its last byte has no NUL, and then all `size` bytes
    // count.
    const char* p = reinterpret_cast<const char*>(b.data() + at);
    std::size_t n = 0;
    while (n < size && p[n] != '\0')
        ++n;
    return {p, n};
}

// Windows-1252's characters 0x80 to 0x9F (0 where the code page has none).
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// NaN needs this explicit test: it compares unequal to everything, so a check such as top !=
// bottom would let it pass.
bool AllFinite(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// Whether a Mercator image's pixels span a distance that pixel coordinates can hold: edges
// a hair apart (a damaged header) would put the neatline and the rest of the globe
// billions of pixels away, past the 32-bit pixel grid the charts are drawn on.
bool PixelsCoverDistance(const MaptechHeader& h)
{
    // The smallest width of a pixel in degrees, about 3.4e-7: at that size the full turn is 2^30
    // pixels, which still fits a signed 32-bit coordinate with room to spare. An image of 640 x 26
    // = 16640 pixels across must therefore span at least about 0.0056 degrees.
    constexpr double kMinPixelDegrees = 360.0 / double(1 << 30);
    // Both products are divisors below, so the tile size and counts must already be known to be at
    // least 1.
    const double width = double(h.tileWidth) * h.TileColumns();
    const double height = double(h.tileHeight) * h.TileRows();
    // West-positive edges, as the chart's calibration takes them: an image across the
    // date line spans the turn's rest.
    double lonSpan = std::fmod(h.imageLeft - h.imageRight, 360.0);
    // fmod keeps the sign of its dividend. Left -179 and right 179 (west-positive) give -358, and
    // adding a turn yields the true span of 2 degrees. A difference of a whole turn gives 0 and
    // becomes 360; identical edges would too, which is why the parser refuses those beforehand.
    if (lonSpan <= 0.0)
        lonSpan += 360.0;
    // Clamped first, so that edges lying beyond the same pole count as no height at all and fail
    // the test.
    const double latSpan = std::fabs(ClampLatitude(h.imageTop) - ClampLatitude(h.imageBottom));
    return lonSpan / width >= kMinPixelDegrees && latSpan / height >= kMinPixelDegrees / 2;
}

} // namespace

std::int32_t NormaliseDatumIndex(std::int32_t index)
{
    // Index 194 stays as it is, while -1, 195 and 300 all give 195. The result is always a valid
    // subscript of the name table.
    return index < 0 || index > kUnknownDatumIndex - 1 ? kUnknownDatumIndex : index;
}

std::string_view DatumName(std::int32_t index)
{
    // Normalising here as well makes a raw index from any caller safe to look up. The view refers
    // to a string literal and never expires.
    return kDatumNames[std::size_t(NormaliseDatumIndex(index))];
}

std::string_view DepthUnitText(std::int32_t code)
{
    // An unlisted code only changes the text; the parser does not refuse a header for its depth
    // code.
    switch (code) {
    case 0: return "FEET";
    case 1: return "FATHOMS";
    case 2: return "METERS";
    default: return "Unknown";
    }
}

std::string_view ProjectionText(std::int32_t code)
{
    switch (code) {
    case 0: return "Polyconic calib as Mercator";
    case 1: return "MERCATOR";
    case 2: return "POLYCONIC";
    case 3: return "UTM calibrated as Mercator";
    case 4: return "UTM calibrated as Polyconic";
    default: return "Unknown";
    }
}

bool IsPolyconicCode(std::int32_t code)
{
    // The code decides, not the wording of ProjectionText: code 0 mentions polyconic but counts as
    // Mercator. Within 0 to 4 exactly one of this and IsMercatorCode is true; outside that range
    // both are false.
    return code == 2 || code == 4;
}

bool IsMercatorCode(std::int32_t code)
{
    return code == 0 || code == 1 || code == 3;
}

std::int32_t MaptechHeader::TileRows() const
{
    // A header that was never parsed has an empty text here and reports 0 rows.
    if (tileRowsText.size() != 2)
        return 0;
    // "07" gives 0 * 10 + 7 = 7. The characters are not tested here, so the number means something
    // only once they are known to be digits; the parser checks that before it calls this.
    return (tileRowsText[0] - '0') * 10 + (tileRowsText[1] - '0');
}

LatLon HeaderPosition(double latDeg, double lonDeg)
{
    // The stored edges stay raw in the header and are brought into range only here, so code that
    // needs the true difference between two edges should use the fields, not these positions.
    return {ClampLatitude(latDeg), WrapLongitude(lonDeg)};
}

CornerPositions ImageCorners(const MaptechHeader& h)
{
    // The values fill CornerPositions by position, so their order must stay that of its members:
    // nw, ne, sw, se.
    return {HeaderPosition(h.imageTop, h.imageLeft), HeaderPosition(h.imageTop, h.imageRight),
            HeaderPosition(h.imageBottom, h.imageLeft), HeaderPosition(h.imageBottom, h.imageRight)};
}

CornerPositions NeatlineCorners(const MaptechHeader& h)
{
    return {HeaderPosition(h.neatNorth, h.neatWest), HeaderPosition(h.neatNorth, h.neatEast),
            HeaderPosition(h.neatSouth, h.neatWest), HeaderPosition(h.neatSouth, h.neatEast)};
}

std::string HeaderTextToUtf8(std::string_view bytes)
{
    std::string out;
    // A lower bound only: characters beyond ASCII take two or three bytes and let the string grow.
    out.reserve(bytes.size());
    for (char ch : bytes) {
        // Plain char may be signed; without the cast 0xE9 would be negative and pass the ASCII
        // test below.
        const auto c = static_cast<unsigned char>(ch);
        // Three ranges: ASCII is copied, 0x80 to 0x9F goes through the table (0x80 becomes U+20AC,
        // an empty slot such as 0x81 becomes U+FFFD), and from 0xA0 up the byte equals its code
        // point, so 0xE9 is U+00E9.
        if (c < 0x80)
            out += char(c);
        else if (c < 0xA0)
            pf::AppendUtf8(out, kCp1252High[c - 0x80] ? kCp1252High[c - 0x80] : char32_t(0xFFFD));
        else
            pf::AppendUtf8(out, c);
    }
    return out;
}

MaptechMessage ProjectionCorruptMessage()
{
    return {"Chart Corrupt", "Incorrect chart projection.  Chart file may be corrupt!\nChart not installed."};
}

MaptechMessage HeaderReadErrorMessage(std::string_view path)
{
    return {"Error Reading File",
            "An error occured in while reading the file " + std::string(path) + ".\nChart not installed."};
}

MaptechMessage MissingFileMessage(std::string_view path)
{
    return {std::string(kOpenErrorCaption), "Could not find the file " + std::string(path) + "."};
}

MaptechMessage BadPathMessage(std::string_view path)
{
    return {std::string(kOpenErrorCaption), "The path " + std::string(path) + " is incorrect."};
}

MaptechMessage OpenIoErrorMessage(std::string_view path)
{
    return {std::string(kOpenErrorCaption), "An I/O error occured while opening the file " + std::string(path) + "."};
}

MaptechHeaderResult ParseMaptechHeader(std::span<const std::uint8_t> b, std::string_view path)
{
    // Both members start out absent, and each return below sets exactly one of them.
    MaptechHeaderResult result;
    // The fields past a short file's end would be whatever lay in memory.
    if (b.size() < kHeaderSize) {
        result.error = HeaderReadErrorMessage(path);
        return result;
    }
    // Filled as a local and moved into the result at the very end, so a refused header never
    // reaches the caller half checked.
    MaptechHeader h;
    h.scale = U32(b, 0);
    // The text is cut at the NUL first and the blanks are stripped afterwards, so blanks that
    // stand before the NUL go too. A title of blanks alone ends up empty.
    std::string_view title = Field(b, 14, 80);
    while (!title.empty() && title.back() == ' ')
        title.remove_suffix(1);
    h.title = HeaderTextToUtf8(title);
    h.number = HeaderTextToUtf8(Field(b, 94, 8));
    h.depthCode = I16(b, 106);
    h.projectionCode = I16(b, 124);
    h.tileWidth = I16(b, 131);
    h.tileHeight = I16(b, 133);
    h.lastColumn = char(b[135]);
    // TileColumns counts from 'A', so 'c' must become 'C' to give 3 columns. Anything that is not
    // a letter is left alone and refused further down.
    if (h.lastColumn >= 'a' && h.lastColumn <= 'z')
        h.lastColumn = char(h.lastColumn - 'a' + 'A');
    // Always takes two bytes, whatever they hold, so the subscripts below are valid. A stored " 7"
    // becomes "07", that is 7 rows.
    h.tileRowsText.assign(reinterpret_cast<const char*>(b.data() + 136), 2);
    if (h.tileRowsText[0] == ' ')
        h.tileRowsText[0] = '0';
    h.scanDpi = I16(b, 138);
    h.colorCount = I16(b, 140);
    h.imageTop = F32(b, 142) * kMinutesToDegrees;
    h.imageBottom = F32(b, 146) * kMinutesToDegrees;
    h.imageLeft = F32(b, 150) * kMinutesToDegrees;
    h.imageRight = F32(b, 154) * kMinutesToDegrees;
    h.neatNorth = F32(b, 158) * kMinutesToDegrees;
    h.neatSouth = F32(b, 162) * kMinutesToDegrees;
    h.neatWest = F32(b, 166) * kMinutesToDegrees;
    h.neatEast = F32(b, 170) * kMinutesToDegrees;
    h.factorX = F32(b, 182);
    h.factorY = F32(b, 186);
    // Out-of-range datum indexes are mapped to the unknown entry rather than refused, so the index
    // and the name always agree.
    h.datumIndex = NormaliseDatumIndex(I16(b, 190));
    h.datumName = std::string(DatumName(h.datumIndex));

    // Tested first because IsPolyconic picks the next set of checks: past this point, not
    // polyconic means one of the Mercator codes 0, 1 or 3.
    if (h.projectionCode < 0 || h.projectionCode > 4) {
        result.error = ProjectionCorruptMessage();
        return result;
    }
    // Values that would divide by zero or leave the pixel grid undefined.
    bool placeable = h.scale != 0 && AllFinite({h.neatNorth, h.neatSouth, h.neatWest, h.neatEast});
    // Each kind of chart is tested only on its own values. A Mercator chart may have a zero scan
    // resolution or factor, and a polyconic chart is not refused for equal image edges.
    if (h.IsPolyconic())
        placeable = placeable && h.scanDpi > 0 && h.factorX != 0.0 && h.factorY != 0.0
                    && AllFinite({h.imageBottom, h.imageLeft, h.imageRight, h.factorX, h.factorY});
    else
        placeable = placeable && AllFinite({h.imageTop, h.imageBottom, h.imageLeft, h.imageRight})
                    && h.imageTop != h.imageBottom && h.imageLeft != h.imageRight;
    if (!placeable) {
        result.error = ProjectionCorruptMessage();
        return result;
    }
    // isdigit is undefined for negative values other than EOF, hence the casts for bytes of 0x80
    // and above.
    const bool rowsAreDigits = std::isdigit(static_cast<unsigned char>(h.tileRowsText[0]))
                               && std::isdigit(static_cast<unsigned char>(h.tileRowsText[1]));
    // The order matters: TileRows is evaluated only after both characters have proved to be
    // digits, and then it refuses "00". What passes has 1 to 26 columns and 1 to 99 rows.
    if (h.tileWidth < 1 || h.tileWidth > kMaxTileWidth || h.tileHeight < 1 || h.tileHeight > kMaxTileHeight
        || h.lastColumn < 'A' || h.lastColumn > 'Z' || !rowsAreDigits || h.TileRows() < 1) {
        result.error = HeaderReadErrorMessage(path);
        return result;
    }
    // Has to follow the layout check, since it divides by the image's width and height in pixels.
    if (!h.IsPolyconic() && !PixelsCoverDistance(h)) {
        result.error = ProjectionCorruptMessage();
        return result;
    }
    result.header = std::move(h);
    return result;
}

} // namespace maptech
