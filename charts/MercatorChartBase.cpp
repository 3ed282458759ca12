#include "charts/MercatorChartBase.h"

CMercatorChartBase::CMercatorChartBase() = default;
CMercatorChartBase::~CMercatorChartBase() = default;

std::unique_ptr<CChartBase> CMercatorChartBase::Clone() const { return nullptr; }

void CMercatorChartBase::CenterOn(const LatLon&, const pf::Rect&) {}

void CMercatorChartBase::SetScaleZoom(std::uint32_t, std::int32_t) {}

LatLon CMercatorChartBase::PixelToLatLon(std::int32_t, std::int32_t) const { return {0.0, 0.0}; }

LatLon CMercatorChartBase::PointToLatLon(const pf::Point&) const { return {0.0, 0.0}; }

pf::Point CMercatorChartBase::LatLonToImagePixel(const LatLon&) const { return {0, 0}; }

pf::Point CMercatorChartBase::LatLonToViewPixel(const LatLon&) const { return {0, 0}; }

pf::Size CMercatorChartBase::GetImageSize() const { return {0, 0}; }

void CMercatorChartBase::DrawGrid(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}

void CMercatorChartBase::DrawGridLabels(std::int32_t, std::int32_t, std::int32_t, std::int32_t, bool, bool, bool,
                                        bool, bool)
{
}

void CMercatorChartBase::UpdatePixelOrigin() {}

void CMercatorChartBase::RecalcScale() {}

void CMercatorChartBase::SetupDatum(std::string_view) { SetupEllipsoid(); }

void CMercatorChartBase::SetupEllipsoid()
{
    const projection::Ellipsoid e = projection::Ellipsoid::Wgs84AtScale(m_scale);
    m_semiMajor = e.semiMajor;
    m_semiMinor = e.semiMinor;
    m_flattening = e.flattening;
    m_eccentricity = e.eccentricity;
    m_eccentricitySq = e.eccentricitySq;
    m_inverseSeries = projection::Mercator::InverseSeries(m_eccentricitySq);
}

projection::Mercator CMercatorChartBase::MercatorProjection() const
{
    projection::Ellipsoid e;
    e.semiMajor = m_semiMajor;
    e.semiMinor = m_semiMinor;
    e.flattening = m_flattening;
    e.eccentricity = m_eccentricity;
    e.eccentricitySq = m_eccentricitySq;
    return projection::Mercator(e);
}

projection::Projected CMercatorChartBase::GeoToMercator(const LatLon& position) const
{
    return MercatorProjection().Forward({position.latitude, position.longitude});
}

LatLon CMercatorChartBase::MercatorToGeo(double x, double y) const
{
    const projection::GeoPoint g = MercatorProjection().Inverse({x, y});
    return {g.lat, g.lon};
}
