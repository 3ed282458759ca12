/*
 * Takes one PCX tile from raw bytes to palette indices in separate steps that the caller strings
 * together. The header is parsed without being judged, the fault checks compare it with the
 * expected shape, and then PcxLineReader unpacks each row and ExpandPlanes merges its four planes.
 * The checks belong before the decoding, because the decoding steps take their sizes and pointers
 * from the caller and do not test them. Faults are returned as text or message structs; nothing
 * here shows a box.
 */
#include "charts/maptech/PcxTile.h"

#include <algorithm>
#include <cstring>

#include "charts/maptech/MaptechHeader.h"
#include "platform/core/Text.h"

namespace maptech {

namespace {

// Low byte first: the bytes 0x7F 0x02 give 0x027F, which is 639. The caller must make sure that at
// + 1 lies inside the span.
std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at)
{
    return std::uint16_t(b[at] | (b[at + 1] << 8));
}

// Entry b holds the eight bits of b spread over eight bytes, the most significant bit
// in the first byte in memory order (whatever the machine's byte order, since it is
// built byte by byte and only ever shifted by up to three bits inside each byte).
struct SpreadTable {
    std::array<std::uint64_t, 256> entry{};
    SpreadTable()
    {
        for (int b = 0; b < 256; ++b) {
            // For b = 0xA0 the bytes become 1, 0, 1, 0, 0, 0, 0, 0.
            std::uint8_t bytes[8];
            for (int k = 0; k < 8; ++k)
                bytes[k] = std::uint8_t((b >> (7 - k)) & 1);
            std::memcpy(&entry[std::size_t(b)], bytes, 8);
        }
    }
};

const SpreadTable& Spread()
{
    // Built at the first call and shared from then on; C++ runs the initialisation of a local
    // static once, even when threads race for it.
    static const SpreadTable table;
    return table;
}

} // namespace

std::optional<PcxHeader> ReadPcxHeader(std::span<const std::uint8_t> bytes)
{
    // This one test covers all the fixed offsets below, the highest being byte 67. The field
    // values are not checked, so a header returned here may still describe an impossible image.
    if (bytes.size() < kPcxHeaderSize)
        return std::nullopt;
    PcxHeader h;
    std::memcpy(h.raw.data(), bytes.data(), kPcxHeaderSize);
    h.bitsPerPixel = bytes[3];
    h.xMin = U16(bytes, 4);
    h.yMin = U16(bytes, 6);
    h.xMax = U16(bytes, 8);
    h.yMax = U16(bytes, 10);
    for (int i = 0; i < kPcxPaletteSize; ++i)
        h.palette[std::size_t(i)] = {bytes[16 + 3 * std::size_t(i)], bytes[17 + 3 * std::size_t(i)],
                                     bytes[18 + 3 * std::size_t(i)]};
    h.planes = bytes[65];
    h.bytesPerLine = U16(bytes, 66);
    return h;
}

// Returns the first fault found, so a tile with several faults reports one of them.
std::optional<std::string> TileFault(const PcxHeader& h, std::int32_t width, std::int32_t height)
{
    if (h.bitsPerPixel != 1)
        return pf::Format("%d bits per pixel in each plane; a chart tile has 1", int(h.bitsPerPixel));
    if (h.planes != 4)
        return pf::Format("%d bit planes; a chart tile has 4", int(h.planes));
    if (h.Width() != width || h.Height() != height)
        return pf::Format("%d x %d pixels; the chart's tiles have %d x %d", int(h.Width()), int(h.Height()),
                          int(width), int(height));
    // Rounded up to whole bytes: 633 to 640 pixels need 80 bytes, 641 need 81.
    const std::int32_t needed = (width + 7) / 8;
    // With shorter plane lines ExpandPlanes would run from one plane into the next, and past the
    // end of the line in plane 3.
    if (h.bytesPerLine < needed)
        return pf::Format("%d bytes per plane line; %d pixels need %d", int(h.bytesPerLine), int(width),
                          int(needed));
    if (h.bytesPerLine > kMaxBytesPerLine)
        return pf::Format("%d bytes per plane line; a chart tile has at most %d", int(h.bytesPerLine),
                          int(kMaxBytesPerLine));
    return std::nullopt;
}

std::optional<std::string> FirstTileFault(const PcxHeader& h, std::int32_t headerTileWidth,
                                          std::int32_t headerTileHeight)
{
    if (h.Width() < 1 || h.Height() < 1 || h.Width() > kMaxTileWidth || h.Height() > kMaxTileHeight)
        return pf::Format("%d x %d pixels; a chart tile has 1 x 1 to %d x %d", int(h.Width()), int(h.Height()),
                          int(kMaxTileWidth), int(kMaxTileHeight));
    // Given its own size, the tile cannot fail the size test in there; what remains is the depth,
    // the planes and the bytes per plane line.
    if (std::optional<std::string> fault = TileFault(h, h.Width(), h.Height()))
        return fault;
    // The chart's image size comes from the header's tile size, the decoding from the
    // tile's own: they must agree or rows and columns would be lost or invented.
    if (h.Width() != headerTileWidth || h.Height() != headerTileHeight)
        return pf::Format("%d x %d pixels; the chart header gives %d x %d", int(h.Width()), int(h.Height()),
                          int(headerTileWidth), int(headerTileHeight));
    return std::nullopt;
}

MaptechMessage TooManyColorsMessage()
{
    return {"Maptech File Format Error",
            pf::Format("Error in Maptech file. Too many colors. Will only use the first %d", kPcxPaletteSize)};
}

MaptechMessage PaletteReadErrorMessage(std::string_view path)
{
    return {"Error Reading File", "An error ocurred while attempting to read " + std::string(path) + "."};
}

ChartPaletteResult ChartPalette(const PcxHeader& first, std::int32_t colorCount, std::string_view path)
{
    ChartPaletteResult result;
    // Counts of 20 and -1 both give the warning and 16 entries. As the count is then 16, the zero
    // test below cannot also fire: a result has a warning or an error, not both.
    if (colorCount > kPcxPaletteSize || colorCount < 0) {
        result.warning = TooManyColorsMessage();
        colorCount = kPcxPaletteSize;
    }
    if (colorCount == 0) {
        result.error = PaletteReadErrorMessage(path);
        return result;
    }
    result.entries.assign(first.palette.begin(), first.palette.begin() + colorCount);
    return result;
}

// Each pass uses up a pending run before it takes new bytes from the data. A line is thus filled
// from whatever mix of runs and single bytes yields `size` bytes.
bool PcxLineReader::ReadLine(std::uint8_t* out, std::size_t size)
{
    std::size_t filled = 0;
    while (filled < size) {
        if (m_runLeft > 0) {
            // A run of 10 with 4 bytes left in the line writes 4 and leaves 6 for the next call.
            const std::size_t take = std::min(m_runLeft, size - filled);
            std::memset(out + filled, m_runValue, take);
            filled += take;
            m_runLeft -= take;
            continue;
        }
        // Tested only once the pending run is used up, so data that end in a long run still
        // deliver all of it.
        if (m_next == m_end) {
            std::memset(out + filled, 0, size - filled);
            return false;
        }
        const std::uint8_t b = *m_next++;
        if (b < 0xC0) {
            out[filled++] = b;
            continue;
        }
        // A count without its value byte is treated like the end of the data.
        if (m_next == m_end) {
            std::memset(out + filled, 0, size - filled);
            return false;
        }
        m_runValue = *m_next++;
        // 0xC5 0x0F gives five bytes of 0x0F. A count of 0 (0xC0) uses up two bytes and yields
        // none; the loop just goes on.
        m_runLeft = b & 0x3Fu;
    }
    return true;
}

// Coded lines have no fixed length, so skipping walks the same codes as ReadLine. The two must
// interpret them alike, or the lines read after a skip would be out of step.
bool PcxLineReader::SkipLine(std::size_t size)
{
    std::size_t passed = 0;
    while (passed < size) {
        if (m_runLeft > 0) {
            const std::size_t take = std::min(m_runLeft, size - passed);
            passed += take;
            m_runLeft -= take;
            continue;
        }
        if (m_next == m_end)
            return false;
        const std::uint8_t b = *m_next++;
        if (b < 0xC0) {
            ++passed;
            continue;
        }
        if (m_next == m_end)
            return false;
        // Kept although nothing is written here: the run may reach into the next line, which
        // ReadLine may have to fill with it.
        m_runValue = *m_next++;
        m_runLeft = b & 0x3Fu;
    }
    return true;
}

void ExpandPlanes(const std::uint8_t* line, std::size_t bytesPerLine, std::int32_t width, std::uint8_t* out)
{
    const auto& spread = Spread().entry;
    const std::uint8_t* p0 = line;
    const std::uint8_t* p1 = line + bytesPerLine;
    const std::uint8_t* p2 = line + 2 * bytesPerLine;
    const std::uint8_t* p3 = line + 3 * bytesPerLine;
    const std::size_t groups = (std::size_t(width) + 7) / 8;
    for (std::size_t i = 0; i < groups; ++i) {
        // Each byte of v becomes one pixel. With 0x80 in planes 0 and 2 and 0 in the others, the
        // first pixel is 1 + 4 = 5 and the other seven are 0.
        const std::uint64_t v = spread[p0[i]] | (spread[p1[i]] << 1) | (spread[p2[i]] << 2) | (spread[p3[i]] << 3);
        std::memcpy(out + 8 * i, &v, 8);
    }
}

} // namespace maptech
