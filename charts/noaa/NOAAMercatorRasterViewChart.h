#pragma once
// What the two NOAA Mercator charts that a view shows (the frame chart and the grid
// chart) have in common: the conversions between view pixels, image pixels and positions
// (with the raster's skew, and the date line), the image's life cycle (update, rebuild,
// draw), the zoom and the first part of the view state. The scrolls, the centring and the
// rendering of a region are each class's own.
//
// The date line. The same meridian has three projected x within reach of a view (x and
// x +/- the projected world's width); a position is drawn at the one nearest the projected
// x of the view's centre, so that it lies the short way from what the view shows,
// whichever side of the date line or of Greenwich the chart lies.
//
// Threads: as CChartBase (LatLonToViewPixel and the conversions under it also run on the
// worker threads that hold the model lock).
#include <cstdint>
#include <vector>

#include "charts/noaa/NOAAFrameView.h"
#include "charts/noaa/NOAARowEntries.h"
#include "charts/noaa/NOAAMercatorRasterChartBase.h"
#include "charts/noaa/NOAARasterGeometry.h"

namespace pf {
class Archive;
}

class CNOAAMercatorRasterViewChart : public CNOAAMercatorRasterChartBase, public INOAARasterGeometry {
public:
    CNOAAMercatorRasterViewChart();
    ~CNOAAMercatorRasterViewChart() override;

    // The view state: the origin position (two doubles), the origin pixel and the zoom
    // (three int32): 28 bytes. A zoom below 1 read from a damaged state becomes 1.
    void Serialize(pf::Archive& ar) override;

    bool UpdateImage(const pf::Rect& rect, bool force) override;
    bool RebuildImage(const pf::Rect& rect) override;
    bool Draw(pf::Dc& dc, const pf::Rect& rect) override;

    // View pixel (x, y) is image pixel (zoom x + origin x, zoom y + origin y).
    LatLon PixelToLatLon(std::int32_t x, std::int32_t y) const override;
    LatLon PointToLatLon(const pf::Point& p) const override;
    // The image pixel of a position, rounded half away from zero (turned with the raster
    // on a skewed chart).
    pf::Point LatLonToImagePixel(const LatLon& position) const override;
    // North-up: (rounded image pixel - origin) / zoom in integer division; skewed:
    // (image pixel - origin) / zoom rounded. Any thread (see the header comment).
    pf::Point LatLonToViewPixel(const LatLon& position) const override;
    double PixelsToKm(double latitude, std::int32_t pixels) const override;
    // The zoom only; the view rebuilds the image after it.
    void SetScaleZoom(std::uint32_t effectiveScale, std::int32_t zoom) override;
    pf::Size GetImageSize() const override;
    // The record's PLY border.
    std::vector<pf::Point> BorderPixels() const override;

    LatLon ImagePointToLatLon(double x, double y) const override;
    NOAAImagePoint LatLonToImagePoint(const LatLon& position) const override;

    // The base's decoding, entering each row near its first column (noaa::RowEntries).
    bool DecodeRows(std::int32_t x0, std::int32_t r0, std::int32_t x1, std::int32_t r1, const pf::Rect& dest) override;

    bool IsSkewed() const { return m_skew != 0.0; }
    const pf::Rect& ImageRect() const { return m_imageRect; }

protected:
    // Opens on a NOAA record (the file checked against it) and calibrates: skewed or
    // north-up by the record's skew, or north-up only. False after a report.
    bool OpenAndCalibrate(CInstalledChart* record, bool northUpOnly);
    // Records the rectangle and makes the zero-filled image for it.
    bool BeginImage(const pf::Rect& rect);
    noaa::FrameView ViewNumbers() const;
    // The projected x at the view's centre (the view origin before an image exists).
    double ViewCentreEasting() const;
    // Projected coordinates of a fractional image pixel, and the image pixel of projected
    // coordinates (on the world copy nearest the view's centre).
    projection::Projected ImagePointToProjected(double x, double y) const;
    NOAAImagePoint ProjectedToImagePoint(projection::Projected p) const;
    // Copies the view state of another chart of the same kind (Clone).
    void TakeViewState(const CNOAAMercatorRasterViewChart& other);

    noaa::RowEntries m_rowEntries;
};
