#pragma once
// The base of the polyconic charts: the American polyconic projection on the WGS-84
// ellipsoid about a central meridian, forward in closed form and inverse by iteration.
// Polyconic charts are always shown in frame mode and draw no plotting grid.
#include <cstdint>
#include <string_view>

#include "charts/core/ChartBase.h"
#include "charts/core/Projection.h"
#include "charts/core/ProjectionPolyconic.h"

class CPolyconicChartBase : public CChartBase {
public:
    CPolyconicChartBase();
    ~CPolyconicChartBase() override;

    // Root defaults of the polyconic charts: no clone, no centring, no zoom, zeros.
    std::unique_ptr<CChartBase> Clone() const override;
    void CenterOn(const LatLon& position, const pf::Rect& rect) override;
    void SetScaleZoom(std::uint32_t effectiveScale, std::int32_t zoom) override;
    LatLon PixelToLatLon(std::int32_t x, std::int32_t y) const override;
    LatLon PointToLatLon(const pf::Point& p) const override;
    pf::Point LatLonToImagePixel(const LatLon& position) const override;
    pf::Point LatLonToViewPixel(const LatLon& position) const override;
    pf::Size GetImageSize() const override;

    // A polyconic chart draws no grid.
    virtual void DrawGrid(std::int32_t colorIndex, std::int32_t left, std::int32_t top, std::int32_t right,
                          std::int32_t bottom);
    virtual void DrawGridLabels(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                                bool labelLeft, bool labelTop, bool labelRight, bool labelBottom,
                                bool skipOverImage);

    // WGS-84 at m_scale into the ellipsoid fields and the meridian-arc series; the datum
    // text is ignored. A chart may then set m_semiMajor to its own radius.
    void SetupEllipsoid();
    void SetupDatum(std::string_view datum);

    // The projection on the current ellipsoid fields and m_centralMeridian. Pure reads:
    // safe from the worker threads.
    projection::Projected GeoToPolyconic(const LatLon& position) const;
    // Inverses: of an east-positive x (the NOAA chart's), and of the west-positive x (the
    // Maptech chart's).
    LatLon PolyconicToGeoEastPositive(double xEast, double y) const;
    LatLon PolyconicToGeo(double x, double y) const;

    double CentralMeridian() const { return m_centralMeridian; }
    const projection::ArcSeries& ArcSeries() const { return m_arcSeries; }

protected:
    projection::Polyconic PolyconicProjection() const;

    double m_gridRadius = 0.0;       // 6.37e8 / m_scale; kept for the installed-chart record
    double m_centralMeridian = 0.0;  // degrees, west-positive
    projection::ArcSeries m_arcSeries;
};
