#pragma once
// Scrolling equals re-rendering: after any scroll of any chart class, the view image must
// be what a fresh rendering at the new origin gives, pixel for pixel. The one allowed
// difference is the seam of a framed chart at its edge at zoom above 1, where the origin
// stops short of a whole number of view pixels and the shifted part lies less than one
// view pixel off: there only the newly rendered strip is compared.
//
//   CMaptechMercatorRasterFrameChart chart; chart.Open(&record); chart.CreateImage(rect);
//   helmora::test::ExpectScrollMatchesRender(chart, rect, ScrollDirection::East, 7);
//
// ScrollAgainstFreshChart makes the same comparison against a second chart of the same
// record that takes the scrolled chart's view state through Serialize (as a view restores
// its chart from the state file) and renders it: what the view state carries must then
// be all that decides the image, whatever the first chart kept from before its scroll.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "charts/core/ChartBase.h"
#include "platform/core/Archive.h"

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

// The image's pixels, row by row, without the stride's padding (or with it, `padding`).
inline std::vector<std::uint8_t> ImagePixels(const CChartBase& chart, bool padding = false)
{
    const ChartImage& image = chart.Image();
    const std::int32_t width = padding ? image.Stride() : image.Columns();
    std::vector<std::uint8_t> out;
    out.reserve(std::size_t(width) * std::size_t(image.Rows()));
    for (std::int32_t y = 0; y < image.Rows(); ++y)
        out.insert(out.end(), image.Row(y), image.Row(y) + width);
    return out;
}

// While it lives, images made without clearing start with every pixel `value` (and the
// strips a scroll leaves to the chart too): a pixel a chart forgets to write shows it.
struct UnsetPixels {
    explicit UnsetPixels(int value) { ChartImage::SetUnsetPixelsForTests(value); }
    ~UnsetPixels() { ChartImage::SetUnsetPixelsForTests(-1); }
    UnsetPixels(const UnsetPixels&) = delete;
    UnsetPixels& operator=(const UnsetPixels&) = delete;
};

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

inline bool ScrollChart(CChartBase& chart, ScrollDirection direction, const pf::Rect& rect, std::int32_t& n)
{
    switch (direction) {
    case ScrollDirection::North: return chart.ScrollNorth(rect, n);
    case ScrollDirection::East: return chart.ScrollEast(rect, n);
    case ScrollDirection::South: return chart.ScrollSouth(rect, n);
    case ScrollDirection::West: return chart.ScrollWest(rect, n);
    }
    return false;
}

// Makes and opens a chart of the record under test (null when it cannot).
using ChartMaker = std::function<std::unique_ptr<CChartBase>()>;
// Puts a chart where the scroll starts (zoom, centre, ...), before its image is made.
using ChartPlacement = std::function<void(CChartBase& chart, const pf::Rect& rect)>;

// Zoom (effective scale = native scale x zoom), then centre on the position.
inline ChartPlacement CentredAt(LatLon position, std::int32_t zoom)
{
    return [position, zoom](CChartBase& chart, const pf::Rect& rect) {
        chart.SetScaleZoom(chart.Scale() * std::uint32_t(zoom), zoom);
        chart.CenterOn(position, rect);
    };
}

// A chart's view state as the state file keeps it, and back into a chart.
inline std::vector<std::uint8_t> ViewState(CChartBase& chart)
{
    std::vector<std::uint8_t> bytes;
    pf::Archive out(&bytes);
    chart.Serialize(out);
    out.Close();
    return bytes;
}

inline void LoadViewState(CChartBase& chart, const std::vector<std::uint8_t>& bytes)
{
    pf::Archive in{std::span<const std::uint8_t>(bytes)};
    chart.Serialize(in);
}

struct FreshChartOutcome {
    ScrollDirection direction = ScrollDirection::North;
    std::int32_t asked = 0;
    std::int32_t moved = 0;      // the n the chart gave back
    std::int32_t zoom = 1;
    pf::Point before;
    pf::Point after;
    bool ok = false;             // the scroll and both renderings returned true
    bool seam = false;           // the origin moved by other than moved x zoom
    std::int64_t compared = 0;   // pixels compared
    std::int64_t differing = 0;  // of them, those unlike the fresh chart's
    std::string firstDifference;

    bool Agrees() const { return ok && differing == 0; }
    std::string Describe() const
    {
        return std::string(Name(direction)) + " " + std::to_string(asked) + " at zoom " + std::to_string(zoom) +
               ": moved " + std::to_string(moved) + ", origin (" + std::to_string(before.x) + ", " +
               std::to_string(before.y) + ") -> (" + std::to_string(after.x) + ", " + std::to_string(after.y) + ")" +
               (seam ? " (edge seam)" : "") + ", " + std::to_string(differing) + " of " + std::to_string(compared) +
               " pixels differ" + (firstDifference.empty() ? "" : ", first " + firstDifference);
    }
};

// Makes a chart, places it, renders `rect`, scrolls it by n; makes a second chart, loads
// the first one's view state into it and renders `rect`; compares the two images.
inline FreshChartOutcome ScrollAgainstFreshChart(const ChartMaker& make, const pf::Rect& rect,
                                                 const ChartPlacement& place, ScrollDirection direction,
                                                 std::int32_t n)
{
    FreshChartOutcome o;
    o.direction = direction;
    o.asked = n;
    std::unique_ptr<CChartBase> scrolled = make();
    std::unique_ptr<CChartBase> fresh = make();
    if (!scrolled || !fresh)
        return o;
    place(*scrolled, rect);
    if (!scrolled->CreateImage(rect))
        return o;
    o.zoom = scrolled->Zoom() < 1 ? 1 : scrolled->Zoom();
    o.before = scrolled->OriginPixel();
    std::int32_t moved = n;
    const bool ok = ScrollChart(*scrolled, direction, rect, moved);
    o.moved = moved;
    o.after = scrolled->OriginPixel();
    const bool vertical = direction == ScrollDirection::North || direction == ScrollDirection::South;
    const std::int64_t shift = vertical ? std::int64_t(o.after.y) - o.before.y : std::int64_t(o.after.x) - o.before.x;
    o.seam = (shift < 0 ? -shift : shift) != std::int64_t(moved) * o.zoom;

    LoadViewState(*fresh, ViewState(*scrolled));
    o.ok = ok && fresh->CreateImage(rect);
    const ChartImage& a = scrolled->Image();
    const ChartImage& b = fresh->Image();
    if (!o.ok || a.Columns() != b.Columns() || a.Rows() != b.Rows()) {
        o.ok = false;
        return o;
    }
    auto inStrip = [&](std::int32_t x, std::int32_t y) {
        switch (direction) {
        case ScrollDirection::North: return y < moved;
        case ScrollDirection::South: return y >= a.Rows() - moved;
        case ScrollDirection::West: return x < moved;
        case ScrollDirection::East: return x >= a.Columns() - moved;
        }
        return false;
    };
    for (std::int32_t y = 0; y < a.Rows(); ++y) {
        for (std::int32_t x = 0; x < a.Columns(); ++x) {
            if (o.seam && !inStrip(x, y))
                continue;
            ++o.compared;
            const std::uint8_t pa = a.Row(y)[x], pb = b.Row(y)[x];
            if (pa == pb)
                continue;
            if (o.differing++ == 0)
                o.firstDifference = "view (" + std::to_string(x) + ", " + std::to_string(y) + "): scrolled " +
                                    std::to_string(pa) + ", fresh " + std::to_string(pb);
        }
    }
    return o;
}

} // namespace helmora::test
