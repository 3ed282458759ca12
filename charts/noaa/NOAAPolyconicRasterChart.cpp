/*
 * Shows a NOAA raster in the polyconic projection and builds the installed-chart record for such a
 * file. Opening and installing meet in TakeRecordValues and Calibrate: Open starts from a stored
 * record, while Install goes through InstallFile and ReadRecord, which make one from the file's
 * header. Calibrate fits pixel size, offsets and skew to the reference points, and the conversions
 * between positions and pixels use the result, so it must succeed before they are called. Drawing
 * runs from CreateImage or Scroll through DrawRegion to DecodeRows, with m_originPixel and the
 * zoom as the shared view state.
 */
#include "charts/noaa/NOAAPolyconicRasterChart.h"

#include <algorithm>
#include <cmath>

#include "charts/bsb/BsbCalibration.h"
#include "charts/bsb/BsbRowDecoder.h"
#include "charts/manager/InstalledChartList.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/noaa/NOAAChartFile.h"
#include "charts/noaa/NOAAMercatorRasterChartBase.h"
#include "charts/core/RasterFit.h"
#include "model/core/MessageBox.h"
#include "platform/core/Archive.h"
#include "platform/core/Text.h"

PF_IMPLEMENT_SERIAL(CNOAAPolyconicRasterChart, CPolyconicChartBase, 2)

namespace {

using noaa::ShowChartDataError;

// The BSB header is read, checked and turned into a record by the one BSB reader of the
// program; the polyconic chart only adds its own values to that record.
class HeaderReader final : public CNOAAMercatorRasterChartBase {
public:
    bool Read(const std::filesystem::path& path, const std::string& fileName)
    {
        // The same derivation as in ReadRecord, so reader and chart carry the same number.
        m_number = noaa::ChartNumberOf(fileName);
        return ReadHeader(path, fileName);
    }
};

} // namespace

CNOAAPolyconicRasterChart::CNOAAPolyconicRasterChart() = default;
CNOAAPolyconicRasterChart::~CNOAAPolyconicRasterChart() = default;

void CNOAAPolyconicRasterChart::Serialize(pf::Archive& ar)
{
    noaa::SerializeFrameViewState(ar, m_origin, m_originPixel, m_zoom);
}

// Copies what Calibrate and the decoder need, for Open and for ReadRecord alike, so a chart is
// calibrated from the same fields when it is installed and when it is opened. The palette is not
// among them; Open sets it separately.
void CNOAAPolyconicRasterChart::TakeRecordValues(const CInstalledChartNOAARaster& rec)
{
    m_number = rec.m_number;
    m_sourceEdition = rec.m_sourceEdition;
    m_rasterEdition = rec.m_rasterEdition;
    m_editionDate = rec.m_editionDate;
    m_depthUnits = rec.m_depthUnits;
    m_projection = rec.m_projection;
    m_soundingDatum = rec.m_soundingDatum;
    m_geodeticDatum = rec.m_geodeticDatum;
    m_title = rec.m_title;
    m_version = rec.m_version;
    m_pixelSizeX = rec.m_pixelSizeX;
    m_pixelSizeY = rec.m_pixelSizeY;
    m_rasterHeight = rec.m_rasterHeight;
    m_rasterWidth = rec.m_rasterWidth;
    m_colorCount = rec.ColorCount();
    m_ost = rec.m_ost;
    m_ifm = rec.m_ifm;
    m_scale = rec.m_scale;
    m_colorShift = rec.m_colorShift;
    m_runMask = rec.m_runMask;
    // The record's skew goes into both members. Calibrate gives m_headerSkew to the fit and
    // replaces m_skew with the fitted angle, so m_headerSkew keeps the record's own value.
    m_headerSkew = rec.m_skew;
    m_skew = rec.m_skew;
    m_blackIndex = rec.m_blackIndex;
    m_centralMeridian = rec.m_projParam;
    m_gridRadius = rec.m_calibration[3];
    m_refPositions = rec.m_refPositions;
    m_refPixels = rec.m_refPixels;
    m_plyPositions = rec.m_plyPositions;
}

bool CNOAAPolyconicRasterChart::Open(CInstalledChart* record)
{
    auto* rec = dynamic_cast<CInstalledChartNOAARaster*>(record);
    if (!rec)
        return false;
    // Kept because Clone opens the copy from this record and RemoveChartFiles passes it on.
    m_record = rec;
    m_chartPath = rec->m_chartPath;
    m_number = rec->m_number;
    if (!noaa::OpenRecordFile(m_file, *rec))
        return false;
    TakeRecordValues(*rec);
    SetPalettes(rec->m_palette);
    // Has to follow TakeRecordValues, which supplies the raster's height and width.
    m_rowEntries.Reset(m_rasterHeight, m_rasterWidth);
    m_originPixel = {0, 0};
    m_zoom = 1;
    if (!Calibrate(m_geodeticDatum)) {
        ShowChartDataError(m_number);
        return false;
    }
    // Has to follow Calibrate: the position of image pixel (0, 0) is worked out from the fitted
    // pixel size, central column, top northing and skew.
    m_origin = ImagePointToLatLon(0, 0);
    return true;
}

// Derives the corner positions from the border and the pixel conversion from the reference points.
// On false the object may be half updated, for instance with new corners but the former pixel
// size, so the callers give up the chart or record.
bool CNOAAPolyconicRasterChart::Calibrate(std::string_view datum)
{
    SetupDatum(datum);
    // The scale is a divisor further down, so 0 is refused here.
    if (m_scale == 0)
        return false;
    // The corners: the box around the border, positions only (as the Mercator charts
    // find it; the pixels of this throw-away calibration are dropped).
    bsb::BsbHeader border;
    for (const LatLon& p : m_plyPositions)
        border.plyPositions.push_back({p.latitude, p.longitude});
    bsb::MercatorCalibration unit;
    unit.scale = m_scale;
    unit.unitsPerPixelX = unit.unitsPerPixelY = 1.0;
    const bsb::Corners box = bsb::ComputeCorners(unit, border);
    // The pixel is set to (0, 0) for each corner: in this class m_corners is a source of
    // positions, not of pixels.
    auto corner = [&](int i) { return ChartCorner{LatLon(box[std::size_t(i)].position.lat, box[std::size_t(i)].position.lon), {0, 0}}; };
    m_corners[CORNER_NW] = corner(bsb::kNW);
    m_corners[CORNER_NE] = corner(bsb::kNE);
    m_corners[CORNER_SE] = corner(bsb::kSE);
    m_corners[CORNER_SW] = corner(bsb::kSW);
    // The sphere's radius in centimetres on the chart: a radius of 600,000,000 cm at a scale of
    // 40,000 would give 15,000 cm. The lengths on the chart are therefore in centimetres too,
    // which PixelsToKm relies on.
    m_gridRadius = projection::kGridSphereRadiusCm / double(m_scale);

    // The fit pairs pixel i with projected position i, so lists of different length cannot be
    // used.
    if (m_refPixels.size() != m_refPositions.size())
        return false;
    std::vector<projection::Projected> projected;
    for (const LatLon& p : m_refPositions)
        projected.push_back(GeoToPolyconic(p));
    const std::optional<projection::RasterFit> fit = projection::FitRaster(m_refPixels, projected, m_headerSkew);
    if (!fit)
        return false;
    m_unitsPerPixelX = fit->unitsPerPixelX;
    m_unitsPerPixelY = fit->unitsPerPixelY;
    m_topNorthing = fit->topNorthing;
    // Projected x (west-positive) = leftEasting - Xr ux = (centralColumn - Xr) ux.
    m_centralColumn = fit->leftEasting / fit->unitsPerPixelX;
    m_skew = fit->skewDeg;
    // The Rot pair turns unskewed coordinates into image pixels and the Back pair, made from the
    // opposite angle, undoes it. At 90 degrees (10, 0) becomes (0, 10), and the Back pair returns
    // (10, 0). Both pairs must come from the same m_skew, or the two conversions no longer match.
    const double t = m_skew * projection::kDegToRad;
    m_skewRotCos = std::cos(t);
    m_skewRotSin = std::sin(t);
    m_skewBackCos = std::cos(-t);
    m_skewBackSin = std::sin(-t);
    return true;
}

std::unique_ptr<CChartBase> CNOAAPolyconicRasterChart::Clone() const
{
    auto chart = std::make_unique<CNOAAPolyconicRasterChart>();
    if (!chart->Open(m_record))
        return nullptr;
    // Copied after Open, which has set origin and zoom to their starting values. The image is left
    // out, so the clone needs a CreateImage of its own.
    chart->m_origin = m_origin;
    chart->m_originPixel = m_originPixel;
    chart->m_zoom = m_zoom;
    chart->m_frameMode = m_frameMode;
    return chart;
}

void CNOAAPolyconicRasterChart::RemoveChartFiles() { noaa::RemoveChartFile(m_file, m_record, m_chartPath, m_number); }

noaa::FrameView CNOAAPolyconicRasterChart::ViewNumbers() const
{
    return {m_rasterWidth, m_rasterHeight, m_imageWidth, m_imageHeight, EffectiveZoom(), m_originPixel};
}

bool CNOAAPolyconicRasterChart::CreateImage(const pf::Rect& rect)
{
    // The edges are inclusive, so left 0 and right 639 make 640 columns. The size is stored before
    // ViewNumbers is called below, since the region is worked out from it.
    m_imageHeight = noaa::Saturate32(std::int64_t(rect.bottom) - rect.top + 1);
    m_imageWidth = noaa::Saturate32(std::int64_t(rect.right) - rect.left + 1);
    m_imageRect = rect;
    // Every pixel is drawn: the raster, or 0 beyond it.
    if (!MakeImage(rect, m_chartPath, false))
        return false;
    const pf::Rect region = noaa::FrameImageRegion(ViewNumbers(), rect);
    ClearBeyondRegion(m_image, rect, region);
    return DrawRegion(m_originPixel.x, m_originPixel.y, region);
}

bool CNOAAPolyconicRasterChart::UpdateImage(const pf::Rect& rect, bool force)
{
    return UpdateImageAsUsual(rect, m_imageRect, force);
}

bool CNOAAPolyconicRasterChart::RebuildImage(const pf::Rect& rect)
{
    // The old image goes first, so if CreateImage fails the previous picture is not there to fall
    // back on.
    ReleaseImage();
    return CreateImage(rect);
}

bool CNOAAPolyconicRasterChart::Draw(pf::Dc& dc, const pf::Rect& rect) { return DrawImage(dc, rect); }

bool CNOAAPolyconicRasterChart::DrawRegion(std::int32_t x, std::int32_t y, const pf::Rect& dest)
{
    const pf::Point last = noaa::FrameLastPixel(ViewNumbers(), x, y, dest);
    return DecodeRows(x, y, last.x, last.y, dest);
}

bool CNOAAPolyconicRasterChart::DecodeRows(std::int32_t x0, std::int32_t r0, std::int32_t x1, std::int32_t r1,
                                           const pf::Rect& dest)
{
    // The reduction is fixed here, where the Mercator charts pass their m_reduction. The row
    // entries and the damage flag go in by address, so what the decoder records there carries over
    // to the next call.
    const noaa::RowSource source{m_file,
                                 {m_colorShift, m_runMask, m_blackIndex, bsb::Reduction::BlackWins,
                                  noaa::LastPaletteIndex(m_colorCount)},
                                 &m_rowEntries, m_rowStart, &m_rowsDamaged};
    return noaa::DecodeIntoImage(m_image, source, x0, r0, x1, r1, m_rasterHeight - 2, m_rasterWidth, EffectiveZoom(),
                                 dest, m_document, m_chartPath);
}

// n is passed on by reference, so the caller learns from it how far the view really moved.
bool CNOAAPolyconicRasterChart::Scroll(noaa::ScrollDirection d, const pf::Rect& rect, std::int32_t& n)
{
    noaa::FrameView v = ViewNumbers();
    const noaa::ScrollStrip s = noaa::ScrollFrame(v, d, rect, n);
    // The new origin is stored before DrawRegion runs, because that builds its own ViewNumbers
    // from it.
    m_originPixel = v.origin;
    m_image.Scroll(s.dx, s.dy);
    // With no strip to draw the scroll still counts as successful.
    return !s.draw || DrawRegion(s.x, s.y, s.dest);
}

bool CNOAAPolyconicRasterChart::ScrollNorth(const pf::Rect& rect, std::int32_t& n)
{
    return Scroll(noaa::ScrollDirection::North, rect, n);
}

bool CNOAAPolyconicRasterChart::ScrollEast(const pf::Rect& rect, std::int32_t& n)
{
    return Scroll(noaa::ScrollDirection::East, rect, n);
}

bool CNOAAPolyconicRasterChart::ScrollSouth(const pf::Rect& rect, std::int32_t& n)
{
    return Scroll(noaa::ScrollDirection::South, rect, n);
}

bool CNOAAPolyconicRasterChart::ScrollWest(const pf::Rect& rect, std::int32_t& n)
{
    return Scroll(noaa::ScrollDirection::West, rect, n);
}

void CNOAAPolyconicRasterChart::CenterOn(const LatLon& position, const pf::Rect& rect)
{
    if (position.latitude == LATLON_UNDEFINED || position.longitude == LATLON_UNDEFINED)
        return;
    const std::int64_t z = EffectiveZoom();
    const pf::Point v = LatLonToViewPixel(position);
    // Moves the origin by the whole view pixels between the position and the middle: origin 100,
    // zoom 2, position at view pixel 250 and half width 200 give 100 + 50 * 2 = 200. The result
    // may lie off the raster until ClampFrameOrigin has pulled it back.
    const std::int64_t x = m_originPixel.x + (v.x - (std::int64_t(rect.right) - rect.left) / 2) * z;
    const std::int64_t y = m_originPixel.y + (v.y - (std::int64_t(rect.bottom) - rect.top) / 2) * z;
    m_originPixel = noaa::ClampFrameOrigin(ViewNumbers(), {noaa::Saturate32(x), noaa::Saturate32(y)}, rect);
}

LatLon CNOAAPolyconicRasterChart::ImagePointToLatLon(double x, double y) const
{
    double xr = x, yr = y;
    if (IsSkewed()) {
        xr = x * m_skewBackCos - y * m_skewBackSin;
        yr = y * m_skewBackCos + x * m_skewBackSin;
    }
    // This call takes x positive to the east, while GeoToPolyconic gives it positive to the west.
    // Hence column minus central column here and the reverse in LatLonToImagePoint; changing one
    // sign alone would mirror the chart about its central column.
    return PolyconicToGeoEastPositive((xr - m_centralColumn) * m_unitsPerPixelX, m_topNorthing - yr * m_unitsPerPixelY);
}

NOAAImagePoint CNOAAPolyconicRasterChart::LatLonToImagePoint(const LatLon& position) const
{
    const projection::Projected p = GeoToPolyconic(position);
    const double fr = m_centralColumn - p.x / m_unitsPerPixelX;
    const double er = (m_topNorthing - p.y) / m_unitsPerPixelY;
    if (!IsSkewed())
        return {fr, er};
    // The rotation comes last, as the inverse of ImagePointToLatLon, which turns back before it
    // scales.
    return {fr * m_skewRotCos - er * m_skewRotSin, er * m_skewRotCos + fr * m_skewRotSin};
}

pf::Point CNOAAPolyconicRasterChart::LatLonToChartPixel(const LatLon& position) const
{
    const NOAAImagePoint p = LatLonToImagePoint(position);
    return {pf::RoundHalfAway(p.x), pf::RoundHalfAway(p.y)};
}

LatLon CNOAAPolyconicRasterChart::PixelToLatLon(std::int32_t x, std::int32_t y) const
{
    const pf::Point image = ViewToImagePixel(x, y);
    return ImagePointToLatLon(image.x, image.y);
}

LatLon CNOAAPolyconicRasterChart::PointToLatLon(const pf::Point& p) const { return PixelToLatLon(p.x, p.y); }

pf::Point CNOAAPolyconicRasterChart::LatLonToViewPixel(const LatLon& position) const
{
    const pf::Point p = LatLonToChartPixel(position);
    const std::int64_t z = EffectiveZoom();
    // Integer division cuts towards zero: with origin 100 and zoom 2, image pixels 99, 100 and 101
    // all give view pixel 0. A position just left of or above the view can therefore be reported
    // on its edge.
    return {noaa::Saturate32((std::int64_t(p.x) - m_originPixel.x) / z),
            noaa::Saturate32((std::int64_t(p.y) - m_originPixel.y) / z)};
}

double CNOAAPolyconicRasterChart::PixelsToKm(double, std::int32_t pixels) const
{
    // Pixel size and scale give centimetres on the ground, and 0.00001 turns them into kilometres:
    // 100 pixels at zoom 1, scale 40,000 and 0.01 cm a pixel are 40,000 cm, or 0.4 km. The
    // latitude is ignored, so the result is the same all over the chart.
    return double(pixels) * EffectiveZoom() * double(m_scale) * m_unitsPerPixelX * 0.00001;
}

void CNOAAPolyconicRasterChart::SetScaleZoom(std::uint32_t, std::int32_t zoom) { m_zoom = zoom; }

pf::Size CNOAAPolyconicRasterChart::GetImageSize() const { return {m_rasterWidth, m_rasterHeight}; }

std::vector<pf::Point> CNOAAPolyconicRasterChart::BorderPixels() const { return ImagePixelsOf(m_plyPositions); }

std::unique_ptr<CInstalledChartNOAARaster> CNOAAPolyconicRasterChart::Install(const std::filesystem::path& sourceDir,
                                                                            const std::filesystem::path& chartDir,
                                                                            const std::string& fileName, bool inPlace,
                                                                            InstalledChartList* list)
{
    return noaa::InstallReplacing(list, fileName, [&] { return InstallFile(sourceDir, chartDir, fileName, inPlace); });
}

std::unique_ptr<CInstalledChartNOAARaster> CNOAAPolyconicRasterChart::InstallFile(const std::filesystem::path& sourceDir,
                                                                                const std::filesystem::path& chartDir,
                                                                                const std::string& fileName,
                                                                                bool inPlace)
{
    noaa::PlacedChartFile file;
    if (!file.Place(sourceDir, chartDir, fileName, inPlace))
        return nullptr;
    std::unique_ptr<CInstalledChartNOAARaster> rec = ReadRecord(file, fileName, inPlace);
    // Keep is reached only when the record has been read and calibrated, so a file that fails is
    // never kept. If Keep itself fails, the finished record is dropped as well.
    if (!rec || !file.Keep())
        return nullptr;
    return rec;
}

std::unique_ptr<CInstalledChartNOAARaster> CNOAAPolyconicRasterChart::ReadRecord(const noaa::PlacedChartFile& file,
                                                                               const std::string& fileName,
                                                                               bool inPlace)
{
    const std::filesystem::path& target = file.Target();
    m_number = noaa::ChartNumberOf(fileName);
    HeaderReader reader;
    // The header is read from ReadPath, while the record below is made for Target, the path it
    // will be opened from later.
    if (!reader.Read(file.ReadPath(), fileName))
        return nullptr;
    std::unique_ptr<CInstalledChartNOAARaster> rec = reader.MakeRecord(target, inPlace);
    // Calibrate works on this chart's members, so the record's values are copied in first. A file
    // whose reference points cannot be fitted is thus refused at installation.
    TakeRecordValues(*rec);
    m_chartPath = target.string();
    if (!Calibrate(m_geodeticDatum)) {
        ShowChartDataError(m_number);
        return nullptr;
    }
    rec->m_projParam = m_centralMeridian;
    rec->m_calibration = {0.0, 0.0, 0.0, m_gridRadius};
    // The fit is not stored: Open calibrates again from the reference points, so these corners
    // stay empty and the first three calibration values are 0.
    rec->m_calNW = rec->m_calNE = rec->m_calSE = rec->m_calSW = NOAACalibrationCorner{};
    rec->m_cornerNW = m_corners[CORNER_NW].position;
    rec->m_cornerNE = m_corners[CORNER_NE].position;
    rec->m_cornerSE = m_corners[CORNER_SE].position;
    rec->m_cornerSW = m_corners[CORNER_SW].position;
    return rec;
}
