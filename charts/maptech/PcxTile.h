#pragma once
// One image tile of a Maptech chart: a ZSoft PCX file of 16 colours in four bit planes.
// Plain code over the file's bytes.
//
// The 128-byte header gives Xmin, Ymin, Xmax, Ymax (uint16 at 4, 6, 8, 10), the palette of
// 16 RGB triples at 16, the bits per pixel and plane at 3, the planes at 65 and the bytes
// per plane line at 66. The image data follow from byte 128, run-length coded: a byte of
// 0xC0 or more carries a count in its low six bits and repeats the byte after it; any
// other byte is itself. A decoded line holds the four planes of one pixel row, plane p
// from byte p x (bytes per plane line); so a line is 4 x (bytes per plane line) bytes
// long, whatever the width. A run may go on past the end of a line into the next one
// (netpbm's reader accepts that, and it is the only reading under which such files stay
// in step), so the run state is carried from line to line.
//
// A pixel's value is 8 x bit(plane 3) + 4 x bit(plane 2) + 2 x bit(plane 1) + bit(plane 0),
// the leftmost pixel of a byte being its most significant bit; it is the palette index.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "charts/maptech/MaptechHeader.h"

namespace maptech {

inline constexpr std::size_t kPcxHeaderSize = 128;
inline constexpr int kPcxPaletteSize = 16;
// A tile at most 640 pixels wide needs 80 bytes per plane line; more is padding, and past
// this much it is no chart tile.
inline constexpr std::uint16_t kMaxBytesPerLine = 1024;
// The most bytes a tile's decoding can use: its header and, at worst, two bytes for every
// decoded byte of 480 lines of the widest plane lines. Nothing past this is read.
inline constexpr std::size_t kMaxTileFileBytes = kPcxHeaderSize + 2 * 4 * std::size_t(kMaxBytesPerLine) * 480;

struct PcxRgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const PcxRgb&, const PcxRgb&) = default;
};

struct PcxHeader {
    std::array<std::uint8_t, kPcxHeaderSize> raw{};
    std::uint8_t bitsPerPixel = 0;
    std::uint16_t xMin = 0;
    std::uint16_t yMin = 0;
    std::uint16_t xMax = 0;
    std::uint16_t yMax = 0;
    std::uint8_t planes = 0;
    std::uint16_t bytesPerLine = 0;  // per plane
    std::array<PcxRgb, kPcxPaletteSize> palette{};

    // Xmax - Xmin + 1 and Ymax - Ymin + 1 (0 or less for a header that names no image).
    std::int32_t Width() const { return std::int32_t(xMax) - std::int32_t(xMin) + 1; }
    std::int32_t Height() const { return std::int32_t(yMax) - std::int32_t(yMin) + 1; }
    // Bytes of one decoded line: all four planes.
    std::size_t LineBytes() const { return std::size_t(4) * bytesPerLine; }
};

// The header from the start of a file; nothing when the bytes are fewer than 128.
std::optional<PcxHeader> ReadPcxHeader(std::span<const std::uint8_t> bytes);

// Why a tile cannot be drawn as one of its chart's tiles, in words the user can act on,
// or nothing when it can: four planes of one bit each, enough bytes per plane line for
// its width (and at most kMaxBytesPerLine), and the size of `width` x `height` (the
// chart's tile size).
std::optional<std::string> TileFault(const PcxHeader& header, std::int32_t width, std::int32_t height);

// The first tile of a chart fixes the tile size; it can be drawn when TileFault says so
// for its own size and that size is at most 640 x 480 and is the size the chart header
// names.
std::optional<std::string> FirstTileFault(const PcxHeader& header, std::int32_t headerTileWidth,
                                          std::int32_t headerTileHeight);

// The chart's palette: the first `colorCount` colours of tile A01's palette. A count above
// 16 (or below 0) is told ("Maptech File Format Error") and 16 are used; a count of 0 gives
// no palette to draw with and is refused as a read error of the tile (`path`).
struct ChartPaletteResult {
    std::vector<PcxRgb> entries;
    std::optional<MaptechMessage> warning;
    std::optional<MaptechMessage> error;
};
ChartPaletteResult ChartPalette(const PcxHeader& first, std::int32_t colorCount, std::string_view path);
MaptechMessage TooManyColorsMessage();
MaptechMessage PaletteReadErrorMessage(std::string_view path);

// Reads the run-length coded lines of one tile, line after line, carrying a run that
// goes past the end of a line into the next.
class PcxLineReader {
public:
    // `data` is the image data: the file's bytes from offset 128 to its end.
    explicit PcxLineReader(std::span<const std::uint8_t> data) : m_next(data.data()), m_end(data.data() + data.size()) {}

    // Decodes the next line of `size` bytes into `out`. False when the data end first;
    // the bytes not reached are then 0.
    bool ReadLine(std::uint8_t* out, std::size_t size);
    // Passes over the next line of `size` bytes without decoding its pixels.
    bool SkipLine(std::size_t size);

private:
    const std::uint8_t* m_next;
    const std::uint8_t* m_end;
    std::size_t m_runLeft = 0;     // bytes of the current run still to come
    std::uint8_t m_runValue = 0;
};

// Turns a decoded line (four planes of `bytesPerLine` bytes) into palette indices 0 to 15,
// eight pixels at a time: `out` gets ceil(width / 8) x 8 bytes.
void ExpandPlanes(const std::uint8_t* line, std::size_t bytesPerLine, std::int32_t width, std::uint8_t* out);

} // namespace maptech
