#include "model/core/DrawHelpers.h"

#include "platform/gui/Dc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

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
    const std::int64_t dx = std::int64_t(x2) - x1, dy = std::int64_t(y2) - y1;
    const std::int64_t length = std::max(std::llabs(dx), std::llabs(dy));
    // The pieces that reach the rectangle grown by the pen's reach (and a pixel of the
    // rounding of their ends).
    pf::Rect area = clip;
    const std::int32_t grow = std::max(dc.GetPen().width, 1) + 2;
    area.InflateRect(grow, grow);
    const auto seg = ClipSegment(area, x1, y1, x2, y2);
    if (!seg || clip.IsRectEmpty())
        return;
    std::optional<pf::Dc::SavedState> saved;
    const pf::Rect box = dc.GetClipBox();
    if (box.left < clip.left || box.top < clip.top || box.right > clip.right || box.bottom > clip.bottom) {
        saved.emplace(dc);
        dc.SetClipRect({std::max(box.left, clip.left), std::max(box.top, clip.top), std::min(box.right, clip.right),
                        std::min(box.bottom, clip.bottom)});
    }
    if (length == 0) {
        dc.MoveTo(x1, y1);
        dc.LineTo(x2, y2);
        return;
    }
    const std::int64_t pieces = (length + kLinePiece - 1) / kLinePiece;
    // Where along the major axis the grown rectangle is entered and left, as piece numbers.
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const std::int64_t major = xMajor ? dx : dy;
    const auto along = [&](pf::Point p) { return double((xMajor ? p.x - x1 : p.y - y1)) / double(major); };
    const double t0 = std::clamp(std::min(along(seg->first), along(seg->second)), 0.0, 1.0);
    const double t1 = std::clamp(std::max(along(seg->first), along(seg->second)), 0.0, 1.0);
    const auto piece = [&](double t, std::int64_t slack) {
        return std::clamp<std::int64_t>(std::int64_t(std::floor(t * double(pieces))) + slack, 0, pieces - 1);
    };
    const std::int64_t first = piece(t0, -1), last = piece(t1, 1);
    // The end of piece k - 1 and start of piece k: k / pieces of the way, rounded half away.
    const auto end = [&](std::int64_t k, std::int64_t d, std::int32_t from) {
        const std::int64_t n = 2 * d * k, q = 2 * pieces;
        const std::int64_t r = n >= 0 ? (n + pieces) / q : -((-n + pieces) / q);
        return std::int32_t(from + r);
    };
    dc.MoveTo(end(first, dx, x1), end(first, dy, y1));
    for (std::int64_t k = first + 1; k <= last + 1; ++k)
        dc.LineTo(end(k, dx, x1), end(k, dy, y1));
}
