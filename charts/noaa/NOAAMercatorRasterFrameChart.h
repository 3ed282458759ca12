#pragma once
// The NOAA Mercator chart in frame mode: the view stays on the raster (whose last row and
// column are never shown), skewed rasters included. Every chart that needs a frame view
// (skewed, small scale) opens as this class. Opens from its installed-chart record alone,
// checking the file against it.
//
// GUI thread, except the conversions (see CChartBase).
#include "charts/noaa/NOAAMercatorRasterViewChart.h"

class CNOAAMercatorRasterFrameChart : public CNOAAMercatorRasterViewChart {
    PF_DECLARE_RUNTIME_CLASS(CNOAAMercatorRasterFrameChart)
public:
    CNOAAMercatorRasterFrameChart();
    ~CNOAAMercatorRasterFrameChart() override;

    // A CInstalledChartNOAARaster: the file, the values, the calibration (skewed or
    // north-up); the origin at image pixel (0, 0), zoom 1.
    bool Open(CInstalledChart* record) override;
    std::unique_ptr<CChartBase> Clone() const override;

    // A new image for the rectangle, rendered where the raster covers it.
    bool CreateImage(const pf::Rect& rect) override;

    // Scrolls within the raster (see noaa::ScrollFrame): n may come back smaller, 0 at
    // an edge.
    bool ScrollNorth(const pf::Rect& rect, std::int32_t& n) override;
    bool ScrollEast(const pf::Rect& rect, std::int32_t& n) override;
    bool ScrollSouth(const pf::Rect& rect, std::int32_t& n) override;
    bool ScrollWest(const pf::Rect& rect, std::int32_t& n) override;

    // The position at the middle of the rectangle, the view then pulled back onto the
    // raster; an undefined position changes nothing.
    void CenterOn(const LatLon& position, const pf::Rect& rect) override;

    // Decodes what falls into dest (view pixels, inclusive) from image pixel (x, y):
    // never past raster column width - 2 or row height - 2.
    virtual bool DrawRegion(std::int32_t x, std::int32_t y, const pf::Rect& dest);

private:
    bool Scroll(noaa::ScrollDirection d, const pf::Rect& rect, std::int32_t& n);
};
