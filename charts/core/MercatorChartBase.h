#pragma once
// The base of every Mercator chart: the ellipsoidal Mercator projection (always WGS-84,
// whatever datum a chart names), the latitude and longitude grid drawn into the chart
// image, and the plotting-grid values that the grid-mode raster charts and the empty
// plotting grid share.
#include <cstdint>
#include <string_view>

#include "charts/core/ChartBase.h"
#include "charts/core/ChartGrid.h"
#include "charts/core/Projection.h"
#include "charts/core/ProjectionMercator.h"

class CMercatorChartBase : public CChartBase {
public:
    CMercatorChartBase();
    ~CMercatorChartBase() override;

    // Root defaults of the Mercator charts: no clone, no centring, no zoom, zeros.
    std::unique_ptr<CChartBase> Clone() const override;
    void CenterOn(const LatLon& position, const pf::Rect& rect) override;
    void SetScaleZoom(std::uint32_t effectiveScale, std::int32_t zoom) override;
    LatLon PixelToLatLon(std::int32_t x, std::int32_t y) const override;
    LatLon PointToLatLon(const pf::Point& p) const override;
    pf::Point LatLonToImagePixel(const LatLon& position) const override;
    pf::Point LatLonToViewPixel(const LatLon& position) const override;
    pf::Size GetImageSize() const override;

    // Fills the view pixels left..right, top..bottom (inclusive) with the colour index and
    // draws the grid lines over them; labels along the chosen edges. The plotting grid and
    // the margins of the grid-mode charts draw them.
    virtual void DrawGrid(std::int32_t colorIndex, std::int32_t left, std::int32_t top, std::int32_t right,
                          std::int32_t bottom);
    virtual void DrawGridLabels(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                                bool labelLeft, bool labelTop, bool labelRight, bool labelBottom,
                                bool skipOverImage);
    // Fills the parts of the view outside the chart image (between the NW and SE corner
    // pixels) with plotting grid and labels them, the margins ending next to the image
    // where the conversions place its first and last rows and columns. Origin in image
    // pixels, rect the view rectangle (edges inclusive, see CreateImage).
    void FillMargins(std::int32_t originX, std::int32_t originY, const pf::Rect& rect);

    // Hooks of the plotting grid (nothing here).
    virtual void UpdatePixelOrigin();
    virtual void RecalcScale();

    // WGS-84 at m_scale into the ellipsoid fields and the inverse series. The datum text is
    // ignored: every Mercator chart is drawn on WGS-84.
    void SetupDatum(std::string_view datum);
    void SetupEllipsoid();

    // The projection on the current ellipsoid fields. Position in degrees (west-positive
    // longitude) to chart units, and back (latitude clamped, longitude wrapped). Pure
    // reads: safe from the worker threads.
    projection::Projected GeoToMercator(const LatLon& position) const;
    LatLon MercatorToGeo(double x, double y) const;

    const projection::MercatorSeries& InverseSeries() const { return m_inverseSeries; }

    // The grid drawing with its label fonts and what it drew last.
    const ChartGrid& Grid() const { return m_grid; }

protected:
    projection::Mercator MercatorProjection() const;

    std::int32_t m_labelFontHeight = 0; // pixels
    std::int32_t m_labelHalfHeight = 0;
    projection::MercatorSeries m_inverseSeries;
    // The plotting grid's values (also the grid-mode raster charts' margins).
    double m_gridRadius = 0.0;        // sphere radius in chart units (6.37e8 / effective scale)
    double m_gridUnitsPerPixel = 0.0; // chart units per pixel north-south at the equator
    double m_gridPixelsPerU = 0.0;    // view pixels per unit of normalised Mercator y
    double m_originNorthing = 0.0;    // m_originU x m_gridRadius
    double m_originU = 0.0;           // normalised Mercator y of the origin latitude
    double m_refU = 0.0;              // normalised Mercator y of image row 0
    double m_refPixelsPerU = 0.0;     // image pixels (zoom 1) per unit of u
    double m_degPerPixel = 0.0;       // degrees of longitude per view pixel
    double m_degPerImagePixel = 0.0;  // degrees of longitude per image pixel
    double m_latStep = 0.0;           // spacing of latitude lines, degrees
    double m_lonStep = 0.0;           // spacing of longitude lines, degrees
    ChartGrid m_grid;                 // label fonts of screen height / 50
};
