/*
 * Fills one set of chart fields by two routes. To install, Install checks for an open or already
 * listed chart, InstallFile places the file, ReadRecord has ReadHeader load the fields, and
 * MakeRecord copies them into a record. To view, OpenFromRecord loads the fields from such a
 * record, Calibrate refits the projection from the stored reference points, and DecodeRows fills
 * the image. A value that a view needs must therefore be written in MakeRecord and read back in
 * OpenFromRecord, or be worked out again after opening.
 */
#include "charts/noaa/NOAAMercatorRasterChartBase.h"

#include "charts/manager/InstalledChartList.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/noaa/NOAAChartFile.h"
#include "model/core/ErrorReport.h"
#include "model/core/MessageBox.h"

#include <cmath>

namespace {

// The function-local static gives all charts one shared query, built on first use. It is an empty
// std::function until SetOpenChartQuery fills it, so callers test it before the call.
CNOAAMercatorRasterChartBase::OpenChartQuery& OpenQuery()
{
    static CNOAAMercatorRasterChartBase::OpenChartQuery query;
    return query;
}

// The warning icon depends on an exact match with the caption text, so rewording that caption in
// the reader loses the icon here. The text goes through "%s" so that a percent sign in it is not
// taken as a format.
void Show(const bsb::BsbMessage& m)
{
    const unsigned type = m.caption == "Error in Chart Data" ? MB_ICONWARNING : MB_OK;
    FormattedMessageBox(m.caption.c_str(), type, "%s", m.text.c_str());
}

// Asks whether to try again to open a chart file that could not be found.
bool RetryMissingFile(const std::filesystem::path& path)
{
    return FormattedMessageBox("Error opening file", MB_RETRYCANCEL,
                               "Could not find the file %s. Please make sure that the path is correct.",
                               path.c_str())
           == IDRETRY;
}

LatLon ToLatLon(const bsb::Position& p) { return LatLon(p.lat, p.lon); }
bsb::Position ToPosition(const LatLon& p) { return {p.latitude, p.longitude}; }

} // namespace

CNOAAMercatorRasterChartBase::CNOAAMercatorRasterChartBase() = default;
CNOAAMercatorRasterChartBase::~CNOAAMercatorRasterChartBase() = default;

void CNOAAMercatorRasterChartBase::SetOpenChartQuery(OpenChartQuery query) { OpenQuery() = std::move(query); }

bool CNOAAMercatorRasterChartBase::Open(CInstalledChart*) { return false; }
std::unique_ptr<CChartBase> CNOAAMercatorRasterChartBase::Clone() const { return nullptr; }
bool CNOAAMercatorRasterChartBase::CreateImage(const pf::Rect&) { return true; }
bool CNOAAMercatorRasterChartBase::UpdateImage(const pf::Rect&, bool) { return true; }
bool CNOAAMercatorRasterChartBase::RebuildImage(const pf::Rect&) { return true; }
bool CNOAAMercatorRasterChartBase::Draw(pf::Dc&, const pf::Rect&) { return true; }
bool CNOAAMercatorRasterChartBase::ScrollNorth(const pf::Rect&, std::int32_t&) { return true; }
bool CNOAAMercatorRasterChartBase::ScrollEast(const pf::Rect&, std::int32_t&) { return true; }
bool CNOAAMercatorRasterChartBase::ScrollSouth(const pf::Rect&, std::int32_t&) { return true; }
bool CNOAAMercatorRasterChartBase::ScrollWest(const pf::Rect&, std::int32_t&) { return true; }

// The fields are assigned only after the file has been read and r.info is present, so a failed
// read leaves the chart as it was.
bool CNOAAMercatorRasterChartBase::ReadHeader(const std::filesystem::path& path, const std::string& fileName)
{
    bsb::BsbReadResult r;
    // Only Retry repeats the loop. The question is put when the chart has a record and the open
    // error qualifies; other open and read failures are reported once and end the call.
    for (;;) {
        r = bsb::ReadBsbChart(path, fileName);
        if (r.status != bsb::BsbFile::Status::OpenFailed && r.status != bsb::BsbFile::Status::ReadFailed)
            break;
        if (m_record && r.status == bsb::BsbFile::Status::OpenFailed && bsb::OpenErrorOffersRetry(r.errnoValue)) {
            if (RetryMissingFile(path))
                continue;
            // Cancel needs no second report, since the box has already named the missing file.
            return false;
        }
        ReportError(SystemErrorCode(r.errnoValue), ERROR_KIND_GENERAL, path.string());
        return false;
    }
    // Warnings come before the check of r.info, so they are shown even when the header is then
    // rejected.
    for (const bsb::BsbMessage& w : r.warnings)
        Show(w);
    if (!r.info) {
        if (r.error)
            Show(*r.error);
        return false;
    }
    const bsb::BsbHeader& h = r.info->header;
    m_chartPath = path.string();
    m_title = h.title;
    m_rasterWidth = h.rasterWidth;
    m_rasterHeight = h.rasterHeight;
    m_sourceEdition = h.sourceEdition;
    m_rasterEdition = h.rasterEdition;
    m_editionDate = h.editionDate;
    m_depthUnits = h.depthUnits;
    m_geodeticDatum = h.geodeticDatum;
    m_scale = h.scale;
    m_projection = h.projection;
    m_skew = h.skewDeg;
    m_soundingDatum = h.soundingDatum;
    m_pixelSizeX = h.pixelSizeX;
    m_pixelSizeY = h.pixelSizeY;
    m_version = h.version;
    m_ost = h.ost;
    m_ifm = h.ifm;
    m_colorCount = h.colorCount;
    m_colorShift = h.ColorShift();
    m_runMask = h.RunMask();
    m_blackIndex = h.BlackIndex();
    m_projParam = h.IsPolyconic() ? projection::WrapLongitude(-h.projParam) : 0.0;
    std::vector<pf::PaletteEntry> entries;
    for (const bsb::PaletteEntry& e : h.palette)
        entries.push_back({e.red, e.green, e.blue, 0});
    SetPalettes(pf::Palette(std::move(entries)));
    // Emptied first, so that reading a second header into the same object does not append to the
    // earlier points.
    m_refPixels.clear();
    m_refPositions.clear();
    m_plyPositions.clear();
    for (const bsb::Pixel& p : h.refPixels)
        m_refPixels.push_back({p.x, p.y});
    for (const bsb::Position& p : h.refPositions)
        m_refPositions.push_back(ToLatLon(p));
    for (const bsb::Position& p : h.plyPositions)
        m_plyPositions.push_back(ToLatLon(p));
    m_reduction = h.IsPolyconic() ? bsb::Reduction::BlackWins : bsb::Reduction::Weighted;
    // Without a calibration the corners and projection fields keep their earlier values. With one,
    // the datum is set before ApplyCalibration, which converts the origin to a geographic
    // position; Calibrate keeps the same order.
    if (r.info->calibration) {
        SetupDatum(m_geodeticDatum);
        ApplyCalibration(*r.info->calibration);
        const bsb::Corners& c = r.info->corners;
        m_corners[CORNER_NW] = {ToLatLon(c[bsb::kNW].position), {c[bsb::kNW].pixel.x, c[bsb::kNW].pixel.y}};
        m_corners[CORNER_NE] = {ToLatLon(c[bsb::kNE].position), {c[bsb::kNE].pixel.x, c[bsb::kNE].pixel.y}};
        m_corners[CORNER_SE] = {ToLatLon(c[bsb::kSE].position), {c[bsb::kSE].pixel.x, c[bsb::kSE].pixel.y}};
        m_corners[CORNER_SW] = {ToLatLon(c[bsb::kSW].position), {c[bsb::kSW].pixel.x, c[bsb::kSW].pixel.y}};
    }
    return true;
}

// Needs m_scale to be set already and not zero, as the north-up branch divides by it. Only one
// branch runs and the other's fields keep their old values, so the rotation and grid fields mean
// something only together with m_skew.
void CNOAAMercatorRasterChartBase::ApplyCalibration(const bsb::MercatorCalibration& cal)
{
    m_unitsPerPixelX = cal.unitsPerPixelX;
    m_unitsPerPixelY = cal.unitsPerPixelY;
    m_leftEasting = cal.leftEasting;
    m_topNorthing = cal.topNorthing;
    m_dateLineEasting = cal.dateLineEasting;
    m_skew = cal.skewDeg;
    if (m_skew != 0.0) {
        const double t = m_skew * projection::kDegToRad;
        m_skewRotCos = std::cos(t);
        m_skewRotSin = std::sin(t);
        // The back pair turns by the opposite angle and so undoes the first: a skew of 10 degrees
        // gives sines of about 0.174 and -0.174, with the same cosine.
        m_skewBackCos = std::cos(-t);
        m_skewBackSin = std::sin(-t);
    } else {
        m_gridRadius = projection::kGridSphereRadiusCm / double(m_scale);
        m_gridUnitsPerPixel = m_unitsPerPixelX;
    }
    // Comes after the easting and northing are stored, because the geographic origin is the
    // position of the image's top-left pixel, (0, 0).
    m_origin = MercatorToGeo(m_leftEasting, m_topNorthing);
    m_originPixel = {0, 0};
}

// Clearing m_skew first hands the fit a skew of zero. The value loaded from the record is lost to
// this object, so CalibrateSkewed cannot be called afterwards with the original skew.
bool CNOAAMercatorRasterChartBase::CalibrateNorthUp()
{
    m_skew = 0.0;
    return Calibrate();
}

bool CNOAAMercatorRasterChartBase::CalibrateSkewed() { return Calibrate(); }

// Rebuilds a partial header with just the raster size and the points, and leaves its other members
// at their defaults. When the fit fails, the datum has been set up, but the calibration and
// corners are unchanged.
bool CNOAAMercatorRasterChartBase::Calibrate()
{
    SetupDatum(m_geodeticDatum);
    bsb::BsbHeader h;
    h.rasterWidth = m_rasterWidth;
    h.rasterHeight = m_rasterHeight;
    for (const pf::Point& p : m_refPixels)
        h.refPixels.push_back({p.x, p.y});
    for (const LatLon& p : m_refPositions)
        h.refPositions.push_back(ToPosition(p));
    for (const LatLon& p : m_plyPositions)
        h.plyPositions.push_back(ToPosition(p));
    std::optional<bsb::MercatorCalibration> cal = bsb::FitCalibration(h.refPixels, h.refPositions, m_scale, m_skew);
    if (!cal)
        return false;
    ApplyCalibration(*cal);
    const bsb::Corners c = bsb::ComputeCorners(*cal, h);
    auto corner = [&](int i) { return ChartCorner{ToLatLon(c[std::size_t(i)].position), {c[std::size_t(i)].pixel.x, c[std::size_t(i)].pixel.y}}; };
    // Corners are matched by name, so the bsb and chart corner indexes need not run in the same
    // order.
    m_corners[CORNER_NW] = corner(bsb::kNW);
    m_corners[CORNER_NE] = corner(bsb::kNE);
    m_corners[CORNER_SE] = corner(bsb::kSE);
    m_corners[CORNER_SW] = corner(bsb::kSW);
    return true;
}

// Puts the stored fields back into a calibration and leaves its skew at the default, which is why
// the result is for the north-up image. ApplyCalibration must have run before, directly or through
// Calibrate.
pf::Point CNOAAMercatorRasterChartBase::CornerToImagePixel(const LatLon& position) const
{
    bsb::MercatorCalibration cal;
    cal.scale = m_scale;
    cal.unitsPerPixelX = m_unitsPerPixelX;
    cal.unitsPerPixelY = m_unitsPerPixelY;
    cal.leftEasting = m_leftEasting;
    cal.topNorthing = m_topNorthing;
    cal.dateLineEasting = m_dateLineEasting;
    const bsb::Pixel p = bsb::CornerToImagePixel(cal, ToPosition(position));
    return {p.x, p.y};
}

// Takes the path as a parameter and ignores m_chartPath, while the rest comes from the fields, so
// ReadHeader and m_number must be done first. The colour count is not copied; OpenFromRecord asks
// the record for it.
std::unique_ptr<CInstalledChartNOAARaster> CNOAAMercatorRasterChartBase::MakeRecord(const std::filesystem::path& path,
                                                                                  bool inPlace) const
{
    auto rec = std::make_unique<CInstalledChartNOAARaster>();
    rec->m_chartPath = path.string();
    rec->m_name = CInstalledChartNOAARaster::DisplayName(m_number, m_title);
    auto cal = [&](ChartCornerIndex i) { return NOAACalibrationCorner{m_corners[std::size_t(i)].position, m_corners[std::size_t(i)].pixel}; };
    rec->m_calNW = cal(CORNER_NW);
    rec->m_calNE = cal(CORNER_NE);
    rec->m_calSE = cal(CORNER_SE);
    rec->m_calSW = cal(CORNER_SW);
    rec->m_cornerNW = rec->m_calNW.position;
    rec->m_cornerNE = rec->m_calNE.position;
    rec->m_cornerSE = rec->m_calSE.position;
    rec->m_cornerSW = rec->m_calSW.position;
    rec->m_inPlace = inPlace ? 1 : 0;
    rec->m_title = m_title;
    rec->m_number = m_number;
    rec->m_sourceEdition = m_sourceEdition;
    rec->m_rasterEdition = m_rasterEdition;
    rec->m_editionDate = m_editionDate;
    rec->m_depthUnits = m_depthUnits;
    rec->m_projection = m_projection;
    rec->m_soundingDatum = m_soundingDatum;
    rec->m_geodeticDatum = m_geodeticDatum;
    rec->m_pixelSizeX = m_pixelSizeX;
    rec->m_pixelSizeY = m_pixelSizeY;
    rec->m_rasterHeight = m_rasterHeight;
    rec->m_rasterWidth = m_rasterWidth;
    rec->m_ost = m_ost;
    rec->m_ifm = m_ifm;
    rec->m_version = m_version;
    rec->m_scale = m_scale;
    rec->m_colorShift = m_colorShift;
    rec->m_runMask = m_runMask;
    rec->m_skew = m_skew;
    // OpenFromRecord reads these four back by index 0 to 3, so the order must change in both
    // places together.
    rec->m_calibration = {m_refPixelsPerU, m_gridPixelsPerU, m_gridUnitsPerPixel, m_gridRadius};
    rec->m_projParam = m_projParam;
    rec->m_palette = m_dayPalette;
    rec->m_blackIndex = m_blackIndex;
    rec->m_refPixels = m_refPixels;
    rec->m_refPositions = m_refPositions;
    rec->m_plyPositions = m_plyPositions;
    return rec;
}

// The open check comes first, so a chart on view is refused before the replacement question and
// before a file is placed. The lambda captures by reference and is valid only during this call.
std::unique_ptr<CInstalledChartNOAARaster> CNOAAMercatorRasterChartBase::Install(const std::filesystem::path& sourceDir,
                                                                               const std::filesystem::path& chartDir,
                                                                               const std::string& fileName,
                                                                               bool inPlace, InstalledChartList* list)
{
    if (RefusedAsOpen(fileName))
        return nullptr;
    return noaa::InstallReplacing(list, fileName, [&] { return InstallFile(sourceDir, chartDir, fileName, inPlace); });
}

bool CNOAAMercatorRasterChartBase::RefusedAsOpen(const std::string& fileName)
{
    // The first test guards the second: calling an empty std::function throws
    // std::bad_function_call.
    if (!OpenQuery() || !OpenQuery()(fileName))
        return false;
    FormattedMessageBox("Already Open", MB_ICONWARNING,
                        "%s is already open for viewing. A new version cannot be installed until the current "
                        "version is closed.",
                        fileName.c_str());
    return true;
}

std::unique_ptr<CInstalledChartNOAARaster> CNOAAMercatorRasterChartBase::InstallFile(const std::filesystem::path& sourceDir,
                                                                                   const std::filesystem::path& chartDir,
                                                                                   const std::string& fileName,
                                                                                   bool inPlace)
{
    noaa::PlacedChartFile file;
    if (!file.Place(sourceDir, chartDir, fileName, inPlace))
        return nullptr;
    std::unique_ptr<CInstalledChartNOAARaster> rec = ReadRecord(file, fileName, inPlace);
    // Keep comes last, once the record exists, so a header that cannot be read leaves the placed
    // file unkept. If Keep itself fails, the finished record is destroyed on return.
    if (!rec || !file.Keep())
        return nullptr;
    return rec;
}

std::unique_ptr<CInstalledChartNOAARaster> CNOAAMercatorRasterChartBase::ReadRecord(const noaa::PlacedChartFile& file,
                                                                                  const std::string& fileName,
                                                                                  bool inPlace)
{
    // The number comes from the file name, not the header, and MakeRecord uses it for both the
    // number and the display name.
    m_number = noaa::ChartNumberOf(fileName);
    if (!ReadHeader(file.ReadPath(), fileName))
        return nullptr;
    // ReadHeader has set m_chartPath to the path it read from; the chart and its record must name
    // the target.
    m_chartPath = file.Target().string();
    return MakeRecord(file.Target(), inPlace);
}

void CNOAAMercatorRasterChartBase::RemoveChartFiles() { noaa::RemoveChartFile(m_file, m_record, m_chartPath, m_number); }

// The record must not be null and must outlive its use here, since the chart keeps the pointer.
// Eastings, units per pixel and the origin are not restored: a calibration has to follow before
// CornerToImagePixel is used.
bool CNOAAMercatorRasterChartBase::OpenFromRecord(CInstalledChartNOAARaster* rec)
{
    m_record = rec;
    m_chartPath = rec->m_chartPath;
    m_number = rec->m_number;
    // Record, path and number are already set at this point, so after a failure they name the new
    // record while the remaining fields are still the old ones.
    if (!noaa::OpenRecordFile(m_file, *rec))
        return false;
    m_sourceEdition = rec->m_sourceEdition;
    m_rasterEdition = rec->m_rasterEdition;
    m_editionDate = rec->m_editionDate;
    m_depthUnits = rec->m_depthUnits;
    m_projection = rec->m_projection;
    m_soundingDatum = rec->m_soundingDatum;
    m_geodeticDatum = rec->m_geodeticDatum;
    m_title = rec->m_title;
    m_version = rec->m_version;
    m_pixelSizeX = rec->m_pixelSizeX;
    m_pixelSizeY = rec->m_pixelSizeY;
    m_rasterHeight = rec->m_rasterHeight;
    m_rasterWidth = rec->m_rasterWidth;
    m_corners[CORNER_NW] = {rec->m_calNW.position, rec->m_calNW.pixel};
    m_corners[CORNER_NE] = {rec->m_calNE.position, rec->m_calNE.pixel};
    m_corners[CORNER_SW] = {rec->m_calSW.position, rec->m_calSW.pixel};
    m_corners[CORNER_SE] = {rec->m_calSE.position, rec->m_calSE.pixel};
    m_colorCount = rec->ColorCount();
    m_ost = rec->m_ost;
    m_ifm = rec->m_ifm;
    m_scale = rec->m_scale;
    m_colorShift = rec->m_colorShift;
    m_runMask = rec->m_runMask;
    m_skew = rec->m_skew;
    m_blackIndex = rec->m_blackIndex;
    m_refPixelsPerU = rec->m_calibration[0];
    m_gridPixelsPerU = rec->m_calibration[1];
    m_gridUnitsPerPixel = rec->m_calibration[2];
    m_gridRadius = rec->m_calibration[3];
    // The record holds no reduction, so Weighted is set whatever the projection. A derived chart
    // that wants BlackWins, which ReadHeader picks for polyconic headers, has to set it after this
    // call.
    m_reduction = bsb::Reduction::Weighted;
    SetPalettes(rec->m_palette);
    m_refPositions = rec->m_refPositions;
    m_refPixels = rec->m_refPixels;
    m_plyPositions = rec->m_plyPositions;
    return true;
}

// With zoom 4, r0 = 100 and r1 = 119, the rows taken are 100, 104, 108, 112 and 116, which fill
// five output rows.
bool CNOAAMercatorRasterChartBase::DecodeRows(std::int32_t x0, std::int32_t r0, std::int32_t x1, std::int32_t r1,
                                             const pf::Rect& dest)
{
    // m_rowStart is scratch space reused from call to call, so two decodes on the same chart must
    // not overlap. The last palette index goes along with the row format, taken from the record's
    // colour count.
    const noaa::RowSource source{m_file,
                                 {m_colorShift, m_runMask, m_blackIndex, m_reduction, noaa::LastPaletteIndex(m_colorCount)},
                                 nullptr, m_rowStart, &m_rowsDamaged};
    return noaa::DecodeIntoImage(m_image, source, x0, r0, x1, r1, m_rasterHeight - 1, m_rasterWidth, EffectiveZoom(),
                                 dest, m_document, m_chartPath);
}
