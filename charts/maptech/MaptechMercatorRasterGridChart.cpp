/*
 * Shows a Maptech Mercator chart as part of an endless plotting grid, so the view may lie partly
 * or wholly off the chart. Margins around the neatline are painted first and the tiles are decoded
 * into the remaining box. A scroll changes the view easting or northing, derives origin and origin
 * pixel from it, shifts the image, repaints the margins and decodes the uncovered strip. CenterOn
 * goes the other way, from pixel to projection. The scrolls need the image and its size from an
 * earlier CreateImage.
 */
#include "charts/maptech/MaptechMercatorRasterGridChart.h"

#include <algorithm>

#include "charts/manager/InstalledChartMaptech.h"
#include "platform/core/Archive.h"

PF_IMPLEMENT_SERIAL(CMaptechMercatorRasterGridChart, CMaptechMercatorRasterChartBase, 2)

namespace {

// Limits instead of wrapping: far from the chart a wrapped pixel could fall back onto it.
std::int32_t Clamp32(std::int64_t v)
{
    return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

CMaptechMercatorRasterGridChart::CMaptechMercatorRasterGridChart() = default;
CMaptechMercatorRasterGridChart::~CMaptechMercatorRasterGridChart() = default;

void CMaptechMercatorRasterGridChart::Serialize(pf::Archive& ar)
{
    // True adds the view easting and northing, from which the scrolls continue.
    SerializeViewState(ar, true);
}

bool CMaptechMercatorRasterGridChart::Open(CInstalledChart* record)
{
    return OpenChart(record, true);
}

std::unique_ptr<CChartBase> CMaptechMercatorRasterGridChart::Clone() const
{
    auto clone = std::make_unique<CMaptechMercatorRasterGridChart>();
    clone->Open(m_record);
    // After Open, which has put the view back at the neatline corner with zoom 1.
    CopyViewStateTo(*clone, true);
    return clone;
}

void CMaptechMercatorRasterGridChart::PaintMargins(const pf::Rect& rect)
{
    // Every view pixel that samples no pixel of the neatline starts as the plotting grid's
    // paper, exactly up to the first and last sampled chart pixels; the plotting grid is
    // then drawn over the margins. (The margins end a whole zoom step short of the chart
    // on its north and west sides when the origin is no whole number of steps from it;
    // the paper covers that row or column.)
    const maptech::TileArea area =
        maptech::AreaOf(m_source.Corners(), m_source.FirstTile().Width(), m_source.FirstTile().Height());
    const std::uint8_t white = std::uint8_t(NearestToWhite());
    const pf::Rect view{rect.left, rect.top, rect.right + 1, rect.bottom + 1};  // exclusive edges
    // The box holds the view pixels that sample the neatline, inclusive on all four sides. No box
    // means that the neatline is out of view and the whole view becomes paper.
    const std::optional<maptech::InclusiveRect> box = maptech::ViewBoxOf(
        area, m_originPixel.x, m_originPixel.y, EffectiveZoom(), {rect.left, rect.top, rect.right, rect.bottom});
    if (!box) {
        m_image.Fill(view, white);
    } else {
        // Top and bottom bands run the full width, and the side bands fill only the rows between
        // them. For a view of 0 to 99 both ways and a box of columns 20 to 79, rows 30 to 69, the
        // fills cover rows 0 to 29, rows 70 to 99, then columns 0 to 19 and 80 to 99 of rows 30 to
        // 69.
        m_image.Fill({view.left, view.top, view.right, box->top}, white);
        m_image.Fill({view.left, box->bottom + 1, view.right, view.bottom}, white);
        m_image.Fill({view.left, box->top, box->left, box->bottom + 1}, white);
        m_image.Fill({box->right + 1, box->top, view.right, box->bottom + 1}, white);
    }
    FillMargins(m_originPixel.x, m_originPixel.y, rect);
}

bool CMaptechMercatorRasterGridChart::CreateImage(const pf::Rect& rect)
{
    SetImageRect(rect);
    // Not cleared first: the margins are painted around the neatline's box and the tiles
    // fill the box (0 where a failure stops them).
    if (!MakeImage(rect, TilePrefix(), false))
        return false;
    PaintMargins(rect);
    return DecodeTiles(m_originPixel.x, m_originPixel.y, rect, maptech::ClearUnwritten::AfterFailure);
}

bool CMaptechMercatorRasterGridChart::UpdateImage(const pf::Rect& rect, bool force)
{
    // Brings the degrees per view pixel in line with a zoom changed since the last image.
    m_degPerPixel = m_zoom * m_degPerImagePixel;
    return UpdateImageAsUsual(rect, m_imageRect, force);
}

bool CMaptechMercatorRasterGridChart::RebuildImage(const pf::Rect& rect)
{
    return UpdateImageAsUsual(rect, m_imageRect, true);
}

bool CMaptechMercatorRasterGridChart::Draw(pf::Dc& dc, const pf::Rect& rect)
{
    return DrawImage(dc, rect);
}

void CMaptechMercatorRasterGridChart::FollowViewProjection()
{
    m_origin = MercatorToGeo(m_viewEasting, m_viewNorthing);
    // ImagePixelOf still works from the previous origin pixel here, so it picks the world copy
    // nearest the old view. A scroll across the 180-degree meridian thus continues smoothly
    // instead of jumping a world width.
    m_originPixel = ImagePixelOf(m_origin);
}

bool CMaptechMercatorRasterGridChart::ScrollNorth(const pf::Rect& rect, std::int32_t& n)
{
    if (m_origin.latitude >= 90 || n <= 0) {
        n = 0;
        return true;
    }
    // Keeps at least one old row: with rows 0 to 599, a step of 700 becomes 599. In a view of one
    // row n becomes 0 and the strip is empty, which decodes as success.
    n = std::min(n, rect.bottom);
    m_viewNorthing += EffectiveZoom() * m_unitsPerPixelY * n;
    FollowViewProjection();
    m_image.Scroll(0, n);
    PaintMargins(rect);
    // The strip is counted from row and column 0, so the scrolls expect `rect` to start there.
    return DecodeTiles(m_originPixel.x, m_originPixel.y, {0, 0, rect.right, n - 1});
}

bool CMaptechMercatorRasterGridChart::ScrollSouth(const pf::Rect& rect, std::int32_t& n)
{
    // Written as a negation so that a NaN latitude also stops the scroll.
    if (!(m_origin.latitude > -90) || n <= 0) {
        n = 0;
        return true;
    }
    if (n > rect.bottom)
        n = rect.bottom - 1;
    // The cut above can leave nothing to scroll: a bottom of 1 gives 0 and a bottom of 0 gives -1.
    if (n <= 0) {
        n = 0;
        return true;
    }
    const std::int64_t z = EffectiveZoom();
    m_viewNorthing -= m_unitsPerPixelY * n * z;
    FollowViewProjection();
    m_image.Scroll(0, -n);
    PaintMargins(rect);
    // Finds the image row of the first uncovered view row. With height 600, n 50, zoom 2 and the
    // new origin y 100, it is 550 * 2 + 100 = 1200, shown at view row 550.
    return DecodeTiles(m_originPixel.x, Clamp32((m_imageHeight - n) * z + m_originPixel.y),
                       {0, rect.bottom - n + 1, rect.right, rect.bottom});
}

bool CMaptechMercatorRasterGridChart::ScrollEast(const pf::Rect& rect, std::int32_t& n)
{
    if (n <= 0) {
        n = 0;
        return true;
    }
    const std::int64_t z = EffectiveZoom();
    // There is no stop at a chart edge or meridian, as the grid goes on around the globe. A step
    // of the full width replaces the whole picture.
    n = std::min(n, m_imageWidth);
    m_viewEasting -= m_unitsPerPixelX * z * n;
    FollowViewProjection();
    m_image.Scroll(-n, 0);
    PaintMargins(rect);
    // The strip reaches the view's last row: the image moved as a whole.
    return DecodeTiles(Clamp32((m_imageWidth - n) * z + m_originPixel.x), m_originPixel.y,
                       {m_imageWidth - n, 0, rect.right, rect.bottom});
}

bool CMaptechMercatorRasterGridChart::ScrollWest(const pf::Rect& rect, std::int32_t& n)
{
    if (n <= 0) {
        n = 0;
        return true;
    }
    n = std::min(n, m_imageWidth);
    m_viewEasting += EffectiveZoom() * m_unitsPerPixelX * n;
    FollowViewProjection();
    m_image.Scroll(n, 0);
    PaintMargins(rect);
    // The uncovered columns are the view's first, so the new origin pixel is already their
    // starting point.
    return DecodeTiles(m_originPixel.x, m_originPixel.y, {0, 0, n - 1, m_imageHeight - 1});
}

void CMaptechMercatorRasterGridChart::CenterOn(const LatLon& position, const pf::Rect& rect)
{
    // An undefined position would put the view at the projection of 999.999 degrees.
    if (position.IsUndefined())
        return;
    const pf::Point p = ImagePixelOf(position);
    const std::int64_t z = EffectiveZoom();
    // Unlike the frame chart, nothing holds the view on the raster. With p.x 100, columns 0 to 799
    // and zoom 2, the origin is 100 - 798 = -698, and the chart's left edge appears at view column
    // 349.
    m_originPixel = {Clamp32(p.x - std::int64_t((rect.right - rect.left) / 2) * z),
                     Clamp32(p.y - std::int64_t((rect.bottom - rect.top) / 2) * z)};
    // The projection follows the new pixel, and the origin then follows the projection, so the
    // three agree for the next scroll.
    SetViewProjectionFromOrigin();
    m_origin = MercatorToGeo(m_viewEasting, m_viewNorthing);
}

LatLon CMaptechMercatorRasterGridChart::PixelToLatLon(std::int32_t x, std::int32_t y) const
{
    return PositionOfViewPoint(x, y);
}

LatLon CMaptechMercatorRasterGridChart::PointToLatLon(const pf::Point& p) const
{
    return PositionOfViewPoint(p.x, p.y);
}

pf::Point CMaptechMercatorRasterGridChart::LatLonToImagePixel(const LatLon& position) const
{
    return ImagePixelOf(position);
}

pf::Point CMaptechMercatorRasterGridChart::LatLonToViewPixel(const LatLon& position) const
{
    return ViewPixelOf(position);
}

double CMaptechMercatorRasterGridChart::PixelsToKm(double latitude, std::int32_t pixels) const
{
    // `pixels` are view pixels; the zoom is applied inside KmOfPixels.
    return KmOfPixels(latitude, pixels);
}

void CMaptechMercatorRasterGridChart::SetScaleZoom(std::uint32_t, std::int32_t zoom)
{
    m_zoom = zoom;
}

pf::Size CMaptechMercatorRasterGridChart::GetImageSize() const
{
    // The raster alone; the plotting grid around it has no size of its own.
    return {m_rasterWidth, m_rasterHeight};
}
