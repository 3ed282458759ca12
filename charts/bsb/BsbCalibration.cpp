#include "charts/bsb/BsbCalibration.h"

#include "charts/bsb/BsbMercator.h"
#include "charts/core/RasterFit.h"
#include "platform/core/Text.h"

#include <algorithm>
#include <cmath>

namespace bsb {

namespace {

// The REF positions projected; longitudes unwrapped around the first point's, so that a
// chart across the 180th meridian does not tear in two.
std::vector<projection::Projected> ProjectAll(const Mercator& m, const std::vector<Position>& positions)
{
    std::vector<projection::Projected> out;
    out.reserve(positions.size());
    const double lon0 = positions.empty() ? 0.0 : positions[0].lon;
    for (Position p : positions) {
        if (p.lon - lon0 > 180.0)
            p.lon -= 360.0;
        else if (p.lon - lon0 < -180.0)
            p.lon += 360.0;
        projection::Projected q;
        m.Forward(p, q.x, q.y);
        out.push_back(q);
    }
    return out;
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
    std::vector<pf::Point> points;
    points.reserve(pixels.size());
    for (const Pixel& p : pixels)
        points.push_back({p.x, p.y});
    const std::optional<projection::RasterFit> f = projection::FitRaster(points, ProjectAll(m, positions), headerSkewDeg);
    if (!f)
        return std::nullopt;
    return Finish(scale, m, f->unitsPerPixelX, f->unitsPerPixelY, f->leftEasting, f->topNorthing, f->skewDeg);
}

std::optional<MercatorCalibration> ExtremePointCalibration(const std::vector<Pixel>& pixels,
                                                           const std::vector<Position>& positions,
                                                           std::uint32_t scale, double headerSkewDeg)
{
    if (scale == 0 || pixels.empty() || pixels.size() != positions.size())
        return std::nullopt;
    const Mercator m(scale);
    std::vector<projection::Projected> q;
    for (const Position& p : positions) {
        projection::Projected r;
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
