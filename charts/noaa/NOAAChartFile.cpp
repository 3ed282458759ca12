/*
 * Handles a NOAA chart's file from install through viewing to removal. An install goes through
 * InstallReplacing, whose callback places the file, reads it at ReadPath() and finishes with
 * Keep(). For a view, OpenRecordFile opens the file and checks it against the record, and
 * DecodeIntoImage brings its rows into the image, setting to 0 what the raster does not cover.
 * Copy and read failures are shown to the user here, so callers need only act on the result.
 */
#include "charts/noaa/NOAAChartFile.h"

#include <algorithm>
#include <limits>
#include <system_error>

#include "charts/bsb/BsbHeader.h"
#include "charts/core/ChartBase.h"
#include "charts/core/ChartFiles.h"
#include "charts/core/ChartImage.h"
#include "charts/manager/InstalledChartList.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/noaa/NOAARowEntries.h"
#include "model/core/ErrorReport.h"
#include "model/core/LatLon.h"
#include "model/core/MessageBox.h"
#include "platform/core/Archive.h"

namespace noaa {

std::string ChartNumberOf(const std::string& fileName)
{
    // Cuts four characters whatever they are: "11004_1.KAP" gives "11004_1". The size test keeps
    // the unsigned subtraction from wrapping; a name shorter than four characters gives an empty
    // number.
    return fileName.size() >= 4 ? fileName.substr(0, fileName.size() - 4) : std::string();
}

void ShowChartDataError(const std::string& number)
{
    const bsb::BsbMessage m = bsb::ChartDataError(number);
    FormattedMessageBox(m.caption.c_str(), MB_ICONWARNING, "%s", m.text.c_str());
}

bool AskToReplace(InstalledChartList* list, const std::string& fileName, CInstalledChartNOAARaster*& replaced)
{
    // Cleared first, so the caller holds no stale pointer when the user answers No.
    replaced = nullptr;
    CInstalledChartNOAARaster* installed = list ? list->FindNOAAFileName(fileName) : nullptr;
    if (!installed)
        return true;
    if (FormattedMessageBox("Already Installed", MB_YESNO,
                            "You have already installed NOAA Raster Chart %s.  Would you like to reinstall "
                            "this chart?",
                            fileName.c_str())
        != IDYES)
        return false;
    replaced = installed;
    return true;
}

std::unique_ptr<CInstalledChartNOAARaster>
InstallReplacing(InstalledChartList* list, const std::string& fileName,
                 const std::function<std::unique_ptr<CInstalledChartNOAARaster>()>& installFile)
{
    CInstalledChartNOAARaster* replaced = nullptr;
    if (!AskToReplace(list, fileName, replaced))
        return nullptr;
    // `replaced` is a plain pointer held across this call, so installFile must not remove that
    // record from the list itself.
    std::unique_ptr<CInstalledChartNOAARaster> rec = installFile();
    if (rec && replaced && list)
        list->Remove(replaced);  // deleted here; its files stay
    return rec;
}

bool PlacedChartFile::Place(const std::filesystem::path& sourceDir, const std::filesystem::path& chartDir,
                            const std::string& fileName, bool inPlace)
{
    // Drops the copy of an earlier Place, so the object can be used again for another file.
    m_copy.reset();
    m_fileName = fileName;
    m_source = sourceDir / fileName;
    m_target = m_source;
    if (inPlace)
        return true;
    const std::filesystem::path dir = chartDir / "noaarast";
    m_target = dir / fileName;
    std::error_code ec;
    // Compares the folders themselves, not their spelling, so a different path to the same folder
    // also counts and the file is not copied onto itself. With the error code it returns false
    // instead of throwing, as when noaarast/ does not exist yet, and the copy goes ahead.
    if (std::filesystem::equivalent(sourceDir, dir, ec))
        return true;
    if (!CreateDirectoryPath(dir)) {
        FormattedMessageBox("Installation Unsuccessful", MB_OK,
                            "Could not create the path: %s.\nChart %s was not installed.", dir.c_str(),
                            fileName.c_str());
        return false;
    }
    auto copy = std::make_unique<StagedChartCopy>();
    if (!copy->Make(m_source, m_target))
        return CopyFailed();
    // Stored only after Make succeeded: a non-null m_copy tells ReadPath() and Keep() that there
    // is a copy to use.
    m_copy = std::move(copy);
    return true;
}

std::filesystem::path PlacedChartFile::ReadPath() const { return m_copy ? m_copy->Path() : m_target; }

bool PlacedChartFile::Keep()
{
    // Evaluated from left to right: without a copy there is nothing to do and the answer is true;
    // otherwise Commit decides, and CopyFailed runs only when it fails, supplying the false.
    return !m_copy || m_copy->Commit() || CopyFailed();
}

bool PlacedChartFile::CopyFailed() const
{
    FormattedMessageBox("Installation Unsuccessful", MB_OK, "Error copying file: %s to %s\nChart %s was not installed.",
                        m_source.c_str(), m_target.c_str(), m_fileName.c_str());
    return false;
}

namespace {

// The installed chart's file is there but no longer the one that was installed (its
// layout was checked then): the user learns which file it is.
void ShowUnreadableChartFile(const std::string& path)
{
    FormattedMessageBox("Error Reading File", MB_ICONWARNING,
                        "The chart file %s cannot be read: it is cut short or damaged, or it is not the file that "
                        "was installed.\nInstall the chart again from its source.",
                        path.c_str());
}

} // namespace

bool OpenRecordFile(bsb::BsbFile& file, const CInstalledChartNOAARaster& record)
{
    // Only system errors can be retried. A bad layout ends the loop at once, since opening the
    // same file again would find the same layout.
    for (;;) {
        const bsb::BsbFile::Status s = file.Open(record.m_chartPath);
        if (s == bsb::BsbFile::Status::Ok)
            break;
        if (s == bsb::BsbFile::Status::BadLayout) {
            ShowUnreadableChartFile(record.m_chartPath);
            return false;
        }
        if (ReportError(SystemErrorCode(file.Errno()), ERROR_KIND_GENERAL, record.m_chartPath) != IDRETRY)
            return false;
    }
    // Unlike the opening, this step runs once: the report is shown, but its answer is not used.
    switch (file.ReadRowIndex(record.m_rasterHeight)) {
    case bsb::BsbFile::Status::Ok:
        break;
    case bsb::BsbFile::Status::BadLayout:
        ShowUnreadableChartFile(record.m_chartPath);
        return false;
    default:
        ReportError(SystemErrorCode(file.Errno()), ERROR_KIND_GENERAL, record.m_chartPath);
        return false;
    }
    // These values come from the record, not the file, so a sound file can still be refused here.
    if (record.m_palette.IsEmpty() || record.m_ifm < 1 || record.m_ifm > 7 || record.m_scale == 0) {
        ShowChartDataError(record.m_number);
        return false;
    }
    return true;
}

void RemoveChartFile(bsb::BsbFile& file, const CInstalledChart* record, const std::string& chartPath,
                     const std::string& number)
{
    // Null both for a null record and for a record of another class; chartPath then names the
    // file.
    const auto* rec = dynamic_cast<const CInstalledChartNOAARaster*>(record);
    // Returns before the Close below, so an in-place chart's file object is left as it was.
    if (rec && rec->m_inPlace != 0)
        return;
    // Closed before the delete, because some systems refuse to delete a file that is still open.
    file.Close();
    const std::string path = rec ? rec->m_chartPath : chartPath;
    if (path.empty())
        return;
    if (!DeleteFileForced(path))
        FormattedMessageBox("Finished Unistalling", MB_OK,
                            "An error occured while removing the BSB Noaa raster chart %s.\nThe chart may need to be "
                            "removed manually.",
                            number.c_str());
}

bool DecodeIntoImage(ChartImage& image, const RowSource& source, std::int32_t x0, std::int32_t r0, std::int32_t x1,
                     std::int32_t r1, std::int32_t lastRow, std::int32_t rasterWidth, std::int32_t zoom,
                     const pf::Rect& dest, CCorvexDoc* document, const std::string& chartPath)
{
    if (image.IsNull())
        return true;
    // dest includes its right and bottom edges: in an image of 100 columns, right is at most 99.
    // Hence the + 1 in the sizes and in the Fill rectangles below.
    const std::int32_t left = std::max(dest.left, 0), top = std::max(dest.top, 0);
    const std::int32_t right = std::min(dest.right, image.Columns() - 1);
    const std::int32_t bottom = std::min(dest.bottom, image.Rows() - 1);
    // Nothing of dest is visible, which counts as success.
    if (right < left || bottom < top)
        return true;
    // The pixels of dest that no row of the raster reaches are 0, as is all of dest where
    // nothing is decoded: the image is not cleared before.
    x1 = std::min(x1, rasterWidth - 1);
    r1 = std::min(r1, lastRow);
    // Also keeps a zoom of 0 away from the divisions below. An empty or impossible range is no
    // failure: dest becomes 0 and the result is true.
    if (x1 < x0 || r1 < r0 || x0 < 0 || r0 < 0 || zoom < 1) {
        image.Fill({left, top, right + 1, bottom + 1}, 0);
        return true;
    }
    const bsb::DecodeTarget target{image.Row(top) + left, image.Stride(), right - left + 1, bottom - top + 1};
    {
        // What the decoders write: the rows down to r1 (or dest's bottom), each from its
        // first column to x1 (or dest's right).
        const std::int64_t z = zoom;
        // From r0 = 10 to r1 = 50 at zoom 4 there are 40 / 4 + 1 = 11 rows, or fewer if dest is
        // shorter.
        const std::int64_t rows = std::min<std::int64_t>(target.rows, (std::int64_t(r1) - r0) / z + 1);
        // For x0 = 0, x1 = 99, zoom 4 and 50 target columns, last is min(99, 199) = 99 and cols is
        // 99 / 4 + 1 = 25, so the other 25 columns are filled with 0. The 64-bit product cannot
        // overflow at a large zoom.
        const std::int64_t last = std::min<std::int64_t>(x1, std::int64_t(x0) + std::int64_t(target.cols) * z - 1);
        const std::int64_t cols = (last - x0) / z + 1;
        // Covers the strip to the right of the decoded rows only; the next fill takes the full
        // width below them, so the two do not overlap.
        if (cols < target.cols)
            image.Fill({std::int32_t(left + cols), top, right + 1, std::int32_t(top + rows)}, 0);
        if (rows < target.rows)
            image.Fill({left, std::int32_t(top + rows), right + 1, bottom + 1}, 0);
    }
    // A retry decodes the whole range again from r0 into the same target.
    for (;;) {
        const bsb::DecodeStatus s =
            source.entries
                ? DecodeRowsIndexed(source.file, source.coding, x0, r0, x1, r1, zoom, target, source.rowStart,
                                    *source.entries)
                : bsb::DecodeRows(source.file, source.coding, x0, r0, x1, r1, zoom, target, ChartReadBuffer,
                                  source.rowStart);
        // The flag is only ever set here, so the caller has to clear it. A damaged row still
        // counts as a successful decode.
        if (s == bsb::DecodeStatus::DamagedRow && source.damaged)
            *source.damaged = true;
        if (s == bsb::DecodeStatus::Ok || s == bsb::DecodeStatus::DamagedRow)
            return true;
        // A bad request ends without a report, as the || stops before ReportError; asking to retry
        // the same request would not help.
        if (s == bsb::DecodeStatus::BadRequest || ReportError(SystemErrorCode(source.file.Errno()), ERROR_KIND_CHART,
                                                               document, chartPath) != IDRETRY) {
            // Clears the rows written before the failure, so no half-decoded picture stays in the
            // image.
            image.Fill({left, top, right + 1, bottom + 1}, 0);
            return false;
        }
    }
}

// The same calls serve loading and saving, so their order is the stored layout; changing it would
// make saved states unreadable.
void SerializeFrameViewState(pf::Archive& ar, LatLon& origin, pf::Point& originPixel, std::int32_t& zoom)
{
    ar.Transfer(origin.latitude);
    ar.Transfer(origin.longitude);
    ar.Transfer(originPixel.x);
    ar.Transfer(originPixel.y);
    ar.Transfer(zoom);
    // A zoom below 1 from a damaged file would divide by zero; a huge one would draw the
    // whole globe's grid lines at every scroll.
    if (ar.IsLoading())
        zoom = std::clamp(zoom, 1, kLargestChartZoom);
}

} // namespace noaa
