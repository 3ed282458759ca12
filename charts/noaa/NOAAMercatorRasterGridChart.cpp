#include "charts/noaa/NOAAMercatorRasterGridChart.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/Archive.h"
#include "platform/core/ArchiveError.h"
#include "platform/core/Text.h"
#include "platform/core/Types.h"

PF_IMPLEMENT_SERIAL(CNOAAMercatorRasterGridChart, CNOAAMercatorRasterViewChart, 2)

CNOAAMercatorRasterGridChart::CNOAAMercatorRasterGridChart() = default;

CNOAAMercatorRasterGridChart::~CNOAAMercatorRasterGridChart() = default;

void CNOAAMercatorRasterGridChart::Serialize(pf::Archive& ar)
{
    CNOAAMercatorRasterViewChart::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteDouble(m_viewEasting);
        ar.WriteDouble(m_viewNorthing);
        return;
    }
    const std::uint64_t at = ar.Offset();
    const double easting = ar.ReadDouble();
    const double northing = ar.ReadDouble();
    // The view's pixels are computed from these: a damaged state file must not reach them.
    if (!std::isfinite(easting) || !std::isfinite(northing))
        throw pf::ArchiveError(pf::ArchiveError::Cause::Generic, at, "grid chart view projection not finite");
    m_viewEasting = easting;
    m_viewNorthing = northing;
}

bool CNOAAMercatorRasterGridChart::Open(CInstalledChart* record)
{
    if (!OpenAndCalibrate(record, true))
        return false;
    const ChartCorner& nw = m_corners[CORNER_NW];
    m_origin = nw.position;
    m_originPixel = nw.pixel;
    m_viewEasting = m_leftEasting - m_unitsPerPixelX * nw.pixel.x;
    m_viewNorthing = m_topNorthing - nw.pixel.y * m_unitsPerPixelY;
    return true;
}

std::unique_ptr<CChartBase> CNOAAMercatorRasterGridChart::Clone() const
{
    auto chart = std::make_unique<CNOAAMercatorRasterGridChart>();
    if (!chart->Open(m_record))
        return nullptr;
    chart->TakeViewState(*this);
    chart->m_viewEasting = m_viewEasting;
    chart->m_viewNorthing = m_viewNorthing;
    return chart;
}

bool CNOAAMercatorRasterGridChart::CreateImage(const pf::Rect& rect)
{
    if (!BeginImage(rect))
        return false;
    FillMargins(m_originPixel.x, m_originPixel.y, rect);
    return DrawRegion(m_originPixel.x, m_originPixel.y, rect);
}

bool CNOAAMercatorRasterGridChart::DrawRegion(std::int32_t x, std::int32_t y, const pf::Rect& dest)
{
    if (m_image.IsNull())
        return true;
    const std::int64_t z = EffectiveZoom();
    const pf::Point nw = m_corners[CORNER_NW].pixel;
    const pf::Point se = m_corners[CORNER_SE].pixel;
    // The chart's rows and columns of dest, counted from dest's top-left: those between
    // the margins that FillMargins draws (the view pixel of the NW corner as the
    // conversions place it, and of the SE corner).
    auto first = [&](std::int64_t start, std::int64_t nwEdge) { return start >= nwEdge ? 0 : (nwEdge - start) / z; };
    const std::int64_t rows = std::int64_t(dest.bottom) - dest.top, cols = std::int64_t(dest.right) - dest.left;
    const std::int64_t k0 = first(y, nw.y), kb = std::min(pf::FloorDiv(std::int64_t(se.y) - y, z), rows);
    const std::int64_t c0 = first(x, nw.x), cb = std::min(pf::FloorDiv(std::int64_t(se.x) - x, z), cols);
    if (kb < k0 || cb < c0)
        return true;

    // What the raster can give: never its last row (the decoder reads a row up to the
    // start of the next one).
    const std::int64_t lastRow = std::min<std::int64_t>(se.y, std::int64_t(m_rasterHeight) - 2);
    const std::int64_t lastColumn = std::min<std::int64_t>(se.x, std::int64_t(m_rasterWidth) - 1);
    // A first row or column whose sample lies before the raster's first (the NW corner
    // within zoom pixels of the raster's edge) shows the raster's edge instead: row 0, or
    // the part of the column's span on the raster.
    struct Part {
        std::int64_t source, last;  // first and last source row (column)
        std::int64_t from, to;      // rows (columns) of dest, from its top (left)
    };
    auto parts = [&](std::int64_t start, std::int64_t firstIndex, std::int64_t lastIndex, std::int64_t limit,
                     bool isRow) {
        std::vector<Part> out;
        std::int64_t k = firstIndex;
        const std::int64_t s = start + k * z;
        if (s < 0) {
            out.push_back({0, isRow ? std::min<std::int64_t>(0, limit) : std::min(s + z - 1, limit), k, k});
            ++k;
        }
        if (k <= lastIndex)
            out.push_back({start + k * z, limit, k, lastIndex});
        return out;
    };
    for (const Part& r : parts(y, k0, kb, lastRow, true)) {
        for (const Part& c : parts(x, c0, cb, lastColumn, false)) {
            const pf::Rect part{noaa::Saturate32(dest.left + c.from), noaa::Saturate32(dest.top + r.from),
                                noaa::Saturate32(dest.left + c.to), noaa::Saturate32(dest.top + r.to)};
            if (r.source > r.last || c.source > c.last) {
                // Nothing of the raster: 0, as beyond its last row or column.
                m_image.Fill({part.left, part.top, noaa::Saturate32(std::int64_t(part.right) + 1),
                              noaa::Saturate32(std::int64_t(part.bottom) + 1)},
                             0);
                continue;
            }
            if (!DecodeRows(std::int32_t(c.source), std::int32_t(r.source), std::int32_t(c.last), std::int32_t(r.last),
                            part))
                return false;
        }
    }
    return true;
}

double CNOAAMercatorRasterGridChart::PoleNorthing() const
{
    return GeoToMercator({projection::kMercatorPoleLimitDeg, 0.0}).y;
}

void CNOAAMercatorRasterGridChart::TakeViewOrigin()
{
    m_origin = MercatorToGeo(m_viewEasting, m_viewNorthing);
    m_originPixel = {pf::RoundHalfAway((m_leftEasting - m_viewEasting) / m_unitsPerPixelX),
                     pf::RoundHalfAway((m_topNorthing - m_viewNorthing) / m_unitsPerPixelY)};
}

bool CNOAAMercatorRasterGridChart::Scroll(noaa::ScrollDirection d, const pf::Rect& rect, std::int32_t& n)
{
    const double z = EffectiveZoom();
    const double pole = PoleNorthing();
    // Whole view pixels left before the view's origin reaches the pole limit.
    auto towardsPole = [&](double distance) {
        const double left = std::floor(distance / (z * m_unitsPerPixelY));
        return left >= double(n) ? n : std::int32_t(std::max(left, 0.0));
    };
    if (n < 0)
        n = 0;
    switch (d) {
    case noaa::ScrollDirection::North:
        n = std::min(n, rect.bottom);
        n = m_viewNorthing >= pole ? 0 : towardsPole(pole - m_viewNorthing);
        m_viewNorthing += z * m_unitsPerPixelY * n;
        break;
    case noaa::ScrollDirection::South:
        n = std::min(n, rect.bottom);
        n = m_viewNorthing <= -pole ? 0 : towardsPole(m_viewNorthing + pole);
        m_viewNorthing -= z * m_unitsPerPixelY * n;
        break;
    case noaa::ScrollDirection::East:
        n = std::min(n, m_imageWidth);
        m_viewEasting -= m_unitsPerPixelX * n * z;
        break;
    case noaa::ScrollDirection::West:
        n = std::min(n, m_imageWidth);
        m_viewEasting += m_unitsPerPixelX * n * z;
        break;
    }
    if (n <= 0)
        return true;
    TakeViewOrigin();
    const noaa::ScrollStrip s = noaa::UncoveredStrip(ViewNumbers(), d, rect, n);
    // The margins and the strip between them are drawn whole.
    m_image.ScrollUncovering(s.dx, s.dy);
    FillMargins(m_originPixel.x, m_originPixel.y, rect);
    return DrawRegion(s.x, s.y, s.dest);
}

bool CNOAAMercatorRasterGridChart::ScrollNorth(const pf::Rect& rect, std::int32_t& n)
{
    return Scroll(noaa::ScrollDirection::North, rect, n);
}

bool CNOAAMercatorRasterGridChart::ScrollEast(const pf::Rect& rect, std::int32_t& n)
{
    return Scroll(noaa::ScrollDirection::East, rect, n);
}

bool CNOAAMercatorRasterGridChart::ScrollSouth(const pf::Rect& rect, std::int32_t& n)
{
    return Scroll(noaa::ScrollDirection::South, rect, n);
}

bool CNOAAMercatorRasterGridChart::ScrollWest(const pf::Rect& rect, std::int32_t& n)
{
    return Scroll(noaa::ScrollDirection::West, rect, n);
}

void CNOAAMercatorRasterGridChart::CenterOn(const LatLon& position, const pf::Rect& rect)
{
    if (position.latitude == LATLON_UNDEFINED || position.longitude == LATLON_UNDEFINED)
        return;
    const std::int64_t z = EffectiveZoom();
    const pf::Point p = LatLonToImagePixel(position);
    const std::int64_t x = p.x - ((std::int64_t(rect.right) - rect.left) / 2) * z;
    const std::int64_t y = p.y - ((std::int64_t(rect.bottom) - rect.top) / 2) * z;
    m_originPixel = {noaa::Saturate32(x), noaa::Saturate32(y)};
    m_viewNorthing = m_topNorthing - double(m_originPixel.y) * m_unitsPerPixelY;
    m_viewEasting = m_leftEasting - m_unitsPerPixelX * double(m_originPixel.x);
    m_origin = MercatorToGeo(m_viewEasting, m_viewNorthing);
}

