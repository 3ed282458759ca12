/*
 * Turns a Maptech header and its first tile into a calibrated Mercator chart, and converts between
 * positions, image pixels and view pixels for the two chart variants. OpenChart runs in a fixed
 * order (header, ellipsoid, palette, raster size, calibration, corner pixels, tile records, view
 * origin) because later steps use results of earlier ones. Eastings grow westward and northings
 * northward, so image x and y are both subtracted from the left and top edges. The variants share
 * m_originPixel, the image pixel at the view's upper left, on which decoding, scrolling and the
 * choice of world copy depend.
 */
#include "charts/maptech/MaptechMercatorRasterChartBase.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "charts/manager/InstalledChartMaptech.h"
#include "model/core/ErrorReport.h"
#include "model/core/MessageBox.h"
#include "platform/core/Archive.h"
#include "platform/core/Text.h"

PF_IMPLEMENT_SERIAL(CMaptechMercatorRasterChartBase, CMercatorChartBase, 2)

namespace {

// 6.37e8 cm is a radius of 6370 km. Calibrate divides it by the scale, so at 1:40000 m_gridRadius
// becomes 15925.
constexpr double kGridRadiusCm = 6.37e8;

maptech::TileArea NoLimit()
{
    // The full 32-bit range excludes no image pixel, which lets DecodeTiles share
    // DecodeTilesWithin.
    return {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min(),
            std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()};
}

// West-positive degrees from the left edge to the right edge, in (0, 360].
double LongitudeSpan(double left, double right)
{
    // fmod keeps the sign of its first operand, so a left edge of -175 and a right edge of 175
    // give -350, which the addition turns into 10. Equal edges give 0 and count as a full turn of
    // 360, so the span is not zero.
    double span = std::fmod(left - right, 360.0);
    if (span <= 0.0)
        span += 360.0;
    return span;
}

} // namespace

CMaptechMercatorRasterChartBase::CMaptechMercatorRasterChartBase() = default;
CMaptechMercatorRasterChartBase::~CMaptechMercatorRasterChartBase() = default;

bool CMaptechMercatorRasterChartBase::Open(CInstalledChart*) { return false; }
std::unique_ptr<CChartBase> CMaptechMercatorRasterChartBase::Clone() const { return nullptr; }
bool CMaptechMercatorRasterChartBase::CreateImage(const pf::Rect&) { return true; }
bool CMaptechMercatorRasterChartBase::UpdateImage(const pf::Rect&, bool) { return true; }
bool CMaptechMercatorRasterChartBase::RebuildImage(const pf::Rect&) { return true; }
bool CMaptechMercatorRasterChartBase::Draw(pf::Dc&, const pf::Rect&) { return true; }
bool CMaptechMercatorRasterChartBase::ScrollNorth(const pf::Rect&, std::int32_t&) { return true; }
bool CMaptechMercatorRasterChartBase::ScrollEast(const pf::Rect&, std::int32_t&) { return true; }
bool CMaptechMercatorRasterChartBase::ScrollSouth(const pf::Rect&, std::int32_t&) { return true; }
bool CMaptechMercatorRasterChartBase::ScrollWest(const pf::Rect&, std::int32_t&) { return true; }

void CMaptechMercatorRasterChartBase::RemoveChartFiles()
{
    m_source.RemoveChartFiles(m_record);
}

bool CMaptechMercatorRasterChartBase::ReadHeader(const std::filesystem::path& path)
{
    if (!m_source.ReadHeader(path, m_record != nullptr))
        return false;
    const maptech::MaptechHeader& h = m_source.Header();
    m_scale = h.scale;
    m_title = h.title;
    m_colorCount = h.colorCount;
    m_geodeticDatum = h.datumName;
    const maptech::CornerPositions image = maptech::ImageCorners(h);
    // The tile corners take the image's edges, which Calibrate projects. m_corners takes the
    // neatline, whose pixels OpenChart works out after the calibration.
    maptech::TileCorners& tiles = m_source.Corners();
    tiles.nw.position = image.nw;
    tiles.ne.position = image.ne;
    tiles.sw.position = image.sw;
    tiles.se.position = image.se;
    const maptech::CornerPositions neat = maptech::NeatlineCorners(h);
    m_corners[CORNER_NW].position = neat.nw;
    m_corners[CORNER_NE].position = neat.ne;
    m_corners[CORNER_SW].position = neat.sw;
    m_corners[CORNER_SE].position = neat.se;
    return true;
}

bool CMaptechMercatorRasterChartBase::ReadPalette(const std::filesystem::path& path)
{
    pf::Palette day;
    if (!m_source.ReadPalette(path, ERROR_KIND_CHART, Document(), day))
        return false;
    // The count found with the tile replaces the one ReadHeader took from the header.
    m_colorCount = m_source.ColorCount();
    SetPalettes(day);
    return true;
}

bool CMaptechMercatorRasterChartBase::DecodeTiles(std::int32_t x0, std::int32_t y0, const pf::Rect& r,
                                                  maptech::ClearUnwritten clear)
{
    return DecodeTilesWithin(x0, y0, r, NoLimit(), clear);
}

bool CMaptechMercatorRasterChartBase::DecodeTilesWithin(std::int32_t x0, std::int32_t y0, const pf::Rect& r,
                                                        const maptech::TileArea& limit, maptech::ClearUnwritten clear)
{
    // The edges are inclusive, so right equal to left is still one column wide and only a smaller
    // value is empty. Nothing to draw counts as success, for instance the strip of a scroll that
    // was cut to 0 rows.
    if (r.right < r.left || r.bottom < r.top)
        return true;
    return m_source.DecodeTiles(x0, y0, {r.left, r.top, r.right, r.bottom}, EffectiveZoom(), limit, m_image,
                                Document(), clear);
}

std::unique_ptr<CInstalledChartMaptech> CMaptechMercatorRasterChartBase::Install(
    const std::filesystem::path& sourceDirectory, const std::filesystem::path& chartDirectory,
    const std::string& fileName, bool inPlace, const MaptechInstallContext& context)
{
    return m_source.Install(sourceDirectory, chartDirectory, fileName, inPlace, true, context);
}

// Needs the header's edges, the ellipsoid and the raster size, so OpenChart calls it after those
// are set. A raster width or height of 0 makes a quotient infinite or NaN, which the final test
// turns into false.
bool CMaptechMercatorRasterChartBase::Calibrate()
{
    const maptech::MaptechHeader& h = m_source.Header();
    const maptech::TileCorners& tiles = m_source.Corners();
    const projection::Projected nw = GeoToMercator(tiles.nw.position);
    const projection::Projected sw = GeoToMercator(tiles.sw.position);
    // The width comes from the longitude span, because the difference of the two projected edges
    // could be off by a world width across the 180-degree meridian. A span of 10 degrees over 5000
    // pixels gives m_semiMajor * 0.1745 / 5000.
    m_unitsPerPixelX = m_semiMajor * LongitudeSpan(h.imageLeft, h.imageRight) * projection::kDegToRad / m_rasterWidth;
    m_unitsPerPixelY = std::fabs(nw.y - sw.y) / m_rasterHeight;
    m_dateLineEasting = GeoToMercator({0.0, 180.0}).x;
    m_leftEasting = nw.x;
    // A left edge beyond the 180-degree meridian moves by one world width: 185 degrees
    // west-positive becomes -175.
    if (m_leftEasting > m_dateLineEasting)
        m_leftEasting -= 2 * m_dateLineEasting;
    m_topNorthing = nw.y;
    m_gridRadius = kGridRadiusCm / m_scale;
    m_gridUnitsPerPixel = m_unitsPerPixelX;
    // Edges that clamp to the same latitude (both beyond a pole) leave no pixel height.
    return std::isfinite(m_unitsPerPixelY) && m_unitsPerPixelY > 0.0 && std::isfinite(m_unitsPerPixelX)
           && m_unitsPerPixelX > 0.0;
}

bool CMaptechMercatorRasterChartBase::OpenChart(CInstalledChart* record, bool neatlineTiles)
{
    auto* maptech = dynamic_cast<CInstalledChartMaptech*>(record);
    if (!maptech)
        return false;
    // Set before ReadHeader, which takes a non-null record as the sign that a chart is being
    // opened. It stays set when a later step fails.
    m_record = record;
    m_source.SetHeaderPath(maptech->m_headerPath);
    m_soundingDatum = "Unavailable";
    if (!ReadHeader(maptech->m_headerPath))
        return false;
    SetupEllipsoid();
    if (!ReadPalette(TilePrefix() + "A01"))
        return false;

    // ReadPalette also reads the tile size, so columns, rows and raster size are worked out after
    // it.
    const maptech::MaptechHeader& h = m_source.Header();
    m_zoom = 1;
    m_tileColumns = h.TileColumns();
    m_tileRows = h.TileRows();
    m_rasterWidth = h.tileWidth * m_tileColumns;
    m_rasterHeight = m_tileRows * h.tileHeight;
    if (!Calibrate()) {
        const maptech::MaptechMessage m = maptech::ProjectionCorruptMessage();
        ShowMessageBox({m.caption, m.text, MB_OK});
        return false;
    }

    // The corners can become pixels only now that the left and top edges and the units per pixel
    // are known.
    for (ChartCorner& c : m_corners)
        c.pixel = ImagePixelOf(c.position);
    maptech::TileCorners& tiles = m_source.Corners();
    // The neatline rectangle takes left and top from the north-west corner, right from the
    // north-east and bottom from the south-west; the south-east corner does not enter.
    if (neatlineTiles)
        maptech::SetNeatline(tiles,
                             {m_corners[CORNER_NW].pixel.x, m_corners[CORNER_NW].pixel.y,
                              m_corners[CORNER_NE].pixel.x, m_corners[CORNER_SW].pixel.y},
                             m_tileColumns, m_tileRows, m_source.FirstTile());
    else
        maptech::SetWholeImage(tiles, m_tileColumns, m_tileRows, m_rasterWidth, m_rasterHeight,
                               m_source.FirstTile());

    m_origin = m_corners[CORNER_NW].position;
    m_originPixel = m_corners[CORNER_NW].pixel;
    SetViewProjectionFromOrigin();
    return true;
}

// Must follow a change of m_originPixel that was not itself derived from the view projection. With
// a left easting of 100, 0.01 units per pixel and origin pixel x 500, the view easting is 95; a
// negative origin pixel gives a value west of the chart.
void CMaptechMercatorRasterChartBase::SetViewProjectionFromOrigin()
{
    m_viewEasting = m_leftEasting - m_originPixel.x * m_unitsPerPixelX;
    m_viewNorthing = m_topNorthing - m_originPixel.y * m_unitsPerPixelY;
}

// Worked out from m_originPixel and not read from m_viewEasting, which the frame chart neither
// stores in the state file nor hands to a clone.
double CMaptechMercatorRasterChartBase::ReferenceEasting() const
{
    return m_leftEasting - double(m_originPixel.x) * m_unitsPerPixelX;
}

pf::Point CMaptechMercatorRasterChartBase::ImagePixelOf(const LatLon& position) const
{
    const projection::Projected p = GeoToMercator(position);
    // Without this step a position just across the 180-degree meridian would land a whole world
    // width away from the view.
    const double x = projection::NearestWorldCopy(p.x, m_dateLineEasting, ReferenceEasting());
    return {pf::RoundHalfAway((m_leftEasting - x) / m_unitsPerPixelX),
            pf::RoundHalfAway((m_topNorthing - p.y) / m_unitsPerPixelY)};
}

pf::Point CMaptechMercatorRasterChartBase::ViewPixelOf(const LatLon& position) const
{
    return ImageToViewPixel(ImagePixelOf(position));
}

LatLon CMaptechMercatorRasterChartBase::PositionOfViewPoint(std::int32_t x, std::int32_t y) const
{
    // Going to an image pixel first takes zoom and origin into account, so only the calibration is
    // left to undo.
    const pf::Point image = ViewToImagePixel(x, y);
    return MercatorToGeo(m_leftEasting - image.x * m_unitsPerPixelX, m_topNorthing - image.y * m_unitsPerPixelY);
}

double CMaptechMercatorRasterChartBase::KmOfPixels(double latitude, std::int32_t pixels) const
{
    const double phi = latitude * projection::kDegToRad;
    const double s = std::sin(phi);
    // This is the Mercator stretch at the latitude, by which the projected length is divided. On a
    // sphere at 60 degrees it is 2: 100 pixels at zoom 1, scale 40000 and 0.01 cm per pixel are
    // 40000 cm on the projection, hence 0.2 km, against 0.4 km at the equator.
    const double secant = std::sqrt(1.0 - m_eccentricitySq * s * s) / std::cos(phi);
    return double(pixels) * EffectiveZoom() * m_scale * m_unitsPerPixelX / (secant * 100000.0);
}

void CMaptechMercatorRasterChartBase::SetImageRect(const pf::Rect& rect)
{
    // Both edges belong to the view, hence the added 1: rows 0 to 599 make a height of 600.
    m_imageHeight = rect.bottom - rect.top + 1;
    m_imageWidth = rect.right - rect.left + 1;
    m_imageRect = rect;
}

void CMaptechMercatorRasterChartBase::SerializeViewState(pf::Archive& ar, bool withViewProjection)
{
    // The same calls save and load, so their order is the layout in the state file and must not
    // change.
    m_origin.Serialize(ar);
    ar.Transfer(m_originPixel.x);
    ar.Transfer(m_originPixel.y);
    ar.Transfer(m_zoom);
    if (withViewProjection) {
        ar.Transfer(m_viewEasting);
        ar.Transfer(m_viewNorthing);
    }
    // A zoom below 1 from a damaged file would divide by zero; a huge one would draw the
    // whole globe's grid lines at every scroll.
    if (ar.IsLoading())
        m_zoom = std::clamp(m_zoom, 1, kLargestChartZoom);
}

// Expects `other` to be already opened on the same record, which supplies calibration and tiles.
// The view image is not copied.
void CMaptechMercatorRasterChartBase::CopyViewStateTo(CMaptechMercatorRasterChartBase& other,
                                                      bool withViewProjection) const
{
    other.m_origin = m_origin;
    other.m_originPixel = m_originPixel;
    other.m_zoom = m_zoom;
    other.m_corners[CORNER_NW].position = m_corners[CORNER_NW].position;
    other.m_originNorthing = m_originNorthing;
    other.m_degPerPixel = m_degPerPixel;
    if (withViewProjection) {
        other.m_viewEasting = m_viewEasting;
        other.m_viewNorthing = m_viewNorthing;
    }
}
