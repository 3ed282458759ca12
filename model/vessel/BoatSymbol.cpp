/*
 * Computes the boat's outline in whole pixels relative to its position, and the angle to turn it
 * by. BoatSymbolModel lays out the symbol for the chart's rotation, and RotateBoatSymbol then
 * turns that result by the angle from BoatSymbolAngle. Both steps round, so turn the model afresh
 * for a new heading rather than an already turned symbol.
 */
#include "model/vessel/BoatSymbol.h"

#include <cmath>

#include "model/vessel/NavDataItem.h"
#include "platform/core/Text.h"

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

} // namespace

BoatPolygon BoatSymbolModel(double skewDeg)
{
    const double s = std::sin(skewDeg * kDegToRad);
    const double c = std::cos(skewDeg * kDegToRad);
    auto p = [](double x, double y) { return pf::Point{pf::RoundHalfAway(x), pf::RoundHalfAway(y)}; };
    // With skew 0 the points are (0,-14), (4,-2), (4,10), (-4,10), (-4,-2), (0,-14) and (0,-30):
    // bow up, with the stick ending 30 pixels out.
    return {p(14 * s, -14 * c),         p(4 * c + 2 * s, 4 * s - 2 * c), p(4 * c - 10 * s, 4 * s + 10 * c),
            p(-10 * s - 4 * c, 10 * c - 4 * s), p(2 * s - 4 * c, -4 * s - 2 * c), p(14 * s, -14 * c),
            p(30 * s, -30 * c)};
}

BoatPolygon RotateBoatSymbol(const BoatPolygon& model, double headingDeg)
{
    const double s = std::sin(headingDeg * kDegToRad);
    const double c = std::cos(headingDeg * kDegToRad);
    BoatPolygon out;
    for (std::size_t i = 0; i < model.size(); ++i) {
        const double x = model[i].x, y = model[i].y;
        // At heading 90 the stick's end (0,-30) becomes (30,0), pointing right.
        out[i] = {pf::RoundHalfAway(x * c - y * s), pf::RoundHalfAway(x * s + y * c)};
    }
    return out;
}

double BoatSymbolAngle(std::int32_t headingState, double heading, bool trueBearings, double variationDeg,
                       std::int32_t cogState, double cog)
{
    // A magnetic 350 with variation 15 gives 365, which wraps to 5.
    const double trueHeading = trueBearings ? WrapDegrees(heading) : WrapDegrees(heading + variationDeg);
    if (HasCurrentSource(headingState))
        return trueHeading;
    if (HasCurrentSource(cogState))
        return cog;
    // A value held without a current source turns the symbol no more than it is shown.
    return 0.0;
}
