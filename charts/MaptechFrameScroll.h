#pragma once
// The scroll limits of a framed Maptech chart (the Mercator frame chart and the
// polyconic chart): the view stays inside the image, and its far edge stops one pixel
// short of the image's last row or column. Plain arithmetic on image pixels.
#include <algorithm>
#include <cstdint>

namespace maptech {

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

} // namespace maptech
