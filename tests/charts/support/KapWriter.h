#pragma once
// Writes small synthetic BSB/KAP (and ".eap") files for tests: a text header, the
// run-length rows, the row index and the trailer, in the layout real charts have.
// GDAL, the oracle, refuses files under about 1000 bytes and header lines over about
// 1000 characters, and reads a header that fits into its first buffered reads badly;
// the writer pads the header with comment lines so that fixtures stay clear of all three.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace helmora::test {

struct KapRef {
    std::int32_t x = 0;
    std::int32_t y = 0;
    double lat = 0.0;
    double lonEast = 0.0;  // as headers write it: east-positive
};

struct KapPly {
    double lat = 0.0;
    double lonEast = 0.0;
};

struct KapRgb {
    int red = 0;
    int green = 0;
    int blue = 0;
};

struct KapSpec {
    std::string title = "SYNTHETIC TEST CHART";
    std::int32_t width = 0;
    std::int32_t height = 0;
    int ifm = 4;
    std::string projection = "MERCATOR";
    std::uint32_t scale = 40000;
    std::string skew = "0.0000000";
    std::vector<KapRgb> palette;        // RGB/1 first
    std::vector<KapRef> refs;
    std::vector<KapPly> ply;
    // Palette indices (from 0), one vector of `width` entries a row; colour value = index + 1.
    std::vector<std::vector<std::uint8_t>> rows;
    bool crlf = true;                   // line ends CR LF (else LF)
    bool eap = false;                   // trailer halves exchanged
    std::string headerText;             // replaces the generated header when not empty
    std::size_t padToBytes = 3000;      // comment lines pad the header to at least this
};

// The generated header text (its line ends follow `crlf`).
std::string KapHeader(const KapSpec& spec);

// One row's bytes: its 1-based row number, the runs of equal indices, the 0 byte.
std::vector<std::uint8_t> EncodeKapRow(const std::vector<std::uint8_t>& indices, int ifm, std::uint32_t rowNumber);

// A row of `runs` random runs (colour values 1 to 2^ifm - 1) written as two rows of the
// same pixels: `bytes` mixes runs of one, two and three length bytes as the length needs
// (and now and then a longer writing than needed), `slow` writes every run with at least
// three (leading groups of 0 bits, as a decoder reads any writing), so that no stretch
// of it is one- and two-byte runs only. `values` are the colour values pixel by pixel,
// `starts` the column where each run begins.
struct RawKapRow {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> slow;
    std::vector<std::uint8_t> values;
    std::vector<std::int32_t> starts;
};
RawKapRow RandomKapRow(int ifm, int runs, std::uint32_t seed);

// The whole file.
std::vector<std::uint8_t> KapBytes(const KapSpec& spec);
void WriteKap(const std::filesystem::path& path, const KapSpec& spec);
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// Rows of runs of every length class a decoder must get right: single pixels, lengths
// at the 7-bit and mask boundaries, and runs of hundreds of pixels, in up to `colors`
// palette indices; the same seed gives the same rows.
std::vector<std::vector<std::uint8_t>> PatternRows(std::int32_t width, std::int32_t height, int colors,
                                                   std::uint32_t seed);

// A Mercator chart spec of the given raster with REF points at its corners and middle,
// north-up around (lat, lonEast), and a palette of `colors` grey levels, black first.
KapSpec MercatorSpec(std::int32_t width, std::int32_t height, int ifm, int colors, std::uint32_t seed);

// The two north-up charts the chart-switch tests sail between: WEST, 600 x 500 pixels at
// 1:20000, and EAST, the same raster size with other rows, whose west edge lies on WEST's
// east edge.
struct SideBySideSpecs {
    KapSpec west;
    KapSpec east;
};
SideBySideSpecs SideBySideCharts();
// The chart moved east by `degrees` of longitude (its reference points and its outline).
void MoveEast(KapSpec& spec, double degrees);
// The width in longitude of a chart's outline (its first two outline points).
double OutlineWidth(const KapSpec& spec);

} // namespace helmora::test
