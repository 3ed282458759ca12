#pragma once
// The ellipsoidal (WGS-84) Mercator projection in chart units, as the BSB calibration
// needs it: centimetres of paper at the chart's native scale, x growing WEST (longitudes
// are west-positive), y growing north. Kept small and private to the BSB code.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "charts/BsbHeader.h"

namespace bsb {

class Mercator {
public:
    static constexpr double kDegToRad = 0.017453292519944444;
    static constexpr double kRadToDeg = 57.29577951307855;
    static constexpr double kSemiMajorCm = 6.378137e8;
    static constexpr double kEccentricity = 0.08181919084262157;

    explicit Mercator(std::uint32_t scale) : m_a(kSemiMajorCm / double(scale))
    {
        const double e2 = kEccentricity * kEccentricity;
        const double e4 = e2 * e2, e6 = e2 * e4, e8 = e4 * e4;
        const double s6 = 81.0 / 1120.0 * e8 + 7.0 / 120.0 * e6;
        const double s8 = 4279.0 / 161280.0 * e8;
        m_A = e2 / 2 + 5.0 / 24.0 * e4 + e6 / 12 + 13.0 / 360.0 * e8 - s6;
        m_B = 2 * (7.0 / 48.0 * e4 + 29.0 / 240.0 * e6 + 811.0 / 11520.0 * e8 - 2 * s8);
        m_C = 4 * s6;
        m_D = 8 * s8;
    }

    double SemiMajor() const { return m_a; }
    // Projected x of the 180th meridian: half the projected world's width.
    double DateLineEasting() const { return m_a * 180.0 * kDegToRad; }

    void Forward(const Position& p, double& x, double& y) const
    {
        const double e = kEccentricity;
        // The poles are infinitely far; a hair short of them stays finite.
        const double lat = std::clamp(p.lat, -89.999999, 89.999999);
        const double s = std::sin(lat * kDegToRad);
        x = m_a * p.lon * kDegToRad;
        y = m_a / 2 * std::log(((1 + s) / (1 - s)) * std::pow((1 - e * s) / (1 + e * s), e));
    }

    Position Inverse(double x, double y) const
    {
        const double chi = 1.570796326795 - 2 * std::atan(std::exp(-y / m_a));
        const double c2 = std::cos(2 * chi);
        const double phi = chi + std::sin(2 * chi) * (m_A + c2 * (m_B + c2 * (m_C + c2 * m_D)));
        return {ClampLatitude(phi * kRadToDeg), WrapLongitude(x / m_a * kRadToDeg)};
    }

private:
    double m_a;
    double m_A = 0, m_B = 0, m_C = 0, m_D = 0;
};

} // namespace bsb
