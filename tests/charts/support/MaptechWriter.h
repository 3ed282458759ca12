#pragma once
// Writes small synthetic Maptech charts for tests: the 256-byte header file laid out byte
// by byte, and the image tiles as 16-colour PCX files made by netpbm's ppmtopcx with a
// fixed palette (without one, ppmtopcx gives each tile its own palette, and a tile of two
// colours comes out as a single plane). Also a re-encoder that lets runs go on across
// line ends, which ppmtopcx never writes, and netpbm's pcxtoppm as the decoding oracle.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "charts/manager/InstalledChartMaptech.h"

namespace helmora::test {

struct MaptechRgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const MaptechRgb&, const MaptechRgb&) = default;
};
using MaptechPalette = std::array<MaptechRgb, 16>;

// Sixteen distinct colours, so that a tile's pixels map back to indices unambiguously.
MaptechPalette DistinctPalette();

// The header's fields. Positions are in degrees (written as float minutes), longitudes
// WEST-positive as the file holds them.
struct MaptechHeaderSpec {
    std::uint32_t scale = 40000;
    std::string title = "SYNTHETIC MAPTECH CHART";  // up to 80 bytes; NUL-padded when shorter
    std::string number = "TEST0001";                // up to 8 bytes
    std::int16_t depthCode = 0;
    std::int16_t projectionCode = 1;
    std::int16_t tileWidth = 640;
    std::int16_t tileHeight = 480;
    char lastColumn = 'B';
    std::string rowsText = "02";  // the two bytes at offset 136, as written
    std::int16_t scanDpi = 254;
    std::int16_t colorCount = 16;
    double imageTop = 48.0;
    double imageBottom = 47.9;
    double imageLeft = 122.6;
    double imageRight = 122.4;
    double neatNorth = 47.99;
    double neatSouth = 47.91;
    double neatWest = 122.59;
    double neatEast = 122.41;
    float factorX = 1.0f;
    float factorY = 1.0f;
    std::int16_t datumIndex = 1;
};

std::vector<std::uint8_t> MaptechHeaderBytes(const MaptechHeaderSpec& spec);

// A 16-colour, four-plane PCX file of `width` x `height` palette indices (row-major), as
// ppmtopcx -palette writes it.
std::vector<std::uint8_t> PcxTileBytes(const std::vector<std::uint8_t>& indices, int width, int height,
                                       const MaptechPalette& palette);

// The same image with its run-length data coded again as one stream: runs (of up to 63
// bytes) go on across line ends. `crossings` gets the number of runs that cross one.
std::vector<std::uint8_t> ReencodeRunsAcrossLines(const std::vector<std::uint8_t>& pcx, int* crossings = nullptr);

// The same image with `extra` bytes of padding after each plane's line (bytes per line
// raised to match), which ppmtopcx never writes: readers must step by the header's value.
std::vector<std::uint8_t> PadPlaneLines(const std::vector<std::uint8_t>& pcx, int extra);

// Decodes a PCX file with pcxtoppm and maps its colours back to indices of `palette`
// (a colour not in it gives 0xFF). Fails the current test when pcxtoppm fails.
std::vector<std::uint8_t> PcxToppmIndices(const std::vector<std::uint8_t>& pcx, const MaptechPalette& palette,
                                          int* width = nullptr, int* height = nullptr);

// Palette indices of a mosaic of `width` x `height`: runs of many lengths (single pixels,
// runs past 63 bytes of a plane), bands and noise, in all 16 indices; one seed, one image.
std::vector<std::uint8_t> PatternMosaic(int width, int height, std::uint32_t seed);

// Files of one chart on a medium laid out as the producer ships it:
//   <root>/CHARTHDR/<name>.HDR and <root>/<name>/<name>.A01 ...
// The names' case can be chosen, as media mounted on Linux often show them in lower case.
struct MaptechChartFiles {
    std::filesystem::path headerPath;
    std::filesystem::path tileDirectory;
    std::vector<std::filesystem::path> tiles;  // column by column, row by row: A01, A02, ..., B01, ...
};
struct MaptechWriteOptions {
    bool lowerCaseNames = false;  // "charthdr/name.hdr", "name/name.a01"
    bool runsAcrossLines = false; // tiles re-encoded with ReencodeRunsAcrossLines
};
// `mosaic` holds (columns x tile width) x (rows x tile height) indices, the columns and
// rows being those MaptechHeaderSpec's last column and rows text give.
MaptechChartFiles WriteMaptechChart(const std::filesystem::path& root, const std::string& name,
                                    const MaptechHeaderSpec& spec, const std::vector<std::uint8_t>& mosaic,
                                    const MaptechPalette& palette, const MaptechWriteOptions& options = {});

// A synthetic chart on disk with its record (used in place), and pcxtoppm's decoding of its
// tiles as one image: the oracle for what the chart renders.
struct MaptechTestChart {
    MaptechChartFiles files;
    MaptechHeaderSpec spec;
    int width = 0;   // the whole image
    int height = 0;
    std::vector<std::uint8_t> oracle;  // width x height palette indices
    std::unique_ptr<CInstalledChartMaptech> record;

    std::uint8_t At(std::int64_t x, std::int64_t y) const { return oracle[std::size_t(y * width + x)]; }
};
MaptechTestChart MakeMaptechTestChart(const std::filesystem::path& root, const std::string& name,
                                      const MaptechHeaderSpec& spec, std::uint32_t seed,
                                      const MaptechWriteOptions& options = {});

void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);

} // namespace helmora::test
