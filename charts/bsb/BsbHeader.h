#pragma once
// The values of a BSB/KAP text header, read and checked once, where they are read.
// Plain code over the header text: no file, no chart, no message box. Messages that a
// user must see come back as BsbMessage values for the caller to show.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bsb {

// A position as the program holds it: degrees, latitude north-positive, longitude
// WEST-positive (the header's east-positive longitudes are negated where they are read).
struct Position {
    double lat = 0.0;
    double lon = 0.0;
    friend bool operator==(const Position&, const Position&) = default;
};

struct Pixel {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const Pixel&, const Pixel&) = default;
};

struct PaletteEntry {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

// A message box the caller shows: its caption and text exactly as the user sees them.
struct BsbMessage {
    std::string caption;
    std::string text;
    friend bool operator==(const BsbMessage&, const BsbMessage&) = default;
};

// At most this many palette entries are used, whatever IFM says.
constexpr int kMaxColors = 16;

struct BsbHeader {
    std::string title;           // BSB/NA
    std::int32_t rasterWidth = 0;   // BSB/RA, first value
    std::int32_t rasterHeight = 0;  // BSB/RA, second value
    std::string sourceEdition;   // CED/SE
    std::string rasterEdition;   // CED/RE
    std::string editionDate;     // CED/ED
    std::string depthUnits;      // KNP/UN
    std::string geodeticDatum;   // KNP/GD
    std::uint32_t scale = 0;     // KNP/SC, the native scale denominator
    std::string projection;      // KNP/PR, as written
    double skewDeg = 0.0;        // KNP/SK
    std::string soundingDatum;   // KNP/SD
    double pixelSizeX = 0.0;     // KNP/DX
    double pixelSizeY = 0.0;     // KNP/DY
    double projParam = 0.0;      // KNP/PP as written (east-positive for a longitude)
    std::string version;         // VER/
    std::int32_t ost = 0;        // OST/
    std::int32_t ifm = 0;        // IFM/: bits of colour value per run byte, 1 to 7
    std::int32_t colorCount = 0; // entries of `palette` (1 << IFM, at most 16, fewer when RGB/ records stop)
    std::vector<PaletteEntry> palette;   // RGB/1 is entry 0
    std::vector<Pixel> refPixels;        // REF/n pixel x, y
    std::vector<Position> refPositions;  // REF/n latitude, longitude (west-positive)
    std::vector<Position> plyPositions;  // PLY/n (west-positive)

    std::int32_t ColorShift() const { return 7 - ifm; }
    std::uint8_t RunMask() const { return std::uint8_t((1u << (7 - ifm)) - 1u); }
    // The first palette entry whose red, green and blue are all 0, else 0.
    std::uint8_t BlackIndex() const;
    bool IsMercator() const;
    bool IsPolyconic() const;
};

struct BsbHeaderResult {
    std::optional<BsbHeader> header;      // absent when the header is refused
    std::vector<BsbMessage> warnings;     // shown, then the header is used anyway
    std::optional<BsbMessage> error;      // why the header was refused
};

// Reads every value of the header text (already in text form, HeaderTextFromBytes).
// `number` is the chart number the messages name (the file name without its extension),
// `fileName` the file's name, which the projection's refusal names.
// Refuses with "Error in Chart Data" a header without a usable raster size, scale or IFM,
// with "Error Reading File" one whose colour, REF or PLY records are missing or short,
// and with "Incorrect Chart Projection" one that is neither Mercator nor polyconic.
BsbHeaderResult ParseBsbHeader(std::string_view text, std::string_view number, std::string_view fileName);

// The messages of this format, exactly as the user sees them.
BsbMessage ChartDataError(std::string_view number);
// Names the file, so that the one refused among the many charts of a batch is known.
BsbMessage ProjectionError(std::string_view projection, std::string_view fileName);

} // namespace bsb
