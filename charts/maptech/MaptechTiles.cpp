/*
 * Works out which tiles and which of their pixels a view rectangle shows, and decodes those into
 * the view image. SetWholeImage or SetNeatline describes the drawn area by its corner tiles,
 * AreaOf turns that into inclusive image pixels, and ViewBoxOf and DecodeTiles take the result.
 * Both rely on SampledSpan, so they agree on which view pixels show the chart. Nothing is kept
 * here between calls; the buffers and the target belong to the caller.
 */
#include "charts/maptech/MaptechTiles.h"

#include <algorithm>
#include <cstring>

#include "platform/core/Text.h"
#include "platform/core/Types.h"

namespace maptech {

namespace {

// Rounds up for negative values too, given a positive b: 7 / 4 gives 2 and -3 / 4 gives 0.
std::int64_t CeilDiv(std::int64_t a, std::int64_t b)
{
    return -pf::FloorDiv(-a, b);
}

// The view positions (from `viewFirst`, the one that shows image position `origin`, in
// steps of z image pixels) whose image position lies in [lo, hi], cut to
// [viewMin, viewMax]. Empty when first > last.
struct Span {
    std::int64_t first = 0;
    std::int64_t last = -1;
    bool empty() const { return first > last; }
};
Span SampledSpan(std::int64_t viewFirst, std::int64_t origin, std::int64_t z, std::int64_t lo, std::int64_t hi,
                 std::int64_t viewMin, std::int64_t viewMax)
{
    // With viewFirst 0, origin 10 and z 4, the range 20 to 50 gives view positions 3 to 10, which
    // show 22 to 50. The division has to round down for negative values: a range ending at 9 gives
    // last = -1, where truncation would give 0 and let in pixel 10.
    Span s;
    s.first = std::max(viewMin, viewFirst + CeilDiv(lo - origin, z));
    s.last = std::min(viewMax, viewFirst + pf::FloorDiv(hi - origin, z));
    return s;
}

std::int32_t TileIndexOf(std::int64_t pixel, std::int32_t tileSize)
{
    // Tiles count from 1: with size 500, pixel 499 is in tile 1 and pixel 500 in tile 2.
    return std::int32_t(pf::FloorDiv(pixel, tileSize) + 1);
}

} // namespace

std::string TileSuffix(std::int32_t column, std::int32_t row)
{
    // Column 3, row 7 gives "C07". Two digits are a minimum, so a row from 100 up makes the suffix
    // longer.
    return pf::Format("%c%02d", char('A' + column - 1), int(row));
}

TileArea AreaOf(const TileCorners& c, std::int32_t tileWidth, std::int32_t tileHeight)
{
    // The SE corner is not read, so a change to it alone has no effect on the area.
    return {(c.nw.tileColumn - 1) * tileWidth + c.nw.x, (c.nw.tileRow - 1) * tileHeight + c.nw.y,
            (c.ne.tileColumn - 1) * tileWidth + c.ne.x, (c.sw.tileRow - 1) * tileHeight + c.sw.y};
}

void SetWholeImage(TileCorners& c, std::int32_t columns, std::int32_t rows, std::int32_t rasterWidth,
                   std::int32_t rasterHeight, const PcxHeader& first)
{
    const std::int32_t w = first.Width();
    const std::int32_t h = first.Height();
    // The tile's last column and row (Xmax and Ymax of a tile whose Xmin and Ymin are 0).
    const std::int32_t lastX = std::min(rasterWidth - (columns - 1) * w, w - 1);
    // Two full rows of 400 in a raster 800 high give 400 here, one past the tile's last row, and
    // the minimum brings it to 399.
    const std::int32_t lastY = std::min(rasterHeight - (rows - 1) * h, h - 1);
    c.nw.tileColumn = 1;
    c.nw.tileRow = 1;
    c.nw.x = 0;
    c.nw.y = 0;
    c.ne.tileColumn = columns;
    c.ne.tileRow = 1;
    c.ne.x = lastX;
    c.ne.y = 0;
    c.sw.tileColumn = 1;
    c.sw.tileRow = rows;
    c.sw.x = 0;
    c.sw.y = lastY;
    c.se.tileColumn = columns;
    c.se.tileRow = rows;
    c.se.x = lastX;
    c.se.y = lastY;
}

void SetNeatline(TileCorners& c, const CornerPixels& px, std::int32_t columns, std::int32_t rows,
                 const PcxHeader& first)
{
    const std::int32_t w = first.Width();
    const std::int32_t h = first.Height();
    auto tileOf = [](std::int32_t pixel, std::int32_t size, std::int32_t count) {
        // (pixel + size) / size truncates towards zero, like the position within below.
        const std::int64_t t = (std::int64_t(pixel) + size) / size;
        // Pixel 1234 with size 500 gives tile 3; pixel -700 gives 0, raised to 1. The count must
        // be at least 1, because std::clamp is undefined when its limits cross.
        return std::int32_t(std::clamp<std::int64_t>(t, 1, count));
    };
    const std::int32_t firstColumn = tileOf(px.nwX, w, columns);
    const std::int32_t firstRow = tileOf(px.nwY, h, rows);
    const std::int32_t lastColumn = tileOf(px.neX, w, columns);
    const std::int32_t lastRow = tileOf(px.swY, h, rows);
    auto within = [](std::int32_t pixel, std::int32_t tile, std::int32_t size) {
        // Pixel 1234 in tile 3 of size 500 is at 234. Pixel 1700 on a chart of 3 columns would be
        // at 700 and is held at 499.
        const std::int64_t v = std::int64_t(pixel) - std::int64_t(tile - 1) * size;
        return std::int32_t(std::clamp<std::int64_t>(v, 0, size - 1));
    };
    c.nw.tileColumn = firstColumn;
    c.nw.tileRow = firstRow;
    c.nw.x = within(px.nwX, firstColumn, w);
    c.nw.y = within(px.nwY, firstRow, h);
    c.ne.tileColumn = lastColumn;
    c.ne.tileRow = firstRow;
    c.ne.x = within(px.neX, lastColumn, w);
    // Four pixel values define an upright rectangle, so the remaining coordinates are copied from
    // neighbouring corners and the four corners always line up.
    c.ne.y = c.nw.y;
    c.sw.tileColumn = firstColumn;
    c.sw.tileRow = lastRow;
    c.sw.x = c.nw.x;
    c.sw.y = within(px.swY, lastRow, h);
    c.se.tileColumn = lastColumn;
    c.se.tileRow = lastRow;
    c.se.x = c.ne.x;
    c.se.y = c.sw.y;
}

std::optional<InclusiveRect> ViewBoxOf(const TileArea& area, std::int32_t x0, std::int32_t y0, std::int32_t zoom,
                                       const InclusiveRect& rect)
{
    const std::int64_t z = std::max<std::int32_t>(zoom, 1);
    // The limits are the rectangle's own edges, without the cut to the target image that
    // DecodeTiles makes.
    const Span cols = SampledSpan(rect.left, x0, z, area.left, area.right, rect.left, rect.right);
    const Span rows = SampledSpan(rect.top, y0, z, area.top, area.bottom, rect.top, rect.bottom);
    if (cols.empty() || rows.empty())
        return std::nullopt;
    // The narrowing loses nothing: a span that is not empty lies between the rectangle's 32-bit
    // edges.
    return InclusiveRect{std::int32_t(cols.first), std::int32_t(rows.first), std::int32_t(cols.last),
                         std::int32_t(rows.last)};
}

namespace {

// Sets the target's pixels of columns [left, right] and rows [top, bottom] (inclusive) to 0.
void Clear(const ImageTarget& target, std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom)
{
    // Cutting to the target here lets callers pass bands that reach outside it or are empty.
    left = std::max<std::int64_t>(left, 0);
    top = std::max<std::int64_t>(top, 0);
    right = std::min<std::int64_t>(right, target.width - 1);
    bottom = std::min<std::int64_t>(bottom, target.height - 1);
    // An inverted width would turn into a huge unsigned size in memset. Inverted rows need no
    // check, as the loop then does not run.
    if (left > right)
        return;
    for (std::int64_t y = top; y <= bottom; ++y)
        std::memset(target.pixels + std::size_t(y) * std::size_t(target.stride) + std::size_t(left), 0,
                    std::size_t(right - left + 1));
}

} // namespace

TileDecodeResult DecodeTiles(std::int32_t x0, std::int32_t y0, const InclusiveRect& rect, std::int32_t zoom,
                             const TileArea& area, const PcxHeader& first, const TileLoader& load,
                             const ImageTarget& target, TileScratch& scratch, ClearUnwritten clear)
{
    TileDecodeResult result;
    const std::int64_t z = std::max<std::int32_t>(zoom, 1);
    const std::int32_t w = first.Width();
    const std::int32_t h = first.Height();
    if (target.pixels == nullptr)
        return result;

    // The grid stays anchored at rect.left even when that lies outside the target: with rect.left
    // -10, x0 100 and z 2, view column 0 shows image column 120.
    const Span cols = SampledSpan(rect.left, x0, z, area.left, area.right, std::max(rect.left, 0),
                                  std::min(rect.right, target.width - 1));
    const Span rows = SampledSpan(rect.top, y0, z, area.top, area.bottom, std::max(rect.top, 0),
                                  std::min(rect.bottom, target.height - 1));
    // The tile size is tested here because the tile indices below divide by it.
    const bool noBox = w < 1 || h < 1 || cols.empty() || rows.empty();
    if (clear == ClearUnwritten::All) {
        // Around the pixels the tiles write (all of `rect` when they write none).
        if (noBox) {
            Clear(target, rect.left, rect.top, rect.right, rect.bottom);
        } else {
            // Full-width bands above and below the box, then the pieces left and right of it
            // between those bands, cover the rest of the rectangle without overlap.
            Clear(target, rect.left, rect.top, rect.right, rows.first - 1);
            Clear(target, rect.left, rows.last + 1, rect.right, rect.bottom);
            Clear(target, rect.left, rows.first, cols.first - 1, rows.last);
            Clear(target, cols.last + 1, rows.first, rect.right, rows.last);
        }
    }
    if (noBox)
        return result;

    auto imageX = [&](std::int64_t u) { return x0 + (u - rect.left) * z; };
    auto imageY = [&](std::int64_t v) { return y0 + (v - rect.top) * z; };
    const std::int32_t firstTileColumn = TileIndexOf(imageX(cols.first), w);
    const std::int32_t lastTileColumn = TileIndexOf(imageX(cols.last), w);
    const std::int32_t firstTileRow = TileIndexOf(imageY(rows.first), h);
    const std::int32_t lastTileRow = TileIndexOf(imageY(rows.last), h);
    // Rounded up to whole groups of eight pixels: a width of 500 gets 504 entries.
    scratch.indices.resize((std::size_t(w) + 7) / 8 * 8);

    for (std::int32_t tileRow = firstTileRow; tileRow <= lastTileRow; ++tileRow) {
        const std::int64_t tileTop = std::int64_t(tileRow - 1) * h;
        const Span lines = SampledSpan(rect.top, y0, z, tileTop, tileTop + h - 1, rows.first, rows.last);
        // A zoom step can jump over a whole tile: with h 5, z 8 and y0 0 the samples are rows 0, 8
        // and 16, so tile row 3 (rows 10 to 14) is never loaded.
        if (lines.empty())
            continue;
        const std::int64_t lastLine = imageY(lines.last) - tileTop;
        for (std::int32_t tileColumn = firstTileColumn; tileColumn <= lastTileColumn; ++tileColumn) {
            const std::int64_t tileLeft = std::int64_t(tileColumn - 1) * w;
            const Span span = SampledSpan(rect.left, x0, z, tileLeft, tileLeft + w - 1, cols.first, cols.last);
            if (span.empty())
                continue;
            // Set before loading, so that each failure return below names the tile concerned.
            result.column = tileColumn;
            result.row = tileRow;
            // What a failure from here on leaves unwritten: this tile from output row `from`
            // down, the tiles right of it in this tile row, and the tile rows below.
            auto clearRest = [&](std::int64_t from) {
                // All has to clear here as well, since its earlier pass covered only the pixels
                // around the box. Tiles to the left are already complete and are left alone.
                if (clear == ClearUnwritten::None)
                    return;
                Clear(target, span.first, from, span.last, lines.last);
                Clear(target, span.last + 1, lines.first, cols.last, lines.last);
                Clear(target, cols.first, lines.last + 1, cols.last, rows.last);
            };
            std::optional<std::span<const std::uint8_t>> bytes = load(tileColumn, tileRow);
            if (!bytes) {
                result.status = TileDecodeResult::Status::LoadFailed;
                clearRest(lines.first);
                return result;
            }
            std::optional<PcxHeader> header = ReadPcxHeader(*bytes);
            std::optional<std::string> fault =
                header ? TileFault(*header, w, h) : std::optional<std::string>("no PCX header");
            if (fault) {
                result.status = TileDecodeResult::Status::BadTile;
                result.fault = *fault;
                clearRest(lines.first);
                return result;
            }
            const std::size_t lineBytes = header->LineBytes();
            scratch.line.resize(lineBytes);
            PcxLineReader reader(bytes->subspan(kPcxHeaderSize));
            // The first sample seldom falls on the tile's edge: with x0 10, z 4 and tiles 500
            // wide, tile 2 starts at view column 123, which shows image column 502, so firstX is
            // 2.
            const std::int64_t firstX = imageX(span.first) - tileLeft;
            const std::int64_t count = span.last - span.first + 1;
            std::int64_t v = lines.first;
            // The lines are run-length coded with no index, so each line above a wanted one must
            // be read past. Decoding stops after the last line needed.
            for (std::int64_t line = 0; line <= lastLine; ++line) {
                const bool shown = imageY(v) - tileTop == line;
                const bool complete = shown ? reader.ReadLine(scratch.line.data(), lineBytes)
                                            : reader.SkipLine(lineBytes);
                if (!complete) {
                    result.status = TileDecodeResult::Status::BadTile;
                    result.fault = pf::Format("the image data end in line %lld of %d", static_cast<long long>(line + 1),
                                              int(h));
                    // Rows above v are already drawn from this tile and are kept.
                    clearRest(v);
                    return result;
                }
                if (!shown)
                    continue;
                ExpandPlanes(scratch.line.data(), header->bytesPerLine, w, scratch.indices.data());
                std::uint8_t* out = target.pixels + std::size_t(v) * std::size_t(target.stride) + std::size_t(span.first);
                const std::uint8_t* in = scratch.indices.data() + firstX;
                if (z == 1) {
                    std::memcpy(out, in, std::size_t(count));
                } else {
                    // The index stays inside the line, because the span was cut to samples lying
                    // within this tile.
                    for (std::int64_t k = 0; k < count; ++k)
                        out[k] = in[k * z];
                }
                ++v;
            }
        }
    }
    // Column and row 0 mean that no tile is concerned, since real ones count from 1.
    result.column = 0;
    result.row = 0;
    return result;
}

} // namespace maptech
