/*
 * Sets up the WGS-84 ellipsoid for a polyconic chart's scale and converts positions to chart units
 * and back about m_centralMeridian. The conversions read the ellipsoid fields and the meridian
 * afresh, so both must be set before the first one. The view, image and grid overrides are empty
 * or return null or zeros until a derived chart replaces them.
 */
#include "charts/core/PolyconicChartBase.h"

CPolyconicChartBase::CPolyconicChartBase() = default;
CPolyconicChartBase::~CPolyconicChartBase() = default;

std::unique_ptr<CChartBase> CPolyconicChartBase::Clone() const { return nullptr; }

void CPolyconicChartBase::CenterOn(const LatLon&, const pf::Rect&) {}

void CPolyconicChartBase::SetScaleZoom(std::uint32_t, std::int32_t) {}

LatLon CPolyconicChartBase::PixelToLatLon(std::int32_t, std::int32_t) const { return {0.0, 0.0}; }

LatLon CPolyconicChartBase::PointToLatLon(const pf::Point&) const { return {0.0, 0.0}; }

pf::Point CPolyconicChartBase::LatLonToImagePixel(const LatLon&) const { return {0, 0}; }

pf::Point CPolyconicChartBase::LatLonToViewPixel(const LatLon&) const { return {0, 0}; }

pf::Size CPolyconicChartBase::GetImageSize() const { return {0, 0}; }

void CPolyconicChartBase::DrawGrid(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}

void CPolyconicChartBase::DrawGridLabels(std::int32_t, std::int32_t, std::int32_t, std::int32_t, bool, bool, bool,
                                         bool, bool)
{
}

void CPolyconicChartBase::SetupEllipsoid()
{
    // Overwrites m_semiMajor, so a chart with its own radius has to set it again after each call
    // here or to SetupDatum.
    const projection::Ellipsoid e = projection::Ellipsoid::Wgs84AtScale(m_scale);
    m_semiMajor = e.semiMajor;
    m_semiMinor = e.semiMinor;
    m_flattening = e.flattening;
    m_eccentricity = e.eccentricity;
    m_eccentricitySq = e.eccentricitySq;
    m_arcSeries = projection::Polyconic::ArcSeriesFor(m_eccentricitySq);
}

void CPolyconicChartBase::SetupDatum(std::string_view) { SetupEllipsoid(); }

projection::Polyconic CPolyconicChartBase::PolyconicProjection() const
{
    projection::Ellipsoid e;
    e.semiMajor = m_semiMajor;
    e.semiMinor = m_semiMinor;
    e.flattening = m_flattening;
    e.eccentricity = m_eccentricity;
    e.eccentricitySq = m_eccentricitySq;
    // The meridian is copied into the projection with the ellipsoid; m_arcSeries is not passed.
    return projection::Polyconic(e, m_centralMeridian);
}

projection::Projected CPolyconicChartBase::GeoToPolyconic(const LatLon& position) const
{
    return PolyconicProjection().Forward({position.latitude, position.longitude});
}

LatLon CPolyconicChartBase::PolyconicToGeoEastPositive(double xEast, double y) const
{
    // The x here has the opposite sign to the one GeoToPolyconic gives, whose inverse is
    // PolyconicToGeo. Mixing them up mirrors the position about the central meridian.
    const projection::GeoPoint g = PolyconicProjection().InverseEastPositive(xEast, y);
    return {g.lat, g.lon};
}

LatLon CPolyconicChartBase::PolyconicToGeo(double x, double y) const
{
    const projection::GeoPoint g = PolyconicProjection().Inverse({x, y});
    return {g.lat, g.lon};
}
