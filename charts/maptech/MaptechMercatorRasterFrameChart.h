#pragma once
// The Maptech Mercator chart in frame mode: the view stays inside the chart image, and
// the image's last row and column are never shown. The chart of every record that needs
// a frame (small scales) and of QuickView.
#include "charts/maptech/MaptechFrameScroll.h"
#include "charts/maptech/MaptechMercatorRasterChartBase.h"

class CMaptechMercatorRasterFrameChart : public CMaptechMercatorRasterChartBase {
    PF_DECLARE_RUNTIME_CLASS(CMaptechMercatorRasterFrameChart)
public:
    CMaptechMercatorRasterFrameChart();
    ~CMaptechMercatorRasterFrameChart() override;

    // Origin, origin pixel and zoom (28 bytes).
    void Serialize(pf::Archive& ar) override;

    bool Open(CInstalledChart* record) override;
    std::unique_ptr<CChartBase> Clone() const override;
    bool CreateImage(const pf::Rect& rect) override;
    bool UpdateImage(const pf::Rect& rect, bool force) override;
    bool RebuildImage(const pf::Rect& rect) override;
    bool Draw(pf::Dc& dc, const pf::Rect& rect) override;
    // Each stops at the image's edge (n reduced, 0 when the view already is there).
    bool ScrollNorth(const pf::Rect& rect, std::int32_t& n) override;
    bool ScrollEast(const pf::Rect& rect, std::int32_t& n) override;
    bool ScrollSouth(const pf::Rect& rect, std::int32_t& n) override;
    bool ScrollWest(const pf::Rect& rect, std::int32_t& n) override;
    // Nothing for an undefined position; the view kept inside the image.
    void CenterOn(const LatLon& position, const pf::Rect& rect) override;

    LatLon PixelToLatLon(std::int32_t x, std::int32_t y) const override;
    LatLon PointToLatLon(const pf::Point& p) const override;
    pf::Point LatLonToImagePixel(const LatLon& position) const override;
    pf::Point LatLonToViewPixel(const LatLon& position) const override;
    double PixelsToKm(double latitude, std::int32_t pixels) const override;
    void SetScaleZoom(std::uint32_t effectiveScale, std::int32_t zoom) override;
    pf::Size GetImageSize() const override;

private:
    // The image pixels a frame shows: all but the last row and column.
    maptech::TileArea FrameLimit() const;
    // The four scrolls: the view moves inside the image, the strip it uncovers is rendered.
    bool ScrollFramed(maptech::FrameDirection direction, const pf::Rect& rect, std::int32_t& n);
};
