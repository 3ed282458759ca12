#pragma once
// Scrolling equals re-rendering: after any scroll of any chart class, the view image must
// be what a fresh rendering at the new origin gives, pixel for pixel. The one allowed
// difference is the seam of a framed chart at its edge at zoom above 1, where the origin
// stops short of a whole number of view pixels and the shifted part lies less than one
// view pixel off: there only the newly rendered strip is compared.
//
//   CMaptechMercatorRasterFrameChart chart; chart.Open(&record); chart.CreateImage(rect);
//   helmora::test::ExpectScrollMatchesRender(chart, rect, ScrollDirection::East, 7);
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "charts/ChartBase.h"

namespace helmora::test {

enum class ScrollDirection { North, East, South, West };

inline const char* Name(ScrollDirection d)
{
    switch (d) {
    case ScrollDirection::North: return "north";
    case ScrollDirection::East: return "east";
    case ScrollDirection::South: return "south";
    case ScrollDirection::West: return "west";
    }
    return "?";
}

// The image's pixels, row by row, without the stride's padding.
inline std::vector<std::uint8_t> ImagePixels(const CChartBase& chart)
{
    const ChartImage& image = chart.Image();
    std::vector<std::uint8_t> out;
    out.reserve(std::size_t(image.Columns()) * std::size_t(image.Rows()));
    for (std::int32_t y = 0; y < image.Rows(); ++y)
        out.insert(out.end(), image.Row(y), image.Row(y) + image.Columns());
    return out;
}

struct ScrollOutcome {
    bool ok = false;         // what the scroll returned
    std::int32_t n = 0;      // the view pixels it moved
    pf::Point before;        // origin pixel before
    pf::Point after;         // and after
    bool seam = false;       // the origin moved by other than n x zoom
    int differing = 0;       // pixels that differ from the fresh rendering (in the compared part)
};

// Scrolls `chart` (whose image was made for `rect`) by n view pixels, then renders the
// same view afresh (RebuildImage) and compares. Failures name the direction and n.
inline ScrollOutcome ExpectScrollMatchesRender(CChartBase& chart, const pf::Rect& rect, ScrollDirection direction,
                                               std::int32_t n)
{
    SCOPED_TRACE(std::string("scroll ") + Name(direction) + " by " + std::to_string(n));
    ScrollOutcome out;
    out.before = chart.OriginPixel();
    out.n = n;
    switch (direction) {
    case ScrollDirection::North: out.ok = chart.ScrollNorth(rect, out.n); break;
    case ScrollDirection::East: out.ok = chart.ScrollEast(rect, out.n); break;
    case ScrollDirection::South: out.ok = chart.ScrollSouth(rect, out.n); break;
    case ScrollDirection::West: out.ok = chart.ScrollWest(rect, out.n); break;
    }
    EXPECT_TRUE(out.ok);
    out.after = chart.OriginPixel();
    const std::int32_t z = chart.Zoom() < 1 ? 1 : chart.Zoom();
    const bool vertical = direction == ScrollDirection::North || direction == ScrollDirection::South;
    const std::int64_t moved = vertical ? std::int64_t(out.after.y) - out.before.y
                                        : std::int64_t(out.after.x) - out.before.x;
    const std::int64_t sign = direction == ScrollDirection::North || direction == ScrollDirection::West ? -1 : 1;
    out.seam = moved != sign * std::int64_t(out.n) * z;

    const std::vector<std::uint8_t> scrolled = ImagePixels(chart);
    EXPECT_TRUE(chart.RebuildImage(rect));
    const std::vector<std::uint8_t> fresh = ImagePixels(chart);
    EXPECT_EQ(scrolled.size(), fresh.size());
    if (scrolled.size() != fresh.size())
        return out;
    const std::int32_t width = chart.Image().Columns();
    const std::int32_t height = chart.Image().Rows();
    auto inStrip = [&](std::int32_t x, std::int32_t y) {
        switch (direction) {
        case ScrollDirection::North: return y < out.n;
        case ScrollDirection::South: return y >= height - out.n;
        case ScrollDirection::West: return x < out.n;
        case ScrollDirection::East: return x >= width - out.n;
        }
        return false;
    };
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            if (out.seam && !inStrip(x, y))
                continue;
            const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
            if (scrolled[i] != fresh[i] && ++out.differing <= 5)
                ADD_FAILURE() << "view pixel (" << x << ", " << y << ") is " << int(scrolled[i])
                              << " after the scroll but " << int(fresh[i]) << " rendered afresh (origin "
                              << out.before.x << "," << out.before.y << " -> " << out.after.x << "," << out.after.y
                              << ", zoom " << z << ")";
        }
    }
    EXPECT_EQ(out.differing, 0);
    return out;
}

} // namespace helmora::test
