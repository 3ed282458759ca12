/*
 * Shows a tiled polyconic raster chart in a view kept inside the image, and converts between
 * positions, ground centimetres and image pixels. Open must succeed first: it reads the header and
 * the palette, then derives the pixel factors and the reference pixel on which the conversions
 * rest. CreateImage renders a whole rectangle, while the four scrolls share one routine that
 * shifts the image and decodes only the uncovered strip. Both work from the same origin pixel and
 * zoom, which CenterOn, SetScaleZoom and a loading Serialize change without rendering anything.
 */
#include "charts/maptech/MaptechPolyconicChart.h"

#include <algorithm>
#include <cmath>

#include "charts/manager/InstalledChartMaptech.h"
#include "charts/maptech/MaptechFrameScroll.h"
#include "model/core/ErrorReport.h"
#include "platform/core/Archive.h"
#include "platform/core/Text.h"

PF_IMPLEMENT_SERIAL(CMaptechPolyconicChart, CPolyconicChartBase, 2)

namespace {

// A radius of 6370 km. Open divides it by the chart scale, which makes it a length on paper: 15925
// cm at 1:40,000.
constexpr double kGridRadiusCm = 6.37e8;
constexpr double kCmPerInch = 2.54;

} // namespace

CMaptechPolyconicChart::CMaptechPolyconicChart() = default;
CMaptechPolyconicChart::~CMaptechPolyconicChart() = default;

void CMaptechPolyconicChart::Serialize(pf::Archive& ar)
{
    // The order of these transfers is the stored layout, so a change here makes existing data load
    // wrongly.
    m_origin.Serialize(ar);
    ar.Transfer(m_originPixel.x);
    ar.Transfer(m_originPixel.y);
    ar.Transfer(m_zoom);
    // A zoom below 1 from a damaged file would divide by zero; a huge one would draw the
    // whole globe's grid lines at every scroll.
    if (ar.IsLoading())
        m_zoom = std::clamp(m_zoom, 1, kLargestChartZoom);
}

bool CMaptechPolyconicChart::ReadHeader(const std::filesystem::path& path)
{
    if (!m_source.ReadHeader(path, m_record != nullptr))
        return false;
    const maptech::MaptechHeader& h = m_source.Header();
    m_scale = h.scale;
    m_title = h.title;
    m_colorCount = h.colorCount;
    m_datumIndex = h.datumIndex;
    m_geodeticDatum = h.datumName;
    m_scanDpi = h.scanDpi;
    m_factorX = h.factorX;
    m_factorY = h.factorY;
    // The NW corner's slot holds the reference position R, although R combines the bottom latitude
    // with the right longitude. ReferencePosition reads it from here.
    m_source.Corners().nw.position = maptech::HeaderPosition(h.imageBottom, h.imageRight);
    m_centralMeridian = h.imageLeft;
    const maptech::CornerPositions neat = maptech::NeatlineCorners(h);
    m_neatlineCorners = {neat.nw, neat.ne, neat.sw, neat.se};
    return true;
}

bool CMaptechPolyconicChart::ReadPalette(const std::filesystem::path& path)
{
    pf::Palette day;
    if (!m_source.ReadPalette(path, ERROR_KIND_GENERAL, nullptr, day))
        return false;
    // Replaces the count that ReadHeader took from the header, so the palette has to be read
    // second.
    m_colorCount = m_source.ColorCount();
    SetPalettes(day);
    return true;
}

bool CMaptechPolyconicChart::Open(CInstalledChart* record)
{
    // A null record or one of another kind stops here, before anything in the chart has changed.
    auto* maptech = dynamic_cast<CInstalledChartMaptech*>(record);
    if (!maptech)
        return false;
    m_record = record;
    m_source.SetHeaderPath(maptech->m_headerPath);
    m_soundingDatum = "Unavailable";
    if (!ReadHeader(maptech->m_headerPath))
        return false;
    if (!ReadPalette(TilePrefix() + "A01"))
        return false;
    m_zoom = 1;
    SetupEllipsoid();
    // Assigned after SetupEllipsoid so that this radius is the one that stands when the
    // projections below run.
    m_semiMajor = projection::kMaptechSemiMajorCm;  // on the ground, not at the chart's scale
    m_gridRadius = kGridRadiusCm / m_scale;

    const maptech::MaptechHeader& h = m_source.Header();
    m_tileColumns = h.TileColumns();
    m_tileRows = h.TileRows();
    m_rasterWidth = h.tileWidth * m_tileColumns;
    m_rasterHeight = h.tileHeight * m_tileRows;

    const LatLon r = ReferencePosition();
    const projection::Projected pr = GeoToPolyconic(r);
    const double scale = double(m_scale);
    // At 254 dpi and 1:40,000 this is 254 / 101600 = 0.0025 pixels per cm, and its inverse is 400
    // cm of ground per pixel.
    m_pixelsPerGroundCm = m_scanDpi / (scale * kCmPerInch);
    m_groundCmPerPixel = (scale * kCmPerInch) / m_scanDpi;
    // Rounded exactly as LatLonToImagePixel rounds a projected point, so R itself comes out as
    // image pixel (0, 0).
    m_referencePixel = {pf::RoundHalfAway(m_pixelsPerGroundCm * pr.x), pf::RoundHalfAway(m_pixelsPerGroundCm * pr.y)};
    m_dateLineEasting = GeoToPolyconic({0.0, 180.0}).x;
    m_leftEasting = pr.x;
    // An easting past the date line's is moved back by twice that value: 2.1e9 with the date line
    // at 2.0e9 becomes -1.9e9.
    if (m_leftEasting > m_dateLineEasting)
        m_leftEasting -= 2 * m_dateLineEasting;

    // Fills in only the corners' tiles and pixel offsets. The positions are left alone, so R
    // survives in the NW corner.
    maptech::SetWholeImage(m_source.Corners(), m_tileColumns, m_tileRows, m_rasterWidth, m_rasterHeight,
                           m_source.FirstTile());
    m_origin = r;
    m_originPixel = {0, 0};
    m_paperCmPerPixel = 1.0 / (m_scanDpi / kCmPerInch);
    return true;
}

std::unique_ptr<CChartBase> CMaptechPolyconicChart::Clone() const
{
    // The clone reads the header and palette again through Open, which resets the view; the view
    // is therefore copied afterwards. The rendered image is not copied, so the clone needs its own
    // CreateImage.
    auto clone = std::make_unique<CMaptechPolyconicChart>();
    clone->Open(m_record);
    clone->m_origin = m_origin;
    clone->m_originPixel = m_originPixel;
    clone->m_zoom = m_zoom;
    return clone;
}

void CMaptechPolyconicChart::RemoveChartFiles()
{
    m_source.RemoveChartFiles(m_record);
}

bool CMaptechPolyconicChart::DecodeTiles(std::int32_t x0, std::int32_t y0, const pf::Rect& r)
{
    return DecodeTilesWithin(x0, y0, r);
}

maptech::TileArea CMaptechPolyconicChart::FrameLimit() const
{
    // CreateImage cuts its region short of the image's last row and column by image
    // pixels, which hides them at zoom 1 only; the strips of the scrolls keep to the same.
    const std::int32_t cut = EffectiveZoom() == 1 ? 2 : 1;
    // With a raster 1000 pixels wide the last column shown is 998 at zoom 1 and 999 at larger
    // zooms, both inclusive.
    return {0, 0, m_rasterWidth - cut, m_rasterHeight - cut};
}

bool CMaptechPolyconicChart::DecodeTilesWithin(std::int32_t x0, std::int32_t y0, const pf::Rect& r,
                                               maptech::ClearUnwritten clear)
{
    // The edges are inclusive, so equal edges still mean one column or row. An inverted rectangle
    // has nothing to draw and counts as success.
    if (r.right < r.left || r.bottom < r.top)
        return true;
    return m_source.DecodeTiles(x0, y0, {r.left, r.top, r.right, r.bottom}, EffectiveZoom(), FrameLimit(), m_image,
                                Document(), clear);
}

std::unique_ptr<CInstalledChartMaptech> CMaptechPolyconicChart::Install(const std::filesystem::path& sourceDirectory,
                                                                        const std::filesystem::path& chartDirectory,
                                                                        const std::string& fileName, bool inPlace,
                                                                        const MaptechInstallContext& context)
{
    return m_source.Install(sourceDirectory, chartDirectory, fileName, inPlace, false, context);
}

bool CMaptechPolyconicChart::CreateImage(const pf::Rect& rect)
{
    m_imageHeight = rect.bottom - rect.top + 1;
    m_imageWidth = rect.right - rect.left + 1;
    m_imageRect = rect;
    // Not cleared first: the decode writes every pixel of the region (0 where no tile
    // reaches), and what lies beyond the region is set to 0 here.
    if (!MakeImage(rect, TilePrefix(), false))
        return false;
    const std::int64_t z = EffectiveZoom();
    pf::Rect region = rect;
    // With 1000 rows, the origin at row 700, zoom 1 and a view 400 high, the region ends at top +
    // 298, which shows row 998. At larger zooms this cut may lie below the rectangle; FrameLimit
    // and the decode's clearing then settle the edge.
    if (m_rasterHeight - 1 < m_imageHeight * z + m_originPixel.y)
        region.bottom = maptech::ClampToInt32(std::int64_t(rect.top) + m_rasterHeight - m_originPixel.y - 2);
    if (m_rasterWidth - 1 < m_imageWidth * z + m_originPixel.x)
        region.right = maptech::ClampToInt32(std::int64_t(rect.left) + m_rasterWidth - m_originPixel.x - 2);
    ClearBeyondRegion(m_image, rect, region);
    return DecodeTilesWithin(m_originPixel.x, m_originPixel.y, region, maptech::ClearUnwritten::All);
}

bool CMaptechPolyconicChart::UpdateImage(const pf::Rect& rect, bool force)
{
    return UpdateImageAsUsual(rect, m_imageRect, force);
}

bool CMaptechPolyconicChart::RebuildImage(const pf::Rect& rect)
{
    return UpdateImageAsUsual(rect, m_imageRect, true);
}

bool CMaptechPolyconicChart::Draw(pf::Dc& dc, const pf::Rect& rect)
{
    return DrawImage(dc, rect);
}

bool CMaptechPolyconicChart::ScrollFramed(maptech::FrameDirection direction, const pf::Rect& rect, std::int32_t& n)
{
    // The plan is made from the origin before the move. The step it settles on goes back to the
    // caller through n even when nothing moves.
    const maptech::FrameScroll s = maptech::PlanFrameScroll(direction, m_originPixel, n, rect, m_imageWidth,
                                                            m_imageHeight, m_rasterWidth, m_rasterHeight,
                                                            EffectiveZoom());
    n = s.n;
    if (!s.moves)
        return true;
    m_originPixel = s.originPixel;
    // The shift must come before the decode, or the freshly drawn strip would be shifted along
    // with the old pixels.
    m_image.Scroll(s.dx, s.dy);
    return DecodeTilesWithin(s.x0, s.y0, s.strip);
}

bool CMaptechPolyconicChart::ScrollNorth(const pf::Rect& rect, std::int32_t& n)
{
    return ScrollFramed(maptech::FrameDirection::North, rect, n);
}

bool CMaptechPolyconicChart::ScrollSouth(const pf::Rect& rect, std::int32_t& n)
{
    return ScrollFramed(maptech::FrameDirection::South, rect, n);
}

bool CMaptechPolyconicChart::ScrollWest(const pf::Rect& rect, std::int32_t& n)
{
    return ScrollFramed(maptech::FrameDirection::West, rect, n);
}

bool CMaptechPolyconicChart::ScrollEast(const pf::Rect& rect, std::int32_t& n)
{
    return ScrollFramed(maptech::FrameDirection::East, rect, n);
}

void CMaptechPolyconicChart::CenterOn(const LatLon& position, const pf::Rect& rect)
{
    if (position.IsUndefined())
        return;
    const pf::Point p = LatLonToImagePixel(position);
    const std::int64_t z = EffectiveZoom();
    const std::int64_t spanX = std::int64_t(rect.right - rect.left) * z;
    const std::int64_t spanY = std::int64_t(rect.bottom - rect.top) * z;
    // Halving before multiplying by z puts the position exactly on a sampled pixel: for a
    // rectangle from 0 to 399 at zoom 2, view column 199 shows it.
    std::int64_t x = p.x - std::int64_t((rect.right - rect.left) / 2) * z;
    std::int64_t y = p.y - std::int64_t((rect.bottom - rect.top) / 2) * z;
    // With 1000 columns and a span of 399, a wanted origin of 701 becomes 600, so the view ends at
    // column 999. If the image is narrower than the view this goes negative, and the limit of 0
    // below wins.
    if (spanX + x > m_rasterWidth - 1)
        x = m_rasterWidth - 1 - spanX;
    if (spanY + y > m_rasterHeight - 1)
        y = m_rasterHeight - 1 - spanY;
    m_originPixel = {maptech::ClampToInt32(std::max<std::int64_t>(x, 0)),
                     maptech::ClampToInt32(std::max<std::int64_t>(y, 0))};
}

pf::Point CMaptechPolyconicChart::LatLonToImagePixel(const LatLon& position) const
{
    // The offset is counted from the reference pixel and then stretched by the header factor:
    // reference 5000, projected 4800 and factor 1.02 give image x 204.
    const projection::Projected p = GeoToPolyconic(position);
    const double k = m_pixelsPerGroundCm;
    return {pf::RoundHalfAway(m_factorX * (double(m_referencePixel.x) - pf::RoundHalfAway(k * p.x))),
            pf::RoundHalfAway(m_factorY * (double(m_referencePixel.y) - pf::RoundHalfAway(k * p.y)))};
}

pf::Point CMaptechPolyconicChart::LatLonToViewPixel(const LatLon& position) const
{
    return ImageToViewPixel(LatLonToImagePixel(position));
}

LatLon CMaptechPolyconicChart::PointToLatLon(const pf::Point& p) const
{
    const pf::Point image = ViewToImagePixel(p.x, p.y);
    // Undoes LatLonToImagePixel up to rounding: image x 204 with factor 1.02 is 200 pixels from
    // reference 5000, and 4800 pixels at 400 cm each give 1920000 cm.
    const double x = (m_referencePixel.x - image.x / m_factorX) * m_groundCmPerPixel;
    const double y = (m_referencePixel.y - image.y / m_factorY) * m_groundCmPerPixel;
    return PolyconicToGeo(x, y);
}

LatLon CMaptechPolyconicChart::PixelToLatLon(std::int32_t x, std::int32_t y) const
{
    // These are view pixels, as in PointToLatLon, not pixels of the whole image.
    return PointToLatLon({x, y});
}

double CMaptechPolyconicChart::PixelsToKm(double, std::int32_t pixels) const
{
    // The latitude plays no part. At 254 dpi a pixel is 0.01 cm of paper, so 100 pixels at zoom 1
    // and 1:40,000 are 40000 cm, or 0.4 km.
    return double(pixels) * EffectiveZoom() * m_scale * m_paperCmPerPixel * 0.00001;
}

void CMaptechPolyconicChart::SetScaleZoom(std::uint32_t, std::int32_t zoom)
{
    // The effective scale is ignored. The origin and the rendered image stay as they were, so the
    // image has to be made again.
    m_zoom = zoom;
}

pf::Size CMaptechPolyconicChart::GetImageSize() const
{
    // Full size at zoom 1, including the last row and column that FrameLimit holds back.
    return {m_rasterWidth, m_rasterHeight};
}
