#pragma once
// The 256-byte header file (".HDR") of a Maptech chart, read and checked once, where it
// is read. Plain code over bytes: no file, no chart, no message box. A message the user
// must see comes back as a MaptechMessage for the caller to show.
//
// Layout (little-endian, packed, odd offsets included; latitudes and longitudes are
// float32 minutes of arc, longitudes WEST-positive like everywhere in the program):
//     0 uint32 scale           14 char[80] title       94 char[8] chart number
//   106 int16 depth code      124 int16 projection    131 int16 tile width
//   133 int16 tile height     135 char last column    136 char[2] tile rows
//   138 int16 scan dpi        140 int16 colours       142..154 float image top,
//   bottom, left, right       158..170 float neatline north, south, west, east
//   182 float factor x        186 float factor y      190 int16 datum index
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "model/core/LatLon.h"

namespace maptech {

inline constexpr std::size_t kHeaderSize = 256;

// The largest tile the renderer takes: 640 columns and 480 lines.
inline constexpr std::int32_t kMaxTileWidth = 640;
inline constexpr std::int32_t kMaxTileHeight = 480;

// A message box the caller shows: caption and text exactly as the user sees them.
struct MaptechMessage {
    std::string caption;
    std::string text;
    friend bool operator==(const MaptechMessage&, const MaptechMessage&) = default;
};

// The datum table: 196 names, indexed 0 to 195; any index outside 0 to 194 selects 195.
inline constexpr std::int32_t kDatumCount = 196;
inline constexpr std::int32_t kUnknownDatumIndex = 195;
std::int32_t NormaliseDatumIndex(std::int32_t index);
std::string_view DatumName(std::int32_t index);  // of NormaliseDatumIndex(index)

// 0 "FEET", 1 "FATHOMS", 2 "METERS", any other "Unknown".
std::string_view DepthUnitText(std::int32_t code);
// 0 to 4 as the projection table names them, any other "Unknown".
std::string_view ProjectionText(std::int32_t code);
// Codes 2 and 4 are drawn by the polyconic chart, 0, 1 and 3 by the Mercator charts.
bool IsPolyconicCode(std::int32_t code);
bool IsMercatorCode(std::int32_t code);

struct MaptechHeader {
    std::uint32_t scale = 0;
    std::string title;            // up to the first NUL, at most 80 bytes, trailing blanks removed (UTF-8)
    std::string number;           // up to the first NUL, at most 8 bytes (UTF-8)
    std::int32_t depthCode = 0;
    std::int32_t projectionCode = 0;
    std::int16_t tileWidth = 0;
    std::int16_t tileHeight = 0;
    char lastColumn = 'A';        // 'A' to 'Z' (a lower-case letter is read as its capital)
    std::string tileRowsText;     // two digits, a leading blank read as '0'
    std::int32_t scanDpi = 0;     // used by the polyconic chart only
    std::int32_t colorCount = 0;  // as stored; the palette reader caps it
    // The image edges and the neatline in degrees (minutes x 1/60), as stored: unclamped
    // and unwrapped.
    double imageTop = 0.0;
    double imageBottom = 0.0;
    double imageLeft = 0.0;
    double imageRight = 0.0;
    double neatNorth = 0.0;
    double neatSouth = 0.0;
    double neatWest = 0.0;
    double neatEast = 0.0;
    double factorX = 0.0;         // polyconic chart only
    double factorY = 0.0;
    std::int32_t datumIndex = kUnknownDatumIndex;  // normalised into 0 to 195
    std::string datumName;

    std::int32_t TileColumns() const { return lastColumn - 64; }
    std::int32_t TileRows() const;
    std::string_view DepthUnits() const { return DepthUnitText(depthCode); }
    std::string_view Projection() const { return ProjectionText(projectionCode); }
    bool IsPolyconic() const { return IsPolyconicCode(projectionCode); }
};

// A header position: the latitude clamped to [-90, 90], the longitude wrapped into
// [-180, 180] by the program's rule.
LatLon HeaderPosition(double latDeg, double lonDeg);

// The four corners of a box of edges, in the order NW, NE, SW, SE.
struct CornerPositions {
    LatLon nw, ne, sw, se;
};
CornerPositions ImageCorners(const MaptechHeader& h);
CornerPositions NeatlineCorners(const MaptechHeader& h);

struct MaptechHeaderResult {
    std::optional<MaptechHeader> header;   // absent when refused
    std::optional<MaptechMessage> error;   // why
};

// Reads the header from the first 256 bytes of `bytes`; `path` is the file the messages
// name. Refused:
//  - with "Chart Corrupt" (the projection message) a projection code outside 0 to 4 and
//    a header whose projection values cannot place a pixel: scale 0, non-finite edges,
//    a Mercator image of no height or width, a polyconic chart with a scan resolution or
//    a factor of 0;
//  - with "Error Reading File" a header shorter than 256 bytes and one whose tile layout
//    cannot be drawn: a tile size outside 1 x 1 to 640 x 480, a last column that is no
//    letter, tile rows that are not 01 to 99.
MaptechHeaderResult ParseMaptechHeader(std::span<const std::uint8_t> bytes, std::string_view path);

// The messages of the header reader, exactly as the user sees them.
MaptechMessage ProjectionCorruptMessage();
MaptechMessage HeaderReadErrorMessage(std::string_view path);
// The boxes of a header that cannot be opened while a chart is being opened (Retry and
// Cancel): the file is missing, the path is bad, or an I/O error occurred.
inline constexpr std::string_view kOpenErrorCaption = "Error Opening File";
MaptechMessage MissingFileMessage(std::string_view path);
MaptechMessage BadPathMessage(std::string_view path);
MaptechMessage OpenIoErrorMessage(std::string_view path);

// Bytes of a header text field (Windows-1252, as the producer wrote them) as UTF-8.
std::string HeaderTextToUtf8(std::string_view bytes);

} // namespace maptech
