#pragma once
// The Maptech Mercator chart in grid mode: the view may leave the chart, whatever lies
// outside the chart's neatline is plotting grid, and scrolling stops only at the poles.
// Only the neatline's tiles are ever opened.
#include "charts/maptech/MaptechMercatorRasterChartBase.h"

class CMaptechMercatorRasterGridChart : public CMaptechMercatorRasterChartBase {
    PF_DECLARE_RUNTIME_CLASS(CMaptechMercatorRasterGridChart)
public:
    CMaptechMercatorRasterGridChart();
    ~CMaptechMercatorRasterGridChart() override;

    // Origin, origin pixel and zoom, then the view easting and northing (44 bytes).
    void Serialize(pf::Archive& ar) override;

    bool Open(CInstalledChart* record) override;
    std::unique_ptr<CChartBase> Clone() const override;
    bool CreateImage(const pf::Rect& rect) override;
    bool UpdateImage(const pf::Rect& rect, bool force) override;
    bool RebuildImage(const pf::Rect& rect) override;
    bool Draw(pf::Dc& dc, const pf::Rect& rect) override;
    bool ScrollNorth(const pf::Rect& rect, std::int32_t& n) override;
    bool ScrollEast(const pf::Rect& rect, std::int32_t& n) override;
    bool ScrollSouth(const pf::Rect& rect, std::int32_t& n) override;
    bool ScrollWest(const pf::Rect& rect, std::int32_t& n) override;
    // Nothing for an undefined position; anywhere else, on the chart or off it.
    void CenterOn(const LatLon& position, const pf::Rect& rect) override;

    LatLon PixelToLatLon(std::int32_t x, std::int32_t y) const override;
    LatLon PointToLatLon(const pf::Point& p) const override;
    pf::Point LatLonToImagePixel(const LatLon& position) const override;
    pf::Point LatLonToViewPixel(const LatLon& position) const override;
    double PixelsToKm(double latitude, std::int32_t pixels) const override;
    void SetScaleZoom(std::uint32_t effectiveScale, std::int32_t zoom) override;
    pf::Size GetImageSize() const override;

private:
    // After the view easting or northing moved: the origin position and pixel.
    void FollowViewProjection();
    // The parts of the view rectangle that show no chart pixel get the plotting grid.
    void PaintMargins(const pf::Rect& rect);
};
