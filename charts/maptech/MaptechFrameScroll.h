#pragma once
// The scrolls of a framed Maptech chart (the Mercator frame chart and the polyconic
// chart): the view stays inside the image, and its far edge stops one pixel short of the
// image's last row or column. Plain arithmetic on image pixels.
#include <algorithm>
#include <cstdint>

#include "platform/core/Types.h"

namespace maptech {

inline std::int32_t ClampToInt32(std::int64_t v)
{
    return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

struct FrameStep {
    std::int32_t n = 0;       // view pixels actually moved (0: nothing moves)
    std::int32_t origin = 0;  // the new origin pixel (x or y)
};

// Towards row or column 0 (north, west): n view pixels, at most `cap`, the origin
// stopping at 0; there n becomes what is left, origin / zoom.
inline FrameStep StepBack(std::int32_t origin, std::int32_t n, std::int32_t cap, std::int32_t zoom)
{
    if (origin <= 0 || n <= 0)
        return {0, origin};
    n = std::min(n, cap);
    std::int64_t next = std::int64_t(origin) - std::int64_t(zoom) * n;
    if (next < 0) {
        n = origin / zoom;
        next = 0;
    }
    return {n, std::int32_t(next)};
}

// Away from 0 (south, east): n view pixels (already capped by the caller), the view's far
// edge at most at image pixel raster - 2; there n becomes (new - old origin) / zoom.
// Nothing when the view already reaches that far.
inline FrameStep StepForward(std::int32_t origin, std::int32_t n, std::int32_t viewPixels, std::int32_t raster,
                             std::int32_t zoom)
{
    const std::int64_t span = std::int64_t(viewPixels) * zoom;
    if (span + origin >= raster - 1 || n <= 0)
        return {0, origin};
    std::int64_t next = origin + std::int64_t(n) * zoom;
    if (raster - 1 < next + span) {
        next = raster - span - 1;
        n = std::int32_t((next - origin) / zoom);
    }
    return {n, std::int32_t(next)};
}

enum class FrameDirection { North, South, West, East };

// One scroll of a framed view: how far it moves, the new origin pixel, how the image's
// content moves and the strip left uncovered, to render from image pixel (x0, y0).
struct FrameScroll {
    bool moves = false;        // false: nothing changes (n is 0)
    std::int32_t n = 0;        // view pixels moved
    pf::Point originPixel;     // the new origin pixel
    std::int32_t dx = 0;       // the image content moves by (dx, dy) view pixels
    std::int32_t dy = 0;
    std::int32_t x0 = 0;       // the image pixel shown at the strip's top-left
    std::int32_t y0 = 0;
    pf::Rect strip;            // view pixels, right and bottom included
};

// Scrolls a view of `imageWidth` x `imageHeight` view pixels (the view rectangle `rect`,
// right and bottom included) over a raster of `rasterWidth` x `rasterHeight` pixels by
// `n` view pixels at zoom `zoom`, the view staying inside the raster.
inline FrameScroll PlanFrameScroll(FrameDirection direction, pf::Point origin, std::int32_t n, const pf::Rect& rect,
                                   std::int32_t imageWidth, std::int32_t imageHeight, std::int32_t rasterWidth,
                                   std::int32_t rasterHeight, std::int32_t zoom)
{
    FrameScroll s;
    s.originPixel = origin;
    FrameStep step;
    switch (direction) {
    case FrameDirection::North:
        step = StepBack(origin.y, n, rect.bottom, zoom);
        s.originPixel.y = step.origin;
        break;
    case FrameDirection::South:
        if (n > rect.bottom)
            n = rect.bottom - 1;
        step = StepForward(origin.y, n, imageHeight, rasterHeight, zoom);
        s.originPixel.y = step.origin;
        break;
    case FrameDirection::West:
        step = StepBack(origin.x, n, imageWidth, zoom);
        s.originPixel.x = step.origin;
        break;
    case FrameDirection::East:
        step = StepForward(origin.x, std::min(n, imageWidth), imageWidth, rasterWidth, zoom);
        s.originPixel.x = step.origin;
        break;
    }
    s.n = step.n;
    s.moves = s.originPixel != origin;
    if (!s.moves)
        return s;
    const pf::Point o = s.originPixel;
    s.x0 = o.x;
    s.y0 = o.y;
    switch (direction) {
    case FrameDirection::North:
        s.dy = s.n;
        s.strip = {0, 0, rect.right, s.n - 1};
        break;
    case FrameDirection::South:
        s.dy = -s.n;
        s.y0 = ClampToInt32(std::int64_t(imageHeight - s.n) * zoom + o.y);
        s.strip = {0, rect.bottom - s.n + 1, rect.right, rect.bottom};
        break;
    case FrameDirection::West:
        s.dx = s.n;
        s.strip = {0, 0, s.n - 1, imageHeight - 1};
        break;
    case FrameDirection::East:
        s.dx = -s.n;
        s.x0 = ClampToInt32(std::int64_t(imageWidth - s.n) * zoom + o.x);
        s.strip = {imageWidth - s.n, 0, imageWidth - 1, imageHeight - 1};
        break;
    }
    return s;
}

} // namespace maptech
