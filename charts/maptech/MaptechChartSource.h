#pragma once
// The files of one Maptech chart as its chart object uses them: the header read with the
// program's messages, tile A01's palette, the tiles decoded into the chart's view image
// (each tile opened, read whole into the shared read buffer and closed while it is
// rendered), the install into a new record, and the removal of the installed files.
// The Mercator charts and the polyconic chart each hold one; where they differ (which
// failures offer Retry, whether an install checks the chart windows) a parameter says so.
//
// GUI thread only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "charts/maptech/MaptechFiles.h"
#include "charts/maptech/MaptechHeader.h"
#include "charts/maptech/MaptechTiles.h"
#include "charts/maptech/PcxTile.h"
#include "platform/gui/Palette.h"

class CCorvexDoc;
class CInstalledChart;
class CInstalledChartMaptech;
class ChartImage;
class InstalledChartList;

// What an install needs to know of the program around it.
struct MaptechInstallContext {
    // The chart manager's records: a chart installed before under the same header name is
    // offered for reinstalling, and taken out of this list once the new record is made.
    InstalledChartList* installed = nullptr;
    // The records of the open chart windows (the Mercator install refuses to replace a
    // chart that is open). Without it, no window is open.
    std::function<std::vector<const CInstalledChart*>()> shownRecords;
};

class MaptechChartSource {
public:
    // The record's header path, and the paths derived from it.
    void SetHeaderPath(const std::filesystem::path& headerPath);
    const maptech::MaptechPaths& Paths() const { return m_paths; }

    // Reads and checks the header. While a chart is opened on its record (`opening`), a
    // header that is missing, behind a bad path or unreadable offers Retry and Cancel; an
    // install reports the failure. Every failure is shown; false then.
    bool ReadHeader(const std::filesystem::path& path, bool opening);
    const maptech::MaptechHeader& Header() const { return m_header; }

    // Reads tile A01's header (found on a medium in any case): the chart's palette and the
    // size of every tile. A tile that
    // cannot be opened is reported with `openErrorKind` (against `document` when that is
    // the chart kind); one that cannot be a chart's first tile is reported with what is
    // wrong with it, a palette of no colours as a read error. `day` gets the palette;
    // false after a report.
    bool ReadPalette(const std::filesystem::path& path, int openErrorKind, CCorvexDoc* document, pf::Palette& day);
    const maptech::PcxHeader& FirstTile() const { return m_firstTile; }
    std::int32_t ColorCount() const { return m_colorCount; }

    // The drawn area of the image (NW, NE, SW, SE records); set by the chart's Open.
    maptech::TileCorners& Corners() { return m_tileCorners; }
    const maptech::TileCorners& Corners() const { return m_tileCorners; }

    // Renders `rect` (view pixels, right and bottom included) of the image at zoom z,
    // (x0, y0) being the image pixel at its top-left, inside the drawn area cut to
    // `limit` (inclusive image pixels). A tile that cannot be read offers Retry through the
    // chart error report against `document` (the chart window then closes unless the user
    // retries); a tile that cannot be drawn is reported by name. False after a report.
    // `clear`: see maptech::DecodeTiles (an image made without clearing needs All).
    bool DecodeTiles(std::int32_t x0, std::int32_t y0, const maptech::InclusiveRect& rect, std::int32_t zoom,
                     const maptech::TileArea& limit, ChartImage& image, CCorvexDoc* document,
                     maptech::ClearUnwritten clear = maptech::ClearUnwritten::None);

    // Installs the header `fileName` of `sourceDirectory` (the medium's header folder)
    // under `chartDirectory`, copying the chart's files or using them in place, and gives
    // the new record (not yet in the chart manager's list), or null after the user was
    // told why. `checkWindows`: refuse ("Already Open") a chart that a window shows. The
    // record's corners are the header's neatline.
    std::unique_ptr<CInstalledChartMaptech> Install(const std::filesystem::path& sourceDirectory,
                                                    const std::filesystem::path& chartDirectory,
                                                    const std::string& fileName, bool inPlace, bool checkWindows,
                                                    const MaptechInstallContext& context);

    // Deletes the installed files of the chart whose header this source read: every tile,
    // then the tile folder (only when empty: nothing that was put there besides the tiles
    // is deleted), then the header. Nothing for a chart used in place. One box names the
    // chart when anything failed.
    void RemoveChartFiles(const CInstalledChart* record);

private:
    std::optional<std::span<const std::uint8_t>> LoadTile(std::int32_t column, std::int32_t row, CCorvexDoc* document);

    maptech::MaptechPaths m_paths;
    maptech::MaptechHeader m_header;
    maptech::PcxHeader m_firstTile;
    std::int32_t m_colorCount = 0;
    maptech::TileCorners m_tileCorners;
    maptech::TileScratch m_scratch;
};

// The bytes of a file read whole (at most `maxBytes` of them) into the shared chart read
// buffer; a failure gives nothing and the errno in `error`.
std::optional<std::span<const std::uint8_t>> ReadIntoChartBuffer(const std::filesystem::path& path,
                                                                 std::size_t maxBytes, int& error);
