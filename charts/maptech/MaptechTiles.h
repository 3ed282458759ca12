#pragma once
// The tiles of a Maptech chart as one image: which tile holds an image pixel, which tiles
// a view rectangle needs inside the neatline, and their decoding into the view image.
// Plain code: the tiles' bytes come from a loader the chart supplies.
//
// The image is a grid of tiles of W x H pixels (the size of tile A01), tile column c
// (from 1, letter 'A' + c - 1) and tile row r (from 1) holding image columns (c - 1) W to
// c W - 1 and rows (r - 1) H to r H - 1.
//
// Reduced views sample the image on one grid anchored at the view's origin: view pixel
// (u, v) of a rectangle whose top-left shows image pixel (x0, y0) shows image pixel
// (x0 + (u - left) z, y0 + (v - top) z), whichever tile that falls in. The reduced
// image is then a decimation of the whole chart, independent of the tile layout, and
// agrees exactly with the chart's pixel conversions. (Restarting the sampling at every
// tile edge instead would shift the image by up to one zoom step at each tile edge.)
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "charts/maptech/PcxTile.h"
#include "model/core/LatLon.h"

namespace maptech {

// "A01" for column 1 and row 1: the column letter and the row as two digits.
std::string TileSuffix(std::int32_t column, std::int32_t row);

// One corner of the drawn area: its position and, for the same corner of the neatline
// (or of the whole image), the tile column and row (from 1) and the pixel within it.
struct TileCorner {
    LatLon position;
    std::int32_t tileColumn = 0;
    std::int32_t tileRow = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const TileCorner&, const TileCorner&) = default;
};

// NW, NE, SW, SE.
struct TileCorners {
    TileCorner nw, ne, sw, se;
};

// The drawn area in image pixels, inclusive, from the NW record's column, row and offsets,
// the NE record's column and x and the SW record's row and y.
struct TileArea {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = -1;
    std::int32_t bottom = -1;
};
TileArea AreaOf(const TileCorners& c, std::int32_t tileWidth, std::int32_t tileHeight);

// The whole image: NW in tile (1, 1) at (0, 0); NE in the last column at
// x = min(rasterWidth - (columns - 1) W, Xmax); SW in the last row at
// y = min(rasterHeight - (rows - 1) H, Ymax); SE at that x and y. Positions are kept.
void SetWholeImage(TileCorners& c, std::int32_t columns, std::int32_t rows, std::int32_t rasterWidth,
                   std::int32_t rasterHeight, const PcxHeader& first);

// The neatline from its corners' image pixels: a corner at pixel (px, py) lies in tile
// column (px + W) / W and row (py + H) / H (W = Xmax + 1, H = Ymax + 1), at least 1 and at
// most the chart's columns and rows, at px - (column - 1) W within it, kept inside
// 0 to Xmax (and likewise for rows): a neatline that reaches past the image is drawn up
// to the image's edge. The NE corner gives the last column, the SW corner the last row.
struct CornerPixels {
    std::int32_t nwX = 0, nwY = 0, neX = 0, swY = 0;
};
void SetNeatline(TileCorners& c, const CornerPixels& px, std::int32_t columns, std::int32_t rows,
                 const PcxHeader& first);

// Where decoded pixels go: the view image, `height` rows of `width` pixels, row i at
// pixels + i * stride.
struct ImageTarget {
    std::uint8_t* pixels = nullptr;
    std::int32_t stride = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// A rectangle of view pixels whose right and bottom edges are included.
struct InclusiveRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// The view pixels of `rect` that show a pixel of `area` at zoom z, (x0, y0) being the image
// pixel at the rectangle's top-left; nothing when none does.
std::optional<InclusiveRect> ViewBoxOf(const TileArea& area, std::int32_t x0, std::int32_t y0, std::int32_t zoom,
                                       const InclusiveRect& rect);

// Gives the whole file of the tile at a column and row, or nothing when it cannot be
// read (the loader has told the user; the rendering stops). The bytes must stay valid
// until the next call.
using TileLoader = std::function<std::optional<std::span<const std::uint8_t>>(std::int32_t column, std::int32_t row)>;

struct TileDecodeResult {
    enum class Status {
        Ok,
        LoadFailed,  // the loader gave nothing
        BadTile,     // the tile cannot be drawn; `fault` says why
    };
    Status status = Status::Ok;
    std::int32_t column = 0;  // the tile concerned
    std::int32_t row = 0;
    std::string fault;
    bool ok() const { return status == Status::Ok; }
};

// Buffers kept by the chart between calls.
struct TileScratch {
    std::vector<std::uint8_t> line;     // one decoded line, four planes
    std::vector<std::uint8_t> indices;  // one line's palette indices
};

// What DecodeTiles writes besides the tiles' pixels: nothing (the pixels it does not reach
// keep what they had), 0 where a failure left pixels of the area unwritten, or also 0 on
// the pixels of `rect` (inside the target) outside the area: an image made without
// clearing then has every pixel written.
enum class ClearUnwritten { None, AfterFailure, All };

// Renders into `rect` of the target the part of the chart inside `area`, at zoom z,
// (x0, y0) being the image pixel shown at (rect.left, rect.top). Only the tiles holding
// sampled pixels inside the area are loaded, each once, left to right in each tile row
// from the top; pixels of `rect` outside the area, or outside the target, keep what they
// had unless `clear` says otherwise. Every tile must fit `first` (TileFault); lines a
// tile lacks are an error.
TileDecodeResult DecodeTiles(std::int32_t x0, std::int32_t y0, const InclusiveRect& rect, std::int32_t zoom,
                             const TileArea& area, const PcxHeader& first, const TileLoader& load,
                             const ImageTarget& target, TileScratch& scratch,
                             ClearUnwritten clear = ClearUnwritten::None);

} // namespace maptech
