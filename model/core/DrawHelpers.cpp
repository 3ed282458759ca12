#include "model/core/DrawHelpers.h"

#include "platform/gui/Dc.h"

pf::Palette CreateNightPalette(const pf::Palette& day) { return day.NightCopy(); }

std::optional<std::pair<pf::Point, pf::Point>> ClipSegment(const pf::Rect& clip, std::int32_t x1, std::int32_t y1,
                                                           std::int32_t x2, std::int32_t y2)
{
    // Parametric clipping of P(t) = P1 + t (P2 - P1), 0 <= t <= 1, against the left,
    // right, top and bottom edges in turn. Each t is kept as the fraction n / d that gave it,
    // so that a clipped end is computed as P1 + n (P2 - P1) / d: exactly on the edge that
    // cut it, and with a single rounding on the other axis.
    const double dx = double(x2) - x1;
    const double dy = double(y2) - y1;
    double enterN = 0.0, enterD = 1.0; // t = 0
    double leaveN = 1.0, leaveD = 1.0; // t = 1
    const double denominators[4] = {dx, -dx, dy, -dy};
    const double numerators[4] = {double(clip.left) - x1, double(x1) - clip.right, double(clip.top) - y1,
                                  double(y1) - clip.bottom};
    for (int edge = 0; edge < 4; ++edge) {
        const double d = denominators[edge];
        const double n = numerators[edge];
        // Fractions are compared by cross-multiplying (all values are small integers, so
        // the products are exact): with d > 0 and the kept denominators positive.
        if (d > 0) {
            if (n * leaveD > leaveN * d)
                return std::nullopt; // t > tL
            if (n * enterD > enterN * d)
                enterN = n, enterD = d; // t > tE
        } else if (d < 0) {
            // t = n / d = (-n) / (-d) with a positive denominator
            if (-n * enterD < enterN * -d)
                return std::nullopt; // t < tE
            if (-n * leaveD < leaveN * -d)
                leaveN = -n, leaveD = -d; // t < tL
        } else if (n > 0) {
            return std::nullopt; // parallel to this edge and outside it
        }
    }
    double sx = x1, sy = y1, ex = x2, ey = y2;
    if (leaveN < leaveD) { // tL < 1
        ex = x1 + leaveN * dx / leaveD;
        ey = y1 + leaveN * dy / leaveD;
    }
    if (enterN > 0) { // tE > 0
        sx = x1 + enterN * dx / enterD;
        sy = y1 + enterN * dy / enterD;
    }
    // Conversion to integer truncates toward zero.
    return std::pair{pf::Point{std::int32_t(sx), std::int32_t(sy)}, pf::Point{std::int32_t(ex), std::int32_t(ey)}};
}

void DrawClippedLine(pf::Dc& dc, const pf::Rect& clip, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                     std::int32_t y2)
{
    const auto seg = ClipSegment(clip, x1, y1, x2, y2);
    if (!seg)
        return;
    dc.MoveTo(seg->first);
    dc.LineTo(seg->second);
}
