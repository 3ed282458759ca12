/*
 * Sets up the WGS-84 ellipsoid for a chart's scale, converts between positions and chart units on
 * it, and paints plotting grid where a view reaches past the chart image. SetupDatum or
 * SetupEllipsoid belongs after m_scale is set and before GeoToMercator or MercatorToGeo, since
 * both build their projection from the fields it fills. FillMargins works out the uncovered strips
 * and passes them to the virtual DrawGrid and DrawGridLabels, which forward to m_grid. The other
 * overrides return null or zeros, or do nothing, until a derived chart replaces them.
 */
#include "charts/core/MercatorChartBase.h"

#include <algorithm>
#include <cstdint>
#include <limits>

CMercatorChartBase::CMercatorChartBase() : m_grid(GridLabelFontHeight(GridScreenHeight()))
{
    // Assigned in the body because both fields are declared before m_grid: an initialiser for them
    // would read m_grid before it is constructed.
    m_labelFontHeight = m_grid.LabelFontHeight();
    m_labelHalfHeight = m_grid.LabelHalfHeight();
}

CMercatorChartBase::~CMercatorChartBase() = default;

std::unique_ptr<CChartBase> CMercatorChartBase::Clone() const { return nullptr; }

void CMercatorChartBase::CenterOn(const LatLon&, const pf::Rect&) {}

void CMercatorChartBase::SetScaleZoom(std::uint32_t, std::int32_t) {}

// The zeros are also a real position, so a caller cannot tell this default from a converted
// result.
LatLon CMercatorChartBase::PixelToLatLon(std::int32_t, std::int32_t) const { return {0.0, 0.0}; }

LatLon CMercatorChartBase::PointToLatLon(const pf::Point&) const { return {0.0, 0.0}; }

pf::Point CMercatorChartBase::LatLonToImagePixel(const LatLon&) const { return {0, 0}; }

pf::Point CMercatorChartBase::LatLonToViewPixel(const LatLon&) const { return {0, 0}; }

pf::Size CMercatorChartBase::GetImageSize() const { return {0, 0}; }

void CMercatorChartBase::DrawGrid(std::int32_t colorIndex, std::int32_t left, std::int32_t top, std::int32_t right,
                                  std::int32_t bottom)
{
    m_grid.DrawGrid(*this, m_image, colorIndex, left, top, right, bottom);
    // Read back after the drawing, so that the steps kept here are those of the grid just drawn.
    m_latStep = m_grid.LatStep();
    m_lonStep = m_grid.LonStep();
}

void CMercatorChartBase::DrawGridLabels(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                                        bool labelLeft, bool labelTop, bool labelRight, bool labelBottom,
                                        bool skipOverImage)
{
    m_grid.DrawGridLabels(*this, m_image, left, top, right, bottom, labelLeft, labelTop, labelRight, labelBottom,
                          skipOverImage);
}

namespace {

std::int32_t Clamp32(std::int64_t v)
{
    return std::int32_t(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}

// A margin edge in view pixels from an image-pixel distance: negative gives 0, otherwise
// divided by the zoom.
std::int32_t MarginEdge(std::int64_t imagePixels, std::int64_t zoom)
{
    if (imagePixels < 0)
        return 0;
    return Clamp32(zoom > 1 ? imagePixels / zoom : imagePixels);
}

} // namespace

void CMercatorChartBase::FillMargins(std::int32_t originX, std::int32_t originY, const pf::Rect& rect)
{
    const std::int64_t zoom = EffectiveZoom();
    const std::int64_t l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    // Last image row the view reaches, in 64 bits so that the product cannot overflow. View rows 0
    // to 99 at zoom 2 from originY 100 end at 100 x 2 + 100 - 1 = 299.
    const std::int64_t lastRow = (b - t + 1) * zoom + originY - 1;
    const std::int64_t lastColumn = (r - l + 1) * zoom + originX - 1;
    const pf::Point nw = m_corners[CORNER_NW].pixel;
    const pf::Point se = m_corners[CORNER_SE].pixel;
    const std::int32_t white = NearestToWhite();

    const bool below = se.y < lastRow;
    const bool right = se.x < lastColumn;
    const bool above = originY < nw.y;
    const bool left = originX < nw.x;
    // First view row past the image: with se.y 249, originY 100 and zoom 2, (249 - 100 + 2) / 2 =
    // 75, as rows 248 and 249 share view row 74. An image wholly above the view gives 0, so the
    // margin starts at the top.
    const std::int32_t m = MarginEdge(std::int64_t(se.y) - originY + zoom, zoom);
    const std::int32_t c = MarginEdge(std::int64_t(se.x) - originX + zoom, zoom);
    // Last view row before the image: nw.y 0, originY -20 and zoom 2 give (20 - 2) / 2 = 9. The
    // cap at rect.bottom holds when the image starts below the view.
    const std::int32_t u = std::min<std::int32_t>(MarginEdge(std::int64_t(nw.y) - originY - zoom, zoom), rect.bottom);
    const std::int32_t w = std::min<std::int32_t>(MarginEdge(std::int64_t(nw.x) - originX - zoom, zoom), rect.right);
    // Each margin drawn afresh, a pixel wider each way (the rectangle's edges are the
    // image's inclusive ones).
    const auto redrawn = [&](std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
        m_redrawnBeyondStrip.push_back({x0 - 1, y0 - 1, x1 + 2, y1 + 2});
    };
    if (below)
        redrawn(rect.left, m, rect.right, rect.bottom);
    if (right)
        redrawn(c, rect.top, rect.right, rect.bottom);
    if (above)
        redrawn(rect.left, rect.top, rect.right, u);
    if (left)
        redrawn(rect.left, rect.top, w, rect.bottom);

    // Margins overlap in the view's corners, so every fill comes before the first label; otherwise
    // a later fill would paint over labels already drawn.
    if (below)
        DrawGrid(white, rect.left, m, rect.right, rect.bottom);
    if (right)
        DrawGrid(white, c, rect.top, rect.right, rect.bottom);
    if (above)
        DrawGrid(white, rect.left, rect.top, rect.right, u);
    if (left)
        DrawGrid(white, rect.left, rect.top, w, rect.bottom);

    // Labels along the margin's outer edges, and along an inner edge only when the margin
    // reaches across the whole view.
    if (below)
        DrawGridLabels(rect.left, m, rect.right, rect.bottom, true, m == rect.top, true, true, true);
    if (right)
        DrawGridLabels(c, rect.top, rect.right, rect.bottom, c == rect.left, true, true, true, true);
    if (above)
        DrawGridLabels(rect.left, rect.top, rect.right, u, true, true, true, u == rect.bottom, true);
    if (left)
        DrawGridLabels(rect.left, rect.top, w, rect.bottom, true, true, w == rect.right, true, true);
}

void CMercatorChartBase::UpdatePixelOrigin() {}

void CMercatorChartBase::RecalcScale() {}

void CMercatorChartBase::SetupDatum(std::string_view) { SetupEllipsoid(); }

void CMercatorChartBase::SetupEllipsoid()
{
    // The semi-axes shrink with the scale (at 1:40000 semiMajor is 15945.3425), while the series
    // depends on the eccentricity alone.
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
    // Built anew from the fields on each call, so a changed field takes effect at once. The
    // constructor derives its own series; m_inverseSeries is not passed on.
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
    // Not an exact round trip for longitudes beyond 180: 190 goes forward unwrapped and comes back
    // as -170.
    const projection::GeoPoint g = MercatorProjection().Inverse({x, y});
    return {g.lat, g.lon};
}
