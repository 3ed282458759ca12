/*
 * Shows a Maptech Mercator chart with the view held inside the raster. CreateImage decodes the
 * part of the view the raster covers and blanks the rest. The four scrolls share ScrollFramed,
 * which lets PlanFrameScroll limit the step, shifts the existing image and decodes only the
 * uncovered strip. They therefore need the image and its size from an earlier CreateImage.
 * CenterOn moves the origin without drawing, so the picture follows at a later update.
 */
#include "charts/maptech/MaptechMercatorRasterFrameChart.h"

#include <algorithm>

#include "charts/manager/InstalledChartMaptech.h"
#include "charts/maptech/MaptechFrameScroll.h"
#include "model/core/ErrorReport.h"
#include "platform/core/Archive.h"

PF_IMPLEMENT_SERIAL(CMaptechMercatorRasterFrameChart, CMaptechMercatorRasterChartBase, 2)

using maptech::ClampToInt32;

CMaptechMercatorRasterFrameChart::CMaptechMercatorRasterFrameChart() = default;
CMaptechMercatorRasterFrameChart::~CMaptechMercatorRasterFrameChart() = default;

void CMaptechMercatorRasterFrameChart::Serialize(pf::Archive& ar)
{
    SerializeViewState(ar, false);
}

bool CMaptechMercatorRasterFrameChart::Open(CInstalledChart* record)
{
    // False asks for tile records of the whole image, since a frame shows what lies outside the
    // neatline too.
    return OpenChart(record, false);
}

std::unique_ptr<CChartBase> CMaptechMercatorRasterFrameChart::Clone() const
{
    auto clone = std::make_unique<CMaptechMercatorRasterFrameChart>();
    // Open comes first because it resets the zoom to 1 and the origin to the neatline corner; the
    // copied view state then replaces both.
    clone->Open(m_record);
    CopyViewStateTo(*clone, false);
    return clone;
}

maptech::TileArea CMaptechMercatorRasterFrameChart::FrameLimit() const
{
    // Consistent with CreateImage's cut of its region, for the strips of the scrolls too.
    return {0, 0, m_rasterWidth - 2, m_rasterHeight - 2};
}

bool CMaptechMercatorRasterFrameChart::CreateImage(const pf::Rect& rect)
{
    SetImageRect(rect);
    // Not cleared first: the decode writes every pixel of the region (0 where no tile
    // reaches), and what lies beyond the region is set to 0 here.
    if (!MakeImage(rect, TilePrefix(), false))
        return false;
    // 64-bit, so that the products of image size and zoom below cannot overflow.
    const std::int64_t z = EffectiveZoom();
    pf::Rect region = rect;
    // The region ends at the last view row whose image pixel lies within FrameLimit. With a raster
    // height of 1000, zoom 2, origin y 500 and an image height of 400, 999 is less than 1300, so
    // the bottom becomes top + 498 / 2 = top + 249, which samples image row 998.
    if (m_rasterHeight - 1 < m_imageHeight * z + m_originPixel.y)
        region.bottom = ClampToInt32(rect.top + (std::int64_t(m_rasterHeight) - m_originPixel.y - 2) / z);
    if (m_rasterWidth - 1 < m_imageWidth * z + m_originPixel.x)
        region.right = ClampToInt32(rect.left + (std::int64_t(m_rasterWidth) - m_originPixel.x - 2) / z);
    ClearBeyondRegion(m_image, rect, region);
    // The cut moves only the right and bottom edges, so the origin pixel still belongs to the
    // region's upper left.
    return DecodeTilesWithin(m_originPixel.x, m_originPixel.y, region, FrameLimit(), maptech::ClearUnwritten::All);
}

bool CMaptechMercatorRasterFrameChart::UpdateImage(const pf::Rect& rect, bool force)
{
    // SetScaleZoom stores nothing but the zoom, so the degrees per view pixel are brought up to
    // date here, before the image is made.
    m_degPerPixel = m_zoom * m_degPerImagePixel;
    return UpdateImageAsUsual(rect, m_imageRect, force);
}

bool CMaptechMercatorRasterFrameChart::RebuildImage(const pf::Rect& rect)
{
    return UpdateImageAsUsual(rect, m_imageRect, true);
}

bool CMaptechMercatorRasterFrameChart::Draw(pf::Dc& dc, const pf::Rect& rect)
{
    return DrawImage(dc, rect);
}

bool CMaptechMercatorRasterFrameChart::ScrollFramed(maptech::FrameDirection direction, const pf::Rect& rect,
                                                    std::int32_t& n)
{
    const std::int32_t z = EffectiveZoom();
    const maptech::FrameScroll s = maptech::PlanFrameScroll(direction, m_originPixel, n, rect, m_imageWidth,
                                                            m_imageHeight, m_rasterWidth, m_rasterHeight, z);
    // The caller gets back the step really taken. When nothing moves, origin and image stay as
    // they are and the call still succeeds.
    n = s.n;
    if (!s.moves)
        return true;
    // n counts view pixels, so n * z image pixels are converted: 10 pixels at zoom 2 and 0.01
    // units each move the view by 0.2. North and west add because northings and eastings grow that
    // way.
    switch (direction) {
    case maptech::FrameDirection::North: m_viewNorthing += m_unitsPerPixelY * n * z; break;
    case maptech::FrameDirection::South: m_viewNorthing -= m_unitsPerPixelY * n * z; break;
    case maptech::FrameDirection::West: m_viewEasting += z * m_unitsPerPixelX * n; break;
    case maptech::FrameDirection::East: m_viewEasting -= m_unitsPerPixelX * n * z; break;
    }
    m_originPixel = s.originPixel;
    // The old picture has to move before the strip is decoded, or the new pixels would be shifted
    // along with it.
    m_image.Scroll(s.dx, s.dy);
    return DecodeTilesWithin(s.x0, s.y0, s.strip, FrameLimit());
}

bool CMaptechMercatorRasterFrameChart::ScrollNorth(const pf::Rect& rect, std::int32_t& n)
{
    return ScrollFramed(maptech::FrameDirection::North, rect, n);
}

bool CMaptechMercatorRasterFrameChart::ScrollSouth(const pf::Rect& rect, std::int32_t& n)
{
    return ScrollFramed(maptech::FrameDirection::South, rect, n);
}

bool CMaptechMercatorRasterFrameChart::ScrollWest(const pf::Rect& rect, std::int32_t& n)
{
    return ScrollFramed(maptech::FrameDirection::West, rect, n);
}

bool CMaptechMercatorRasterFrameChart::ScrollEast(const pf::Rect& rect, std::int32_t& n)
{
    return ScrollFramed(maptech::FrameDirection::East, rect, n);
}

void CMaptechMercatorRasterFrameChart::CenterOn(const LatLon& position, const pf::Rect& rect)
{
    if (position.IsUndefined())
        return;
    const pf::Point p = ImagePixelOf(position);
    const std::int64_t z = EffectiveZoom();
    std::int64_t x = p.x - std::int64_t((rect.right - rect.left) / 2) * z;
    std::int64_t y = p.y - std::int64_t((rect.bottom - rect.top) / 2) * z;
    // If the view would pass the right edge, it is pushed back. With a raster 1000 wide, columns 0
    // to 399, zoom 2 and p.x 900, x is first 502 and then 1000 - 798 - 1 = 201.
    if (m_rasterWidth - 1 < std::int64_t(rect.right - rect.left) * z + x)
        x = m_rasterWidth + z * (rect.left - rect.right) - 1;
    if (m_rasterHeight - 1 < z * (rect.bottom - rect.top) + y)
        y = m_rasterHeight - z * (rect.bottom - rect.top) - 1;
    // The limit at 0 comes last, so a raster smaller than the view starts at the view's upper
    // left.
    m_originPixel = {ClampToInt32(std::max<std::int64_t>(x, 0)), ClampToInt32(std::max<std::int64_t>(y, 0))};
    SetViewProjectionFromOrigin();
    // Taken back from the rounded and limited pixel, so m_origin agrees with what is shown and not
    // with the requested position.
    m_origin = MercatorToGeo(m_viewEasting, m_viewNorthing);
}

LatLon CMaptechMercatorRasterFrameChart::PixelToLatLon(std::int32_t x, std::int32_t y) const
{
    return PositionOfViewPoint(x, y);
}

LatLon CMaptechMercatorRasterFrameChart::PointToLatLon(const pf::Point& p) const
{
    return PositionOfViewPoint(p.x, p.y);
}

pf::Point CMaptechMercatorRasterFrameChart::LatLonToImagePixel(const LatLon& position) const
{
    // The result is not limited to the raster, so a position off the chart gives a negative or too
    // large pixel.
    return ImagePixelOf(position);
}

pf::Point CMaptechMercatorRasterFrameChart::LatLonToViewPixel(const LatLon& position) const
{
    return ViewPixelOf(position);
}

double CMaptechMercatorRasterFrameChart::PixelsToKm(double latitude, std::int32_t pixels) const
{
    return KmOfPixels(latitude, pixels);
}

void CMaptechMercatorRasterFrameChart::SetScaleZoom(std::uint32_t, std::int32_t zoom)
{
    // The picture keeps its old zoom until the image is made again.
    m_zoom = zoom;
}

pf::Size CMaptechMercatorRasterFrameChart::GetImageSize() const
{
    // The full raster, including the last row and column that FrameLimit leaves out.
    return {m_rasterWidth, m_rasterHeight};
}
