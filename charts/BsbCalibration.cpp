#include "charts/BsbCalibration.h"

#include "charts/BsbMercator.h"
#include "platform/core/Text.h"

#include <algorithm>
#include <cmath>

namespace bsb {

namespace {

struct Projected {
    double x = 0.0;
    double y = 0.0;
};

// The REF positions projected; longitudes unwrapped around the first point's, so that a
// chart across the 180th meridian does not tear in two.
std::vector<Projected> ProjectAll(const Mercator& m, const std::vector<Position>& positions)
{
    std::vector<Projected> out;
    out.reserve(positions.size());
    const double lon0 = positions.empty() ? 0.0 : positions[0].lon;
    for (Position p : positions) {
        if (p.lon - lon0 > 180.0)
            p.lon -= 360.0;
        else if (p.lon - lon0 < -180.0)
            p.lon += 360.0;
        Projected q;
        m.Forward(p, q.x, q.y);
        out.push_back(q);
    }
    return out;
}

// Least-squares line v = a + b * u; false when every u is the same.
bool FitLine(const std::vector<double>& u, const std::vector<double>& v, double& a, double& b, double& ss)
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
    ss = 0;
    for (std::size_t i = 0; i < u.size(); ++i) {
        const double r = v[i] - (a + b * u[i]);
        ss += r * r;
    }
    return true;
}

// For a fixed turn, the best scales and origin, and the squared error in pixels.
struct TurnFit {
    bool ok = false;
    double ux = 0, uy = 0, left = 0, top = 0, errorPx2 = 0;
};

TurnFit FitAtTurn(const std::vector<Pixel>& pixels, const std::vector<Projected>& q, double turnRad)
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
    TurnFit f;
    double bx = 0, by = 0, ssx = 0, ssy = 0;
    if (!FitLine(xr, px, f.left, bx, ssx) || !FitLine(yr, py, f.top, by, ssy))
        return f;
    f.ux = -bx;
    f.uy = -by;
    if (!(f.ux > 0.0) || !(f.uy > 0.0) || !std::isfinite(f.left) || !std::isfinite(f.top))
        return f;
    f.errorPx2 = ssx / (f.ux * f.ux) + ssy / (f.uy * f.uy);
    f.ok = true;
    return f;
}

// The turn of the affine fit x = a0 + a1 X + a2 Y, y = b0 + b1 X + b2 Y, or nothing when
// the points lie on one line.
std::optional<double> AffineTurn(const std::vector<Pixel>& pixels, const std::vector<Projected>& q)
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

double NearestTurnDeg(double turnDeg, double nearDeg)
{
    return turnDeg + 360.0 * std::round((nearDeg - turnDeg) / 360.0);
}

MercatorCalibration Finish(std::uint32_t scale, const Mercator& m, double ux, double uy, double left, double top,
                           double skewDeg)
{
    MercatorCalibration c;
    c.scale = scale;
    c.unitsPerPixelX = ux;
    c.unitsPerPixelY = uy;
    c.leftEasting = left;
    c.topNorthing = top;
    c.skewDeg = skewDeg;
    c.dateLineEasting = m.DateLineEasting();
    // Column 0 west of the 180th meridian is taken the other way round the world.
    if (skewDeg == 0.0 && c.leftEasting > c.dateLineEasting)
        c.leftEasting -= 2 * c.dateLineEasting;
    return c;
}

} // namespace

Position MercatorCalibration::PixelToPosition(double x, double y) const
{
    const Mercator m(scale);
    const double t = skewDeg * Mercator::kDegToRad;
    const double cb = std::cos(-t), sb = std::sin(-t);
    const double px = leftEasting - (x * cb - y * sb) * unitsPerPixelX;
    const double py = topNorthing - (y * cb + x * sb) * unitsPerPixelY;
    return m.Inverse(px, py);
}

void MercatorCalibration::PositionToPixel(const Position& p, double& x, double& y) const
{
    const Mercator m(scale);
    double px = 0, py = 0;
    m.Forward(p, px, py);
    if (skewDeg == 0.0 && leftEasting < 0 && px > 0)
        px -= 2 * dateLineEasting;
    const double fr = (leftEasting - px) / unitsPerPixelX;
    const double er = (topNorthing - py) / unitsPerPixelY;
    const double t = skewDeg * Mercator::kDegToRad;
    const double c = std::cos(t), s = std::sin(t);
    x = fr * c - er * s;
    y = er * c + fr * s;
}

std::optional<MercatorCalibration> FitCalibration(const std::vector<Pixel>& pixels,
                                                  const std::vector<Position>& positions, std::uint32_t scale,
                                                  double headerSkewDeg)
{
    if (scale == 0 || pixels.size() != positions.size() || pixels.size() < 2)
        return std::nullopt;
    const Mercator m(scale);
    const std::vector<Projected> q = ProjectAll(m, positions);
    if (headerSkewDeg == 0.0) {
        TurnFit f = FitAtTurn(pixels, q, 0.0);
        if (!f.ok)
            return std::nullopt;
        return Finish(scale, m, f.ux, f.uy, f.left, f.top, 0.0);
    }
    std::optional<double> start = AffineTurn(pixels, q);
    if (!start)
        return std::nullopt;
    // The error is smooth and has one minimum near the affine turn: a golden-section
    // search over a degree either side finds it to well below a microradian.
    const double g = (std::sqrt(5.0) - 1) / 2;
    double lo = *start - 0.02, hi = *start + 0.02;
    auto error = [&](double t) {
        TurnFit f = FitAtTurn(pixels, q, t);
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
    TurnFit f = FitAtTurn(pixels, q, turn);
    if (!f.ok)
        return std::nullopt;
    double skewDeg = NearestTurnDeg(turn * Mercator::kRadToDeg, headerSkewDeg);
    if (skewDeg == 0.0)
        skewDeg = 1e-12;  // still a skewed chart: the frame view and its conversions
    return Finish(scale, m, f.ux, f.uy, f.left, f.top, skewDeg);
}

std::optional<MercatorCalibration> ExtremePointCalibration(const std::vector<Pixel>& pixels,
                                                           const std::vector<Position>& positions,
                                                           std::uint32_t scale, double headerSkewDeg)
{
    if (scale == 0 || pixels.empty() || pixels.size() != positions.size())
        return std::nullopt;
    const Mercator m(scale);
    std::vector<Projected> q;
    for (const Position& p : positions) {
        Projected r;
        m.Forward(p, r.x, r.y);
        q.push_back(r);
    }
    // The first in file order wins ties.
    auto pick = [&](auto better) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < pixels.size(); ++i)
            if (better(i, best))
                best = i;
        return best;
    };
    double ux = 0, uy = 0, left = 0, top = 0;
    if (headerSkewDeg == 0.0) {
        const std::size_t l = pick([&](std::size_t i, std::size_t b) { return pixels[i].x < pixels[b].x; });
        const std::size_t r = pick([&](std::size_t i, std::size_t b) { return pixels[i].x > pixels[b].x; });
        const std::size_t t = pick([&](std::size_t i, std::size_t b) { return pixels[i].y < pixels[b].y; });
        const std::size_t bo = pick([&](std::size_t i, std::size_t b) { return pixels[i].y > pixels[b].y; });
        ux = std::fabs(q[l].x - q[r].x) / std::fabs(double(pixels[l].x) - pixels[r].x);
        uy = std::fabs(q[t].y - q[bo].y) / std::fabs(double(pixels[t].y) - pixels[bo].y);
        top = pixels[0].y * uy + q[0].y;
        left = pixels[0].x * ux + q[0].x;
    } else {
        const double s = headerSkewDeg * Mercator::kDegToRad;
        const double cb = std::cos(-s), sb = std::sin(-s);
        auto xr = [&](std::size_t i) { return pixels[i].x * cb - pixels[i].y * sb; };
        auto yr = [&](std::size_t i) { return pixels[i].y * cb + pixels[i].x * sb; };
        const std::size_t so = pick([&](std::size_t i, std::size_t b) { return positions[i].lat < positions[b].lat; });
        const std::size_t no = pick([&](std::size_t i, std::size_t b) { return positions[i].lat > positions[b].lat; });
        const std::size_t ea = pick([&](std::size_t i, std::size_t b) { return positions[i].lon < positions[b].lon; });
        const std::size_t we = pick([&](std::size_t i, std::size_t b) { return positions[i].lon > positions[b].lon; });
        ux = std::fabs(q[ea].x - q[we].x) / std::fabs(xr(we) - xr(ea));
        uy = std::fabs(q[so].y - q[no].y) / (yr(so) - yr(no));
        top = uy * yr(0) + q[0].y;
        left = ux * xr(0) + q[0].x;
    }
    if (!std::isfinite(ux) || !std::isfinite(uy) || !(ux > 0) || !(uy > 0) || !std::isfinite(left) || !std::isfinite(top))
        return std::nullopt;
    MercatorCalibration c = Finish(scale, m, ux, uy, left, top, headerSkewDeg);
    return c;
}

double MaxRefErrorPx(const MercatorCalibration& cal, const std::vector<Pixel>& pixels,
                     const std::vector<Position>& positions)
{
    double worst = 0;
    for (std::size_t i = 0; i < pixels.size() && i < positions.size(); ++i) {
        double x = 0, y = 0;
        cal.PositionToPixel(positions[i], x, y);
        worst = std::max(worst, std::hypot(x - pixels[i].x, y - pixels[i].y));
    }
    return worst;
}

Pixel CornerToImagePixel(const MercatorCalibration& cal, const Position& p)
{
    const Mercator m(cal.scale);
    double x = 0, y = 0;
    m.Forward(p, x, y);
    double left = cal.leftEasting;
    if (cal.leftEasting < 0 && x > 0)
        left = std::fabs(cal.leftEasting + cal.dateLineEasting) + cal.dateLineEasting;
    return {pf::RoundHalfAway((left - x) / cal.unitsPerPixelX), pf::RoundHalfAway((cal.topNorthing - y) / cal.unitsPerPixelY)};
}

Corners ComputeCorners(const MercatorCalibration& cal, const BsbHeader& header)
{
    Corners c{};
    const Mercator m(cal.scale);
    if (cal.skewDeg != 0.0) {
        const Position undefined{999.999, 999.999};
        for (Corner& k : c)
            k.position = undefined;
        c[kNW] = {m.Inverse(cal.leftEasting, cal.topNorthing), {0, 0}};
        c[kNE].pixel = {header.rasterWidth, 0};
        c[kSE].pixel = {header.rasterWidth, header.rasterHeight};
        c[kSW].pixel = {0, header.rasterHeight};
        return c;
    }
    // The box around the border. West-positive longitudes are compared either as they are
    // or with the eastern ones taken past 180 (+360), whichever gives the narrower box:
    // the first keeps a border across Greenwich whole, the second one across 180.
    double north = -90, south = 90;
    double west1 = -1e9, east1 = 1e9, west2 = -1e9, east2 = 1e9;
    for (const Position& p : header.plyPositions) {
        north = std::max(north, p.lat);
        south = std::min(south, p.lat);
        west1 = std::max(west1, p.lon);
        east1 = std::min(east1, p.lon);
        const double l2 = p.lon < 0 ? p.lon + 360 : p.lon;
        west2 = std::max(west2, l2);
        east2 = std::min(east2, l2);
    }
    double west = west1, east = east1;
    if (west2 - east2 < west1 - east1) {
        west = projection::WrapLongitude(west2);
        east = projection::WrapLongitude(east2);
    }
    c[kNW].position = {north, west};
    c[kNE].position = {north, east};
    c[kSE].position = {south, east};
    c[kSW].position = {south, west};
    for (Corner& k : c)
        k.pixel = CornerToImagePixel(cal, k.position);
    return c;
}

bool CornersOnRaster(const Corners& c, std::int32_t width, std::int32_t height)
{
    return c[kNW].pixel.x >= 0 && c[kNW].pixel.y >= 0 && c[kNE].pixel.x <= width && c[kNE].pixel.y >= 0
        && c[kSE].pixel.x <= width && c[kSE].pixel.y <= height && c[kSW].pixel.x >= 0 && c[kSW].pixel.y <= height;
}

} // namespace bsb
