/*
 * Reads one Maptech chart's header, palette and tiles, draws the tiles into an image, and installs
 * or removes the chart's files. For drawing, the calls build on each other: SetHeaderPath gives
 * the paths that tiles are loaded from, ReadHeader gives the tile size and colour count that
 * ReadPalette checks tile A01 against, and ReadPalette gives the tile size that DecodeTiles
 * measures the drawn area with. Install reads the header by itself, while RemoveChartFiles relies
 * on one read before. Paths and plans come from the maptech functions; the file access and the
 * messages happen here.
 */
#include "charts/maptech/MaptechChartSource.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "charts/core/ChartFiles.h"
#include "charts/core/ChartImage.h"
#include "charts/manager/InstalledChartList.h"
#include "charts/manager/InstalledChartMaptech.h"
#include "model/core/ErrorReport.h"
#include "model/core/MessageBox.h"
#include "platform/core/File.h"
#include "platform/core/FileError.h"

namespace fs = std::filesystem;
using maptech::MaptechMessage;

namespace {

// The system code of data that is not what it should be (a tile of another kind): no
// error text lists it, so the report shows it with the tile and what is wrong with it.
constexpr int kSyserrInvalidData = 13;

// The result is the button pressed, which only a caller that offers Retry needs to look at.
int Show(const MaptechMessage& m, unsigned type = MB_OK)
{
    return ShowMessageBox({m.caption, m.text, type});
}

// A FileError that carries no system code (0) becomes EIO, so a report never shows the code that
// means success.
int ErrnoOf(const pf::FileError& e)
{
    return e.osErrno() != 0 ? e.osErrno() : EIO;
}

} // namespace

// The span is a view into the shared buffer, not a copy, so it must be used up before the next
// read through that buffer. A file longer than maxBytes is cut to that length without an error.
std::optional<std::span<const std::uint8_t>> ReadIntoChartBuffer(const fs::path& path, std::size_t maxBytes,
                                                                 int& error)
{
    try {
        pf::File file = pf::File::Open(path, pf::File::Mode::Read);
        // The limit is applied in 64 bits before the conversion, so a huge length cannot wrap to a
        // small size_t.
        const std::size_t size = std::size_t(std::min<std::uint64_t>(file.Length(), maxBytes));
        // An empty file still asks for one byte, so a null buffer can be taken as out of memory;
        // the file then gives an empty span, not a failure.
        std::uint8_t* buffer = ChartReadBuffer(std::max<std::size_t>(size, 1));
        if (!buffer) {
            error = ENOMEM;
            return std::nullopt;
        }
        const std::size_t got = file.Read(std::span<std::uint8_t>(buffer, size));
        file.Close();
        // The length is what was read, not what was asked for, so a short read exposes no bytes
        // left from an earlier file.
        return std::span<const std::uint8_t>(buffer, got);
    } catch (const pf::FileError& e) {
        error = ErrnoOf(e);
        return std::nullopt;
    }
}

void MaptechChartSource::SetHeaderPath(const fs::path& headerPath)
{
    m_paths = maptech::PathsOfHeader(headerPath);
}

// Loops until the file is read or the user gives up. m_header is replaced only after the parse
// succeeds, so a failure keeps the header read before.
bool MaptechChartSource::ReadHeader(const fs::path& path, bool opening)
{
    std::vector<std::uint8_t> bytes(maptech::kHeaderSize);
    for (;;) {
        try {
            pf::File file = pf::File::Open(path, pf::File::Mode::Read);
            // A file shorter than a header shrinks the vector to what was read, and the parser
            // judges the rest.
            bytes.resize(file.Read(bytes));
            file.Close();
            break;
        } catch (const pf::FileError& e) {
            using Cause = pf::FileError::Cause;
            // Retry is offered only when the open itself failed for one of these three causes; a
            // failed read, or an open refused for another cause, goes to the error report.
            const bool offersRetry = opening && e.operation() == pf::FileOperation::Open
                                     && (e.cause() == Cause::NotFound || e.cause() == Cause::BadPath
                                         || e.cause() == Cause::Hardware);
            if (!offersRetry) {
                ReportError(SystemErrorCode(ErrnoOf(e)), ERROR_KIND_GENERAL, path.string());
                return false;
            }
            // Only the three causes above get here, so the last branch is the hardware error.
            const MaptechMessage m = e.cause() == Cause::NotFound ? maptech::MissingFileMessage(path.string())
                                     : e.cause() == Cause::BadPath ? maptech::BadPathMessage(path.string())
                                                                   : maptech::OpenIoErrorMessage(path.string());
            if (Show(m, MB_RETRYCANCEL) != IDRETRY)
                return false;
        }
    }
    maptech::MaptechHeaderResult r = maptech::ParseMaptechHeader(bytes, path.string());
    if (!r.header) {
        Show(*r.error);
        return false;
    }
    m_header = std::move(*r.header);
    return true;
}

// Needs m_header. The palette, m_firstTile and m_colorCount are set together after the last check,
// so a failure leaves all three as they were.
bool MaptechChartSource::ReadPalette(const fs::path& named, int openErrorKind, CCorvexDoc* document, pf::Palette& day)
{
    // A chart used in place may sit on a medium that shows its names in lower case.
    const fs::path path = maptech::FindOnMedium(named).value_or(named);
    std::vector<std::uint8_t> bytes(maptech::kPcxHeaderSize);
    try {
        pf::File file = pf::File::Open(path, pf::File::Mode::Read);
        // The inner try keeps read and close failures apart from a failed open: they show the
        // palette read error, and only the open is reported with openErrorKind.
        try {
            bytes.resize(file.Read(bytes));
            file.Close();
        } catch (const pf::FileError&) {
            Show(maptech::PaletteReadErrorMessage(path.string()));
            return false;
        }
    } catch (const pf::FileError& e) {
        ReportError(SystemErrorCode(ErrnoOf(e)), openErrorKind, document, path.string());
        return false;
    }
    std::optional<maptech::PcxHeader> header = maptech::ReadPcxHeader(bytes);
    if (!header) {
        Show(maptech::PaletteReadErrorMessage(path.string()));
        return false;
    }
    // Checked here because the size of this one tile is used for the whole chart when the drawn
    // area is worked out.
    if (std::optional<std::string> fault = maptech::FirstTileFault(*header, m_header.tileWidth, m_header.tileHeight)) {
        ReportError(kSyserrInvalidData, ERROR_KIND_GENERAL, path.string() + ": " + *fault);
        return false;
    }
    // A warning is shown and loading goes on; only an error ends it.
    maptech::ChartPaletteResult palette = maptech::ChartPalette(*header, m_header.colorCount, path.string());
    if (palette.warning)
        Show(*palette.warning);
    if (palette.error) {
        Show(*palette.error);
        return false;
    }
    std::vector<pf::PaletteEntry> entries;
    for (const maptech::PcxRgb& c : palette.entries)
        entries.push_back({c.red, c.green, c.blue, 0});
    day = pf::Palette(std::move(entries));
    m_firstTile = *header;
    // Counts the entries really made, not the count the header states.
    m_colorCount = std::int32_t(palette.entries.size());
    return true;
}

// Each retry looks the tile up again, so a medium put back in the meantime is found.
std::optional<std::span<const std::uint8_t>> MaptechChartSource::LoadTile(std::int32_t column, std::int32_t row,
                                                                         CCorvexDoc* document)
{
    for (;;) {
        // When the lookup finds nothing, the plain path is opened all the same: the failed open
        // supplies the error code and the report gets a name.
        const fs::path path = maptech::FindTile(m_paths, column, row).value_or(maptech::TilePath(m_paths, column, row));
        int error = 0;
        if (auto bytes = ReadIntoChartBuffer(path, maptech::kMaxTileFileBytes, error))
            return bytes;
        if (ReportError(SystemErrorCode(error), ERROR_KIND_CHART, document, path.string()) != IDRETRY)
            return std::nullopt;
    }
}

bool MaptechChartSource::DecodeTiles(std::int32_t x0, std::int32_t y0, const maptech::InclusiveRect& rect,
                                     std::int32_t zoom, const maptech::TileArea& limit, ChartImage& image,
                                     CCorvexDoc* document, maptech::ClearUnwritten clear)
{
    // Intersects the drawn area with the limit: a left edge of 100 with limit 250 gives 250, a
    // right edge of 900 with limit 700 gives 700. Areas that do not overlap leave left above
    // right, which is passed on as it is.
    maptech::TileArea area = maptech::AreaOf(m_tileCorners, m_firstTile.Width(), m_firstTile.Height());
    area.left = std::max(area.left, limit.left);
    area.top = std::max(area.top, limit.top);
    area.right = std::min(area.right, limit.right);
    area.bottom = std::min(area.bottom, limit.bottom);
    const maptech::ImageTarget target{image.Bits(), image.Stride(), image.Columns(), image.Rows()};
    const maptech::TileDecodeResult r = maptech::DecodeTiles(
        x0, y0, rect, zoom, area, m_firstTile,
        [&](std::int32_t c, std::int32_t row) { return LoadTile(c, row, document); }, target, m_scratch, clear);
    // A tile that could not be loaded was already reported by LoadTile, so only a bad tile gets a
    // report here.
    if (r.status == maptech::TileDecodeResult::Status::BadTile)
        ReportError(kSyserrInvalidData, ERROR_KIND_CHART, document,
                    maptech::TilePath(m_paths, r.column, r.row).string() + ": " + r.fault);
    return r.ok();
}

// Asks its questions first, then reads the header, copies, fills the record and only at the end
// drops the old one. The caller has to add the returned record to the list.
std::unique_ptr<CInstalledChartMaptech> MaptechChartSource::Install(const fs::path& sourceDirectory,
                                                                    const fs::path& chartDirectory,
                                                                    const std::string& fileName, bool inPlace,
                                                                    bool checkWindows,
                                                                    const MaptechInstallContext& context)
{
    if (checkWindows && context.shownRecords) {
        for (const CInstalledChart* shown : context.shownRecords()) {
            // Records of other chart classes give null and are skipped. Names match in any case,
            // so 18441.hdr counts as 18441.HDR.
            const auto* maptech = dynamic_cast<const CInstalledChartMaptech*>(shown);
            if (maptech && maptech::SameHeaderName(maptech->m_headerPath, fileName)) {
                FormattedMessageBox("Already Open", MB_OK | MB_ICONWARNING,
                                    "%s is already open for viewing. A new version cannot be installed until the "
                                    "current version is closed.",
                                    fileName.c_str());
                return nullptr;
            }
        }
    }
    auto record = std::make_unique<CInstalledChartMaptech>();
    // The record of the chart installed before goes only once the new one is complete: a
    // reinstall that fails keeps the chart the user had.
    const CInstalledChart* replaced = nullptr;
    if (context.installed) {
        for (CInstalledChart* existing : *context.installed) {
            const auto* maptech = dynamic_cast<const CInstalledChartMaptech*>(existing);
            if (!maptech || !maptech::SameHeaderName(maptech->m_headerPath, fileName))
                continue;
            if (FormattedMessageBox("Chart Already Installed", MB_YESNO,
                                    "You have already installed Maptech Raster Chart %s.\n\nWould you like to "
                                    "reinstall this chart?",
                                    fileName.c_str())
                != IDYES)
                return nullptr;
            // Only remembered here; removing it now would change the list while the loop walks it.
            replaced = existing;
            break;
        }
    }

    // From here m_header describes the new chart, and its tile columns and rows decide which files
    // the plan names.
    if (!ReadHeader(sourceDirectory / fileName, false))
        return nullptr;
    const maptech::InstallPlan plan = maptech::PlanInstall(sourceDirectory, chartDirectory, fileName, inPlace,
                                                           m_header.TileColumns(), m_header.TileRows());
    // Without copies (used in place, or the source already is the install folder) only the record
    // is made.
    if (plan.copies) {
        auto cannotCreate = [&](const fs::path& dir) {
            FormattedMessageBox("Installation Unsuccessful", MB_OK, "Could not create the path %s.\nChart %s was not installed.",
                                dir.c_str(), fileName.c_str());
            return nullptr;
        };
        auto copy = [&](const maptech::CopyStep& step) {
            // The planned name may differ in case from the one on the medium. If no match is
            // found, the planned name is used, so the message can still name the file.
            const fs::path source = maptech::FindOnMedium(step.source).value_or(step.source);
            if (CopyFileReplacing(source, step.target))
                return true;
            FormattedMessageBox("Installation Unsuccessful", MB_OK,
                                "Error copying file %s to %s.\nChart %s was not installed.", source.c_str(),
                                step.target.c_str(), fileName.c_str());
            return false;
        };
        if (!CreateDirectoryPath(plan.headerDirectory))
            return cannotCreate(plan.headerDirectory);
        if (!copy(plan.header))
            return nullptr;
        // Made only after the header is copied, so a header that fails leaves no new tile folder.
        if (!CreateDirectoryPath(plan.tileDirectory))
            return cannotCreate(plan.tileDirectory);
        for (const maptech::CopyStep& step : plan.tiles)
            if (!copy(step))
                return nullptr;
    }

    // The tile paths are later derived from this path, so it must be the place the chart is used
    // from: the source when in place, else the installed copy.
    record->m_headerPath = plan.headerPath.string();
    record->m_name = CInstalledChartMaptech::DisplayName(m_header.number, m_header.title);
    const maptech::CornerPositions neat = maptech::NeatlineCorners(m_header);
    record->m_cornerNW = neat.nw;
    record->m_cornerNE = neat.ne;
    record->m_cornerSE = neat.se;
    record->m_cornerSW = neat.sw;
    // This flag is what keeps RemoveChartFiles from deleting the files of the user's medium.
    record->m_inPlace = inPlace ? 1 : 0;
    record->m_projectionCode = m_header.projectionCode;
    record->m_scale = m_header.scale;
    record->m_datum = m_header.datumName;
    record->m_depthUnits = std::string(m_header.DepthUnits());
    record->m_projection = std::string(m_header.Projection());
    // A record found above implies that context.installed is set. The pointer must not be used
    // after this call.
    if (replaced)
        context.installed->Remove(replaced);  // deletes it; its files are the new chart's now
    return record;
}

// The path comes from the record but the tile counts from m_header, so ReadHeader must have read
// this same chart first. A failed delete does not stop the others.
void MaptechChartSource::RemoveChartFiles(const CInstalledChart* record)
{
    const auto* maptech = dynamic_cast<const CInstalledChartMaptech*>(record);
    if (!maptech || maptech->m_inPlace)
        return;
    const maptech::RemovalPlan plan =
        maptech::PlanRemoval(maptech->m_headerPath, m_header.TileColumns(), m_header.TileRows());
    bool failed = false;
    // The delete stands before the "or": the other way round, the first failure would
    // short-circuit and skip all later tiles.
    for (const fs::path& tile : plan.tiles)
        failed = !DeleteFileForced(tile) || failed;
    // With an error code remove() does not throw on a file system error. It also returns false for
    // a folder that does not exist, which counts as a failure here.
    std::error_code ec;
    // remove(), never remove_all(): a folder that holds more than the tiles stays.
    failed = !fs::remove(plan.tileDirectory, ec) || failed;
    // The header goes last, since the tile counts needed to find the tiles are read from it.
    failed = !DeleteFileForced(plan.header) || failed;
    if (failed)
        FormattedMessageBox("Finished Uninstalling", MB_OK,
                            "An error occured while removing the Maptech raster chart %s.\nYou may need to delete "
                            "the chart files manually.",
                            m_header.number.c_str());
}
