/*
 * Works out view scrolling from plain numbers and keeps no state between calls. ScrollFrame cuts
 * the requested distance with TowardsStart or TowardsEnd, which also move the origin, and only
 * then calls UncoveredStrip, since that reads the moved origin. The other functions bound a whole
 * render or place its origin. Products are formed in 64 bits before they are narrowed, and a zoom
 * below 1 counts as 1, so the divisions by it are defined.
 */
#include "charts/noaa/NOAAFrameView.h"

#include <algorithm>
#include <limits>

namespace noaa {

// Clamping comes before the cast, so an out-of-range value lands on the nearest limit and does not
// wrap.
std::int32_t Saturate32(std::int64_t v)
{
    return std::int32_t(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}

ScrollStrip UncoveredStrip(const FrameView& v, ScrollDirection d, const pf::Rect& rect, std::int32_t n)
{
    ScrollStrip s;
    // A zero or negative n would give a dest whose edges cross, so the default strip goes back
    // with draw false.
    if (n <= 0)
        return s;
    const std::int64_t z = v.zoom < 1 ? 1 : v.zoom;
    s.draw = true;
    s.x = v.origin.x;
    s.y = v.origin.y;
    switch (d) {
    case ScrollDirection::North:  // the image moves down; the top rows are new
        s.dy = n;
        s.dest = {0, 0, rect.right, n - 1};
        break;
    case ScrollDirection::South:  // the image moves up; the bottom rows are new
        s.dy = -n;
        // The strip starts n rows before the end of the image, each worth z image pixels: with 100
        // rows, n = 10, zoom 2 and origin 50 it starts at 90 x 2 + 50 = 230. This matches dest
        // only while imageHeight equals rect.bottom + 1.
        s.y = Saturate32((std::int64_t(v.imageHeight) - n) * z + v.origin.y);
        s.dest = {0, rect.bottom - n + 1, rect.right, rect.bottom};
        break;
    case ScrollDirection::West:  // the image moves right; the left columns are new
        s.dx = n;
        s.dest = {0, 0, n - 1, rect.bottom};
        break;
    case ScrollDirection::East:  // the image moves left; the right columns are new
        s.dx = -n;
        s.x = Saturate32((std::int64_t(v.imageWidth) - n) * z + v.origin.x);
        s.dest = {rect.right - n + 1, 0, rect.right, rect.bottom};
        break;
    }
    return s;
}

namespace {

// Towards the first row or column (north, west): at most `limit` view pixels, and no
// further than image pixel 0.
void TowardsStart(std::int32_t& origin, std::int64_t z, std::int32_t limit, std::int32_t& n)
{
    if (origin <= 0 || n <= 0) {
        n = 0;
        return;
    }
    n = std::min(n, limit);
    std::int64_t moved = std::int64_t(origin) - z * n;
    // Overshoot stops at pixel 0 and n keeps the whole view pixels: origin 25, zoom 4, n = 10
    // gives -15, so n becomes 25 / 4 = 6.
    if (moved < 0) {
        n = std::int32_t(origin / z);
        moved = 0;
    }
    origin = std::int32_t(moved);
}

// Towards the last row or column (south, east): the view's last pixel at most at raster
// pixel size - 2.
void TowardsEnd(std::int32_t& origin, std::int64_t z, std::int32_t imageSize, std::int32_t rasterSize,
                std::int32_t limit, std::int32_t& n)
{
    const std::int64_t span = std::int64_t(imageSize) * z;
    if (span + origin >= std::int64_t(rasterSize) - 1 || n <= 0) {
        n = 0;
        return;
    }
    n = std::min(n, limit);
    std::int64_t moved = std::int64_t(origin) + std::int64_t(n) * z;
    // Raster size 1000, 100 image rows at zoom 4, origin 590, n = 10: 630 + 400 passes 999, so the
    // origin stops at 599 and n becomes 9 / 4 = 2. The early return above keeps this difference
    // positive.
    if (moved + span > std::int64_t(rasterSize) - 1) {
        moved = std::int64_t(rasterSize) - span - 1;
        n = std::int32_t((moved - origin) / z);
    }
    origin = Saturate32(moved);
}

} // namespace

ScrollStrip ScrollFrame(FrameView& v, ScrollDirection d, const pf::Rect& rect, std::int32_t& n)
{
    const std::int64_t z = v.zoom < 1 ? 1 : v.zoom;
    switch (d) {
    case ScrollDirection::North:
        TowardsStart(v.origin.y, z, rect.bottom, n);
        break;
    case ScrollDirection::West:
        TowardsStart(v.origin.x, z, rect.right, n);
        break;
    case ScrollDirection::South:
        TowardsEnd(v.origin.y, z, v.imageHeight, v.rasterHeight, rect.bottom, n);
        break;
    case ScrollDirection::East:
        TowardsEnd(v.origin.x, z, v.imageWidth, v.rasterWidth, rect.right, n);
        break;
    }
    return UncoveredStrip(v, d, rect, n);
}

pf::Rect FrameImageRegion(const FrameView& v, const pf::Rect& rect)
{
    const std::int64_t z = v.zoom < 1 ? 1 : v.zoom;
    pf::Rect region = rect;
    if (std::int64_t(v.rasterHeight) - 1 < std::int64_t(v.imageHeight) * z + v.origin.y)
        region.bottom = Saturate32(std::int64_t(v.rasterHeight) + rect.top - v.origin.y - 2);
    if (std::int64_t(v.rasterWidth) - 1 < std::int64_t(v.origin.x) + std::int64_t(v.imageWidth) * z)
        region.right = Saturate32(std::int64_t(rect.left) + v.rasterWidth - v.origin.x - 2);
    return region;
}

pf::Point FrameLastPixel(const FrameView& v, std::int32_t x, std::int32_t y, const pf::Rect& dest)
{
    const std::int64_t z = v.zoom < 1 ? 1 : v.zoom;
    std::int64_t lastColumn = z * (std::int64_t(dest.right) - dest.left + 1) + x - 1;
    std::int64_t lastRow = z * (std::int64_t(dest.bottom) - dest.top + 1) + y - 1;
    // From x = 100 at zoom 2, 50 destination columns end at 2 x 50 + 100 - 1 = 199; a raster 180
    // wide cuts that to 178.
    if (lastColumn >= std::int64_t(v.rasterWidth) - 1)
        lastColumn = std::int64_t(v.rasterWidth) - 2;
    if (lastRow >= std::int64_t(v.rasterHeight) - 1)
        lastRow = std::int64_t(v.rasterHeight) - 2;
    return {Saturate32(lastColumn), Saturate32(lastRow)};
}

pf::Point ClampFrameOrigin(const FrameView& v, pf::Point origin, const pf::Rect& rect)
{
    const std::int64_t z = v.zoom < 1 ? 1 : v.zoom;
    std::int64_t x = origin.x, y = origin.y;
    if (std::int64_t(v.rasterWidth) - 1 < (std::int64_t(rect.right) - rect.left) * z + x)
        x = std::int64_t(v.rasterWidth) + z * (std::int64_t(rect.left) - rect.right) - 1;
    if (std::int64_t(v.rasterHeight) - 1 < z * (std::int64_t(rect.bottom) - rect.top) + y)
        y = std::int64_t(v.rasterHeight) - z * (std::int64_t(rect.bottom) - rect.top) - 1;
    // Zero is applied last, because a view larger than the raster gets a negative origin from the
    // steps above.
    return {Saturate32(std::max<std::int64_t>(x, 0)), Saturate32(std::max<std::int64_t>(y, 0))};
}

} // namespace noaa
