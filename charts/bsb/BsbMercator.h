#pragma once
// The chart engine's WGS-84 Mercator projection in the form the BSB calibration uses it:
// positions as the reader holds them, projected coordinates in chart units (centimetres
// of paper at the native scale, x growing WEST, y north).
#include "charts/bsb/BsbHeader.h"
#include "charts/core/ProjectionMercator.h"

namespace bsb {

class Mercator {
public:
    static constexpr double kDegToRad = projection::kDegToRad;
    static constexpr double kRadToDeg = projection::kRadToDeg;

    explicit Mercator(std::uint32_t scale) : m_m(projection::Ellipsoid::Wgs84AtScale(scale)) {}

    double SemiMajor() const { return m_m.GetEllipsoid().semiMajor; }
    // Projected x of the 180th meridian: half the projected world's width.
    double DateLineEasting() const { return SemiMajor() * 180.0 * kDegToRad; }

    void Forward(const Position& p, double& x, double& y) const
    {
        const projection::Projected q = m_m.Forward({p.lat, p.lon});
        x = q.x;
        y = q.y;
    }

    Position Inverse(double x, double y) const
    {
        const projection::GeoPoint g = m_m.Inverse({x, y});
        return {g.lat, g.lon};
    }

private:
    projection::Mercator m_m;
};

} // namespace bsb
