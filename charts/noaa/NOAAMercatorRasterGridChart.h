#pragma once
// The NOAA Mercator chart in grid mode: north-up charts only, and the view may leave the
// raster. What lies outside the chart's corner pixels is drawn as plotting grid; scrolling
// is limited only at the poles. The view's origin is kept as projected coordinates (the
// view easting and northing), which scrolling moves by whole view pixels.
//
// GUI thread, except the conversions (see CChartBase).
#include "charts/core/ChartGrid.h"
#include "charts/noaa/NOAAMercatorRasterViewChart.h"

class CNOAAMercatorRasterGridChart : public CNOAAMercatorRasterViewChart {
    PF_DECLARE_RUNTIME_CLASS(CNOAAMercatorRasterGridChart)
public:
    CNOAAMercatorRasterGridChart();
    ~CNOAAMercatorRasterGridChart() override;

    // The frame chart's view state, then the view easting and northing (two doubles):
    // 44 bytes.
    void Serialize(pf::Archive& ar) override;

    // A north-up CInstalledChartNOAARaster (a skewed one is refused: it opens framed).
    // The view origin at the chart's NW corner, zoom 1.
    bool Open(CInstalledChart* record) override;
    std::unique_ptr<CChartBase> Clone() const override;

    // A new image: plotting grid around the raster, the raster between its corners.
    bool CreateImage(const pf::Rect& rect) override;

    // Scroll anywhere: n is reduced only as far as the view's origin may go towards a pole
    // (north and south at most rect.bottom, east and west at most the image's width).
    bool ScrollNorth(const pf::Rect& rect, std::int32_t& n) override;
    bool ScrollEast(const pf::Rect& rect, std::int32_t& n) override;
    bool ScrollSouth(const pf::Rect& rect, std::int32_t& n) override;
    bool ScrollWest(const pf::Rect& rect, std::int32_t& n) override;

    // The position at the middle of the rectangle, wherever that puts the view; an
    // undefined position changes nothing.
    void CenterOn(const LatLon& position, const pf::Rect& rect) override;

    // Decodes the part of dest (view pixels, inclusive) that lies between the chart's
    // corner pixels, view pixel (dest.left + i, dest.top + k) showing image pixel
    // (x + i zoom, y + k zoom): the view's own sampling, so that a scrolled view and a
    // fresh one agree. Pixels of that part which the raster cannot give (its last row,
    // anything past its edge) are 0, as in a new image.
    virtual bool DrawRegion(std::int32_t x, std::int32_t y, const pf::Rect& dest);

    double ViewEasting() const { return m_viewEasting; }
    double ViewNorthing() const { return m_viewNorthing; }

private:
    bool Scroll(noaa::ScrollDirection d, const pf::Rect& rect, std::int32_t& n);
    // The origin position and pixel from the view easting and northing.
    void TakeViewOrigin();
    // The projected y beyond which the view's origin does not go (the Mercator
    // projection's limit short of the poles).
    double PoleNorthing() const;

    double m_viewEasting = 0.0;   // projected x of the view origin (not wrapped)
    double m_viewNorthing = 0.0;  // projected y of the view origin
};
