#include "tests/charts/support/MaptechWriter.h"

#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include <gtest/gtest.h>

namespace helmora::test {

namespace {

void PutU16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v)
{
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}

void PutU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

void PutFloat(std::vector<std::uint8_t>& b, std::size_t at, float f)
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    PutU32(b, at, bits);
}

void PutText(std::vector<std::uint8_t>& b, std::size_t at, std::size_t size, const std::string& text)
{
    for (std::size_t i = 0; i < size && i < text.size(); ++i)
        b[at + i] = std::uint8_t(text[i]);
}

std::string Ppm(int width, int height, const std::vector<MaptechRgb>& pixels)
{
    std::string out = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (const MaptechRgb& p : pixels) {
        out += char(p.red);
        out += char(p.green);
        out += char(p.blue);
    }
    return out;
}

// A decoded PCX image's plane bytes, read as one stream as netpbm reads it.
std::vector<std::uint8_t> DecodeStream(const std::vector<std::uint8_t>& pcx, std::size_t total)
{
    std::vector<std::uint8_t> out;
    out.reserve(total);
    std::size_t i = 128;
    while (out.size() < total && i < pcx.size()) {
        const std::uint8_t b = pcx[i++];
        if (b >= 0xC0) {
            if (i >= pcx.size())
                break;
            out.insert(out.end(), std::size_t(b & 0x3F), pcx[i++]);
        } else {
            out.push_back(b);
        }
    }
    out.resize(total, 0);
    return out;
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

MaptechPalette DistinctPalette()
{
    MaptechPalette p{};
    for (int i = 0; i < 16; ++i)
        p[std::size_t(i)] = {std::uint8_t(i * 16 + 5), std::uint8_t(250 - i * 15), std::uint8_t((i * 71 + 30) % 256)};
    return p;
}

std::vector<std::uint8_t> MaptechHeaderBytes(const MaptechHeaderSpec& s)
{
    std::vector<std::uint8_t> b(256, 0);
    PutU32(b, 0, s.scale);
    PutText(b, 14, 80, s.title);
    PutText(b, 94, 8, s.number);
    PutU16(b, 106, std::uint16_t(s.depthCode));
    PutU16(b, 124, std::uint16_t(s.projectionCode));
    PutU16(b, 131, std::uint16_t(s.tileWidth));
    PutU16(b, 133, std::uint16_t(s.tileHeight));
    b[135] = std::uint8_t(s.lastColumn);
    PutText(b, 136, 2, s.rowsText);
    PutU16(b, 138, std::uint16_t(s.scanDpi));
    PutU16(b, 140, std::uint16_t(s.colorCount));
    PutFloat(b, 142, float(s.imageTop * 60.0));
    PutFloat(b, 146, float(s.imageBottom * 60.0));
    PutFloat(b, 150, float(s.imageLeft * 60.0));
    PutFloat(b, 154, float(s.imageRight * 60.0));
    PutFloat(b, 158, float(s.neatNorth * 60.0));
    PutFloat(b, 162, float(s.neatSouth * 60.0));
    PutFloat(b, 166, float(s.neatWest * 60.0));
    PutFloat(b, 170, float(s.neatEast * 60.0));
    PutFloat(b, 182, s.factorX);
    PutFloat(b, 186, s.factorY);
    PutU16(b, 190, std::uint16_t(s.datumIndex));
    return b;
}

std::vector<std::uint8_t> PcxTileBytes(const std::vector<std::uint8_t>& indices, int width, int height,
                                       const MaptechPalette& palette)
{
    std::vector<MaptechRgb> pixels;
    pixels.reserve(indices.size());
    for (std::uint8_t i : indices)
        pixels.push_back(palette[i & 15]);
    const std::filesystem::path palettePath = TestDir() / "maptech-palette.ppm";
    {
        std::ofstream f(palettePath, std::ios::binary);
        f << Ppm(16, 1, std::vector<MaptechRgb>(palette.begin(), palette.end()));
    }
    ProcessOptions options;
    options.input = Ppm(width, height, pixels);
    ProcessResult r = RunProcess({"ppmtopcx", "-palette=" + palettePath.string()}, options);
    if (r.exitCode != 0) {
        ADD_FAILURE() << "ppmtopcx failed: " << r.err;
        return {};
    }
    return {r.out.begin(), r.out.end()};
}

std::vector<std::uint8_t> ReencodeRunsAcrossLines(const std::vector<std::uint8_t>& pcx, int* crossings)
{
    if (pcx.size() < 128)
        return pcx;
    const std::size_t bpl = std::size_t(pcx[66] | (pcx[67] << 8));
    const std::size_t planes = pcx[65];
    const std::size_t height = std::size_t((pcx[10] | (pcx[11] << 8)) - (pcx[6] | (pcx[7] << 8)) + 1);
    const std::size_t lineBytes = bpl * planes;
    const std::vector<std::uint8_t> data = DecodeStream(pcx, lineBytes * height);
    std::vector<std::uint8_t> out(pcx.begin(), pcx.begin() + 128);
    int crossed = 0;
    for (std::size_t i = 0; i < data.size();) {
        std::size_t n = 1;
        while (i + n < data.size() && n < 63 && data[i + n] == data[i])
            ++n;
        if (n > 1 || data[i] >= 0xC0) {
            out.push_back(std::uint8_t(0xC0 | n));
            out.push_back(data[i]);
        } else {
            out.push_back(data[i]);
        }
        if (i / lineBytes != (i + n - 1) / lineBytes)
            ++crossed;
        i += n;
    }
    if (crossings)
        *crossings = crossed;
    return out;
}

std::vector<std::uint8_t> PadPlaneLines(const std::vector<std::uint8_t>& pcx, int extra)
{
    if (pcx.size() < 128)
        return pcx;
    const std::size_t bpl = std::size_t(pcx[66] | (pcx[67] << 8));
    const std::size_t planes = pcx[65];
    const std::size_t height = std::size_t((pcx[10] | (pcx[11] << 8)) - (pcx[6] | (pcx[7] << 8)) + 1);
    const std::vector<std::uint8_t> data = DecodeStream(pcx, bpl * planes * height);
    const std::size_t padded = bpl + std::size_t(extra);
    std::vector<std::uint8_t> out(pcx.begin(), pcx.begin() + 128);
    out[66] = std::uint8_t(padded);
    out[67] = std::uint8_t(padded >> 8);
    std::vector<std::uint8_t> line;
    for (std::size_t y = 0; y < height; ++y) {
        line.clear();
        for (std::size_t p = 0; p < planes; ++p) {
            const auto start = data.begin() + std::ptrdiff_t((y * planes + p) * bpl);
            line.insert(line.end(), start, start + std::ptrdiff_t(bpl));
            line.insert(line.end(), std::size_t(extra), 0x00);
        }
        // Each line coded on its own, runs ending at the line's end as ppmtopcx writes them.
        for (std::size_t i = 0; i < line.size();) {
            std::size_t n = 1;
            while (i + n < line.size() && n < 63 && line[i + n] == line[i])
                ++n;
            if (n > 1 || line[i] >= 0xC0)
                out.push_back(std::uint8_t(0xC0 | n));
            out.push_back(line[i]);
            i += n;
        }
    }
    return out;
}

std::vector<std::uint8_t> PcxToppmIndices(const std::vector<std::uint8_t>& pcx, const MaptechPalette& palette,
                                          int* width, int* height)
{
    ProcessOptions options;
    options.input.assign(pcx.begin(), pcx.end());
    ProcessResult r = RunProcess({"pcxtoppm"}, options);
    if (r.exitCode != 0) {
        ADD_FAILURE() << "pcxtoppm failed: " << r.err;
        return {};
    }
    // "P6\n<w> <h>\n<maxval>\n" then the pixels.
    std::size_t pos = 0;
    auto token = [&]() {
        while (pos < r.out.size() && std::isspace(static_cast<unsigned char>(r.out[pos])))
            ++pos;
        const std::size_t start = pos;
        while (pos < r.out.size() && !std::isspace(static_cast<unsigned char>(r.out[pos])))
            ++pos;
        return r.out.substr(start, pos - start);
    };
    if (token() != "P6") {
        ADD_FAILURE() << "pcxtoppm wrote no P6 image";
        return {};
    }
    const int w = std::stoi(token());
    const int h = std::stoi(token());
    token();
    ++pos;
    if (width)
        *width = w;
    if (height)
        *height = h;
    std::vector<std::uint8_t> indices(std::size_t(w) * std::size_t(h), 0xFF);
    for (std::size_t i = 0; i < indices.size() && pos + 3 * i + 2 < r.out.size(); ++i) {
        const MaptechRgb c{std::uint8_t(r.out[pos + 3 * i]), std::uint8_t(r.out[pos + 3 * i + 1]),
                           std::uint8_t(r.out[pos + 3 * i + 2])};
        for (std::size_t k = 0; k < palette.size(); ++k)
            if (palette[k] == c) {
                indices[i] = std::uint8_t(k);
                break;
            }
    }
    return indices;
}

std::vector<std::uint8_t> PatternMosaic(int width, int height, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> m(std::size_t(width) * std::size_t(height));
    const int lengths[] = {1, 1, 2, 3, 7, 8, 9, 15, 63, 64, 65, 200, 504, 505};
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = m.data() + std::size_t(y) * std::size_t(width);
        const int band = (y / 37) % 4;
        for (int x = 0; x < width;) {
            const int n = lengths[rng() % std::size(lengths)];
            const std::uint8_t v = std::uint8_t(rng() % 16);
            for (int k = 0; k < n && x < width; ++k, ++x) {
                if (band == 1)
                    row[x] = std::uint8_t((x / 3 + y) % 16);  // stripes: neighbouring bytes differ
                else if (band == 2)
                    row[x] = std::uint8_t(rng() % 16);        // noise
                else
                    row[x] = v;                               // runs of every length
            }
        }
    }
    return m;
}

MaptechChartFiles WriteMaptechChart(const std::filesystem::path& root, const std::string& name,
                                    const MaptechHeaderSpec& spec, const std::vector<std::uint8_t>& mosaic,
                                    const MaptechPalette& palette, const MaptechWriteOptions& options)
{
    MaptechChartFiles files;
    const std::string base = options.lowerCaseNames ? Lower(name) : name;
    const std::filesystem::path headerDir = root / (options.lowerCaseNames ? "charthdr" : "CHARTHDR");
    files.headerPath = headerDir / (base + (options.lowerCaseNames ? ".hdr" : ".HDR"));
    files.tileDirectory = root / base;
    std::filesystem::create_directories(headerDir);
    std::filesystem::create_directories(files.tileDirectory);
    WriteFileBytes(files.headerPath, MaptechHeaderBytes(spec));

    const int columns = spec.lastColumn - 'A' + 1;
    const int rows = (spec.rowsText[0] == ' ' ? 0 : spec.rowsText[0] - '0') * 10 + (spec.rowsText[1] - '0');
    const int tw = spec.tileWidth;
    const int th = spec.tileHeight;
    const int mosaicWidth = columns * tw;
    if (mosaic.size() != std::size_t(mosaicWidth) * std::size_t(rows * th)) {
        ADD_FAILURE() << "mosaic size does not match the header's tiles";
        return files;
    }
    for (int c = 1; c <= columns; ++c) {
        for (int r = 1; r <= rows; ++r) {
            std::vector<std::uint8_t> tile(std::size_t(tw) * std::size_t(th));
            for (int y = 0; y < th; ++y)
                std::copy_n(mosaic.begin() + std::ptrdiff_t((r - 1) * th + y) * mosaicWidth + (c - 1) * tw, tw,
                            tile.begin() + std::ptrdiff_t(y) * tw);
            std::vector<std::uint8_t> bytes = PcxTileBytes(tile, tw, th, palette);
            if (options.runsAcrossLines)
                bytes = ReencodeRunsAcrossLines(bytes);
            std::string suffix(1, char((options.lowerCaseNames ? 'a' : 'A') + c - 1));
            suffix += char('0' + r / 10);
            suffix += char('0' + r % 10);
            const std::filesystem::path path = files.tileDirectory / (base + "." + suffix);
            WriteFileBytes(path, bytes);
            files.tiles.push_back(path);
        }
    }
    return files;
}

MaptechTestChart MakeMaptechTestChart(const std::filesystem::path& root, const std::string& name,
                                      const MaptechHeaderSpec& spec, std::uint32_t seed,
                                      const MaptechWriteOptions& options)
{
    MaptechTestChart chart;
    chart.spec = spec;
    const int columns = spec.lastColumn - 'A' + 1;
    const int rows = (spec.rowsText[0] == ' ' ? 0 : spec.rowsText[0] - '0') * 10 + (spec.rowsText[1] - '0');
    chart.width = columns * spec.tileWidth;
    chart.height = rows * spec.tileHeight;
    const MaptechPalette palette = DistinctPalette();
    chart.files = WriteMaptechChart(root, name, spec, PatternMosaic(chart.width, chart.height, seed), palette, options);
    chart.oracle.assign(std::size_t(chart.width) * std::size_t(chart.height), 0xFF);
    std::size_t i = 0;
    for (int c = 1; c <= columns; ++c) {
        for (int r = 1; r <= rows; ++r, ++i) {
            const std::vector<std::uint8_t> tile = PcxToppmIndices(ReadFileBytes(chart.files.tiles[i]), palette);
            for (int y = 0; y < spec.tileHeight; ++y)
                std::copy_n(tile.begin() + std::ptrdiff_t(y) * spec.tileWidth, spec.tileWidth,
                            chart.oracle.begin() + std::ptrdiff_t((r - 1) * spec.tileHeight + y) * chart.width
                                + (c - 1) * spec.tileWidth);
        }
    }
    chart.record = std::make_unique<CInstalledChartMaptech>();
    chart.record->m_headerPath = chart.files.headerPath.string();
    chart.record->m_inPlace = 1;
    chart.record->m_projectionCode = spec.projectionCode;
    chart.record->m_scale = spec.scale;
    chart.record->m_name = CInstalledChartMaptech::DisplayName(spec.number, spec.title);
    return chart;
}

void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!f)
        throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

} // namespace helmora::test
