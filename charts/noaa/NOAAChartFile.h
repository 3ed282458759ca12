#pragma once
// What every NOAA chart class (the Mercator charts and the polyconic chart) does with its
// chart file in the same way: the steps of an install before the header is read (the
// question before replacing a record of the same file name, the copy into the chart
// directory), opening the file for a view from a record, decoding rows into the view
// image with Retry, removing the file at uninstall, and the frame-mode view state.
//
// GUI thread only, like the chart operations that call them.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "charts/bsb/BsbFile.h"
#include "charts/bsb/BsbRowDecoder.h"
#include "charts/core/ChartFiles.h"
#include "platform/core/Types.h"

class CCorvexDoc;
class CInstalledChart;
class CInstalledChartNOAARaster;
class ChartImage;
class InstalledChartList;
struct LatLon;

namespace pf {
class Archive;
}

namespace noaa {

class RowEntries;

// The chart number of a file name: the name without its last four characters.
std::string ChartNumberOf(const std::string& fileName);

// The "Error in Chart Data" box naming the chart number.
void ShowChartDataError(const std::string& number);

// Looks in `list` (may be null) for a NOAA record whose file has the name `fileName`
// (the name itself, in any case: "X1234.KAP" is not "1234.KAP") and asks once whether to
// reinstall it. False when the user keeps it; otherwise `replaced` is that record (null
// when there is none), which the caller removes only once the new record has been read.
bool AskToReplace(InstalledChartList* list, const std::string& fileName, CInstalledChartNOAARaster*& replaced);

// Installs through `installFile` after AskToReplace; the record replaced goes only once the
// new one is complete, so a file that cannot be installed never costs the chart installed
// before. Null when the user keeps the old record or the install fails.
std::unique_ptr<CInstalledChartNOAARaster>
InstallReplacing(InstalledChartList* list, const std::string& fileName,
                 const std::function<std::unique_ptr<CInstalledChartNOAARaster>()>& installFile);

// The chart file an install reads, and where its record finds it. In place (or when the
// source is the chart directory's noaarast/ folder already) both are the source file;
// otherwise the target is chartDir/noaarast/fileName and the install reads a staged copy
// (StagedChartCopy), which takes the target's place only by Keep(): a chart refused after
// its copy leaves nothing in the chart folder.
class PlacedChartFile {
public:
    // The copy made when one is needed: false after the "Installation Unsuccessful" box.
    bool Place(const std::filesystem::path& sourceDir, const std::filesystem::path& chartDir,
               const std::string& fileName, bool inPlace);
    // Where the header is read now.
    std::filesystem::path ReadPath() const;
    // Where the record finds the chart.
    const std::filesystem::path& Target() const { return m_target; }
    // The chart was accepted: its copy takes the target's place. False after the
    // "Installation Unsuccessful" box.
    bool Keep();

private:
    // The "Installation Unsuccessful" box of a copy that failed; false.
    bool CopyFailed() const;

    std::filesystem::path m_source;
    std::filesystem::path m_target;
    std::string m_fileName;
    std::unique_ptr<StagedChartCopy> m_copy;
};

// Opens the chart file of a record for a view (Retry through the error report), checks its
// layout and its row index against the raster the record describes (the file may have
// been replaced since it was installed), and that the record's palette and run coding can
// be drawn. False after a report.
bool OpenRecordFile(bsb::BsbFile& file, const CInstalledChartNOAARaster& record);

// Deletes a record's chart file unless it is used in place (any non-zero value: the user's
// own files are never deleted), closing `file` first; "Finished Unistalling" when it
// cannot be deleted. `record` may be null: `chartPath` is then the file.
void RemoveChartFile(bsb::BsbFile& file, const CInstalledChart* record, const std::string& chartPath,
                     const std::string& number);

// What a chart decodes rows with: its file, the run coding and its rows' entry index (null:
// every row is decoded from its first column); `damaged` is set when a row was damaged.
struct RowSource {
    bsb::BsbFile& file;
    bsb::RowCoding coding;
    RowEntries* entries = nullptr;
    std::vector<std::uint32_t>& rowStart;  // scratch
    bool* damaged = nullptr;
};

// The palette's last index for the run coding of a chart of `colorCount` colours.
inline std::uint8_t LastPaletteIndex(std::int32_t colorCount)
{
    return std::uint8_t(std::clamp(colorCount, 1, 256) - 1);
}

// Decodes source rows r0, r0 + zoom, ... up to r1 (at most lastRow) between columns x0 and
// x1 (at most rasterWidth - 1) into `image` from dest's top-left, dest clipped to the
// image. Every pixel of dest (clipped) is written: those that no raster row or column
// reaches, or all of them where the rows cannot be had, are 0. A read failure is a chart
// error against `document` with Retry; false when not retried or when the rows cannot be
// read at all.
bool DecodeIntoImage(ChartImage& image, const RowSource& source, std::int32_t x0, std::int32_t r0, std::int32_t x1,
                     std::int32_t r1, std::int32_t lastRow, std::int32_t rasterWidth, std::int32_t zoom,
                     const pf::Rect& dest, CCorvexDoc* document, const std::string& chartPath);

// The frame-mode view state: the origin position (two doubles), the origin pixel and the
// zoom (three int32), 28 bytes. A zoom below 1 read from a damaged state becomes 1.
void SerializeFrameViewState(pf::Archive& ar, LatLon& origin, pf::Point& originPixel, std::int32_t& zoom);

} // namespace noaa
