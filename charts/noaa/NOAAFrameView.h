#pragma once
// The arithmetic of a NOAA raster chart's view: where a scroll moves the origin, how far
// it may go, and which strip of the view it uncovers. The frame-mode rules (the origin
// stays on the raster, whose last row and column are never shown: the row decoder reads a
// row up to the start of the next one) serve the Mercator frame chart and the polyconic
// chart; the strips serve the grid chart too. Pure arithmetic on the view's numbers: the
// charts move their image and decode the strip.
//
// Rectangles here are view rectangles whose right and bottom edges are INCLUSIVE (the
// chart code takes the view's client rectangle that way: an image has right - left + 1
// columns). The view's rectangle has its top-left at (0, 0).
#include <cstdint>

#include "platform/core/Types.h"

namespace noaa {

enum class ScrollDirection { North, East, South, West };

// The numbers a frame-mode scroll works on.
struct FrameView {
    std::int32_t rasterWidth = 0;
    std::int32_t rasterHeight = 0;
    std::int32_t imageWidth = 0;   // columns of the view image
    std::int32_t imageHeight = 0;  // rows of the view image
    std::int32_t zoom = 1;         // view pixel = zoom x zoom image pixels
    pf::Point origin;              // image pixel (zoom 1) shown at view pixel (0, 0)
};

// What a scroll asks of the chart once the origin has moved: move the image content by
// (dx, dy) view pixels (positive: right, down), then, when `draw`, render `dest` (view
// pixels, inclusive) from image pixel (x, y).
struct ScrollStrip {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    bool draw = false;
    std::int32_t x = 0;
    std::int32_t y = 0;
    pf::Rect dest;
};

// The strip that a scroll of n view pixels uncovers, with the origin already moved (a
// strip's image pixel lies on the origin's sampling grid: view pixel k shows image pixel
// origin + k x zoom). Nothing to draw when n <= 0.
ScrollStrip UncoveredStrip(const FrameView& v, ScrollDirection d, const pf::Rect& rect, std::int32_t n);

// A frame-mode scroll: reduces n to what the raster allows (0 at its edge; north and west
// at most rect.bottom and rect.right, as far as the first row and column; south and east
// as far as the view's last row and column reach raster row height - 2 and column
// width - 2), moves v.origin, and gives the strip. At an edge reached with zoom > 1 the
// origin may move by other than n x zoom (the returned n is the whole view pixels it
// moved): the shifted content then stands less than one view pixel off a fresh render.
ScrollStrip ScrollFrame(FrameView& v, ScrollDirection d, const pf::Rect& rect, std::int32_t& n);

// The part of a new frame-mode image that the raster covers: rect, with its bottom and
// right pulled in when the raster ends inside the view (in image pixels from the origin,
// not divided by the zoom: the decoder stops at the raster's end anyway).
pf::Rect FrameImageRegion(const FrameView& v, const pf::Rect& rect);

// The last raster column and row that a frame-mode render of `dest` from image pixel
// (x, y) decodes: the ones the destination reaches, at most width - 2 and height - 2.
pf::Point FrameLastPixel(const FrameView& v, std::int32_t x, std::int32_t y, const pf::Rect& dest);

// The origin of a centred frame-mode view pulled back onto the raster: a view that would
// reach past raster column width - 1 (row height - 1) ends there, and negative values
// become 0.
pf::Point ClampFrameOrigin(const FrameView& v, pf::Point origin, const pf::Rect& rect);

// int64 to int32, saturating.
std::int32_t Saturate32(std::int64_t v);

} // namespace noaa
