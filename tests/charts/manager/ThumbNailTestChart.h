#pragma once
// A frame chart whose raster is computed, for the QuickView tests: width x height pixels
// of a pattern in `colors` colours that differs along both axes (so that a mirrored or
// shifted thumbnail shows). It renders as a frame chart does at any zoom: view pixel
// (x, y) shows image pixel (origin + zoom x, origin + zoom y), and nothing (0) beyond the
// raster. It needs no GUI application.
#include <cstdint>
#include <memory>
#include <vector>

#include "charts/core/MercatorChartBase.h"
#include "charts/manager/ThumbNail.h"

namespace helmora::test {

class QuickViewTestChart : public CMercatorChartBase {
public:
    // What a chart looked like when it was deleted (the QuickView maker deletes its chart).
    struct Seen {
        std::int32_t zoom = 0;
        std::int32_t headerHeight = 0;
    };

    QuickViewTestChart(std::int32_t width, std::int32_t height, std::int32_t colors)
        : m_width(width), m_height(height), m_colors(colors)
    {
    }
    ~QuickViewTestChart() override
    {
        if (seen)
            *seen = {m_zoom, m_bitmapInfo.height};
    }

    // The pattern at an image pixel.
    static std::uint8_t Pattern(std::int32_t x, std::int32_t y, std::int32_t colors)
    {
        return std::uint8_t((x / 37 + 3 * (y / 23) + (y % 7 == 0 ? 1 : 0)) % colors);
    }
    // The palette of a chart of n colours: distinct, with red, green and blue unequal.
    static pf::Palette PaletteOf(std::int32_t colors)
    {
        std::vector<pf::PaletteEntry> e;
        for (std::int32_t i = 0; i < colors; ++i)
            e.push_back({std::uint8_t(255 - 13 * i), std::uint8_t(128 + 7 * i), std::uint8_t(1 + 11 * i), 0});
        return pf::Palette(std::move(e));
    }

    bool Open(CInstalledChart* record) override
    {
        ++opens;
        if (failOpen)
            return false;
        m_record = record;
        m_colorCount = m_colors;
        SetPalettes(PaletteOf(m_colors));
        m_zoom = 1;
        m_originPixel = openOrigin;
        return true;
    }
    std::unique_ptr<CChartBase> Clone() const override { return nullptr; }
    void RemoveChartFiles() override {}
    bool CreateImage(const pf::Rect& rect) override
    {
        if (failRender || !MakeImage(rect, "test chart"))
            return false;
        m_rect = rect;
        const std::int32_t z = EffectiveZoom();
        for (std::int32_t y = 0; y < m_image.Rows(); ++y)
            for (std::int32_t x = 0; x < m_image.Columns(); ++x) {
                const std::int64_t ix = std::int64_t(m_originPixel.x) + std::int64_t(x) * z;
                const std::int64_t iy = std::int64_t(m_originPixel.y) + std::int64_t(y) * z;
                if (ix < m_width && iy < m_height)
                    m_image.Row(y)[x] = Pattern(std::int32_t(ix), std::int32_t(iy), m_colors);
            }
        return true;
    }
    bool UpdateImage(const pf::Rect& rect, bool force) override { return UpdateImageAsUsual(rect, m_rect, force); }
    bool RebuildImage(const pf::Rect& rect) override
    {
        ReleaseImage();
        return CreateImage(rect);
    }
    bool Draw(pf::Dc& dc, const pf::Rect& rect) override { return DrawImage(dc, rect); }
    bool ScrollNorth(const pf::Rect&, std::int32_t& n) override { return (n = 0, true); }
    bool ScrollEast(const pf::Rect&, std::int32_t& n) override { return (n = 0, true); }
    bool ScrollSouth(const pf::Rect&, std::int32_t& n) override { return (n = 0, true); }
    bool ScrollWest(const pf::Rect&, std::int32_t& n) override { return (n = 0, true); }
    void SetScaleZoom(std::uint32_t, std::int32_t zoom) override { m_zoom = zoom; }
    pf::Size GetImageSize() const override { return {m_width, m_height}; }

    // What the QuickView maker asked of the chart.
    int opens = 0;
    bool failOpen = false;
    bool failRender = false;
    pf::Point openOrigin{0, 0};
    Seen* seen = nullptr;

private:
    std::int32_t m_width, m_height, m_colors;
    pf::Rect m_rect;
};

} // namespace helmora::test
