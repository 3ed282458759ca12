#include "charts/core/RasterFit.h"

#include <algorithm>
#include <cmath>

namespace projection {

namespace {

// Least-squares line v = a + b u; false when every u is the same.
bool FitLine(const std::vector<double>& u, const std::vector<double>& v, double& a, double& b)
{
    const double n = double(u.size());
    double mu = 0, mv = 0;
    for (std::size_t i = 0; i < u.size(); ++i) {
        mu += u[i];
        mv += v[i];
    }
    mu /= n;
    mv /= n;
    double suu = 0, suv = 0;
    for (std::size_t i = 0; i < u.size(); ++i) {
        suu += (u[i] - mu) * (u[i] - mu);
        suv += (u[i] - mu) * (v[i] - mv);
    }
    if (!(suu > 0.0))
        return false;
    b = suv / suu;
    a = mv - b * mu;
    return true;
}

struct TurnFit {
    bool ok = false;
    RasterFit fit;
    double errorPx2 = 0;  // sum of squared pixel errors
};

TurnFit FitAtTurn(const std::vector<pf::Point>& pixels, const std::vector<Projected>& q, double turnRad)
{
    const double cb = std::cos(-turnRad), sb = std::sin(-turnRad);
    std::vector<double> xr, yr, px, py;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const double X = pixels[i].x, Y = pixels[i].y;
        xr.push_back(X * cb - Y * sb);
        yr.push_back(Y * cb + X * sb);
        px.push_back(q[i].x);
        py.push_back(q[i].y);
    }
    TurnFit t;
    double bx = 0, by = 0;
    if (!FitLine(xr, px, t.fit.leftEasting, bx) || !FitLine(yr, py, t.fit.topNorthing, by))
        return t;
    t.fit.unitsPerPixelX = -bx;
    t.fit.unitsPerPixelY = -by;
    if (!(t.fit.unitsPerPixelX > 0.0) || !(t.fit.unitsPerPixelY > 0.0) || !std::isfinite(t.fit.leftEasting) ||
        !std::isfinite(t.fit.topNorthing))
        return t;
    double worst = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const double ex = (t.fit.leftEasting - px[i]) / t.fit.unitsPerPixelX - xr[i];
        const double ey = (t.fit.topNorthing - py[i]) / t.fit.unitsPerPixelY - yr[i];
        t.errorPx2 += ex * ex + ey * ey;
        worst = std::max(worst, std::hypot(ex, ey));
    }
    t.fit.maxErrorPx = worst;
    t.ok = true;
    return t;
}

// The turn of the affine fit x = a0 + a1 X + a2 Y, y = b0 + b1 X + b2 Y; nothing when the
// points lie on one line.
std::optional<double> AffineTurn(const std::vector<pf::Point>& pixels, const std::vector<Projected>& q)
{
    const std::size_t n = pixels.size();
    if (n < 3)
        return std::nullopt;
    double mX = 0, mY = 0, mx = 0, my = 0;
    for (std::size_t i = 0; i < n; ++i) {
        mX += pixels[i].x;
        mY += pixels[i].y;
        mx += q[i].x;
        my += q[i].y;
    }
    mX /= double(n);
    mY /= double(n);
    mx /= double(n);
    my /= double(n);
    double sXX = 0, sXY = 0, sYY = 0, sXx = 0, sYx = 0, sXy = 0, sYy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double X = pixels[i].x - mX, Y = pixels[i].y - mY, x = q[i].x - mx, y = q[i].y - my;
        sXX += X * X;
        sXY += X * Y;
        sYY += Y * Y;
        sXx += X * x;
        sYx += Y * x;
        sXy += X * y;
        sYy += Y * y;
    }
    const double det = sXX * sYY - sXY * sXY;
    if (!(std::fabs(det) > 1e-9 * (sXX * sYY + 1.0)))
        return std::nullopt;
    const double a1 = (sXx * sYY - sYx * sXY) / det, a2 = (sYx * sXX - sXx * sXY) / det;
    const double b1 = (sXy * sYY - sYy * sXY) / det, b2 = (sYy * sXX - sXy * sXY) / det;
    // x = L - ux (X cos t + Y sin t) and y = T - uy (Y cos t - X sin t), t the turn:
    // (cos t, sin t) lies along (-a1, -a2) and along (-b2, b1).
    const double ax = -a1, ay = -a2, bx = -b2, by = b1;
    const double lx = std::hypot(ax, ay), ly = std::hypot(bx, by);
    if (!(lx > 0.0) || !(ly > 0.0))
        return std::nullopt;
    return std::atan2(ay / lx + by / ly, ax / lx + bx / ly);
}

} // namespace

std::optional<RasterFit> FitRaster(const std::vector<pf::Point>& pixels,
                                   const std::vector<Projected>& projected, double headerSkewDeg)
{
    if (pixels.size() != projected.size() || pixels.size() < 2)
        return std::nullopt;
    for (const Projected& p : projected)
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return std::nullopt;
    if (headerSkewDeg == 0.0) {
        const TurnFit f = FitAtTurn(pixels, projected, 0.0);
        if (!f.ok)
            return std::nullopt;
        return f.fit;
    }
    const std::optional<double> start = AffineTurn(pixels, projected);
    if (!start)
        return std::nullopt;
    // The error is smooth with one minimum near the affine turn: a golden-section search
    // over a degree either side finds it to well below a microradian.
    const double g = (std::sqrt(5.0) - 1) / 2;
    double lo = *start - 0.02, hi = *start + 0.02;
    auto error = [&](double t) {
        const TurnFit f = FitAtTurn(pixels, projected, t);
        return f.ok ? f.errorPx2 : HUGE_VAL;
    };
    double c = hi - g * (hi - lo), d = lo + g * (hi - lo);
    double fc = error(c), fd = error(d);
    for (int i = 0; i < 100 && hi - lo > 1e-12; ++i) {
        if (fc < fd) {
            hi = d;
            d = c;
            fd = fc;
            c = hi - g * (hi - lo);
            fc = error(c);
        } else {
            lo = c;
            c = d;
            fc = fd;
            d = lo + g * (hi - lo);
            fd = error(d);
        }
    }
    const double turn = (lo + hi) / 2;
    TurnFit f = FitAtTurn(pixels, projected, turn);
    if (!f.ok)
        return std::nullopt;
    double skewDeg = turn * kRadToDeg;
    skewDeg += 360.0 * std::round((headerSkewDeg - skewDeg) / 360.0);
    // A turn of exactly 0 would make the chart north-up; it is still the skewed kind.
    f.fit.skewDeg = skewDeg == 0.0 ? 1e-12 : skewDeg;
    return f.fit;
}

} // namespace projection
