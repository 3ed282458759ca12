#pragma once
// The NOAA BSB/KAP Mercator chart: the BSB format (charts/Bsb*) behind the chart
// interface. On its own it is the temporary object through which charts are installed
// (the header is read only then, into a CInstalledChartNOAARaster record); the grid and
// frame charts that a view shows derive from it, open from the record alone (no header)
// and decode the rows a view needs into the chart image.
//
// GUI thread only, except the conversions of the base (see CChartBase).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "charts/bsb/BsbCalibration.h"
#include "charts/bsb/BsbFile.h"
#include "charts/bsb/BsbHeader.h"
#include "charts/bsb/BsbReader.h"
#include "charts/bsb/BsbRowDecoder.h"
#include "charts/core/MercatorChartBase.h"

class CInstalledChartNOAARaster;
class InstalledChartList;
namespace noaa {
class PlacedChartFile;
}

class CNOAAMercatorRasterChartBase : public CMercatorChartBase {
public:
    CNOAAMercatorRasterChartBase();
    ~CNOAAMercatorRasterChartBase() override;

    // As a temporary install object the chart answers the root with defaults: it never
    // opens, draws or scrolls (all succeed doing nothing).
    bool Open(CInstalledChart* record) override;
    std::unique_ptr<CChartBase> Clone() const override;
    void RemoveChartFiles() override;
    bool CreateImage(const pf::Rect& rect) override;
    bool UpdateImage(const pf::Rect& rect, bool force) override;
    bool RebuildImage(const pf::Rect& rect) override;
    bool Draw(pf::Dc& dc, const pf::Rect& rect) override;
    bool ScrollNorth(const pf::Rect& rect, std::int32_t& n) override;
    bool ScrollEast(const pf::Rect& rect, std::int32_t& n) override;
    bool ScrollSouth(const pf::Rect& rect, std::int32_t& n) override;
    bool ScrollWest(const pf::Rect& rect, std::int32_t& n) override;

    // Decodes source rows r0, r0 + zoom, ... up to r1 between source columns x0 and x1
    // (all full-size, r1 <= height - 2: the callers clamp) into the view image, output row
    // 0 at dest.top and column 0 at dest.left (dest's edges inclusive, clipped to the
    // image). A read failure is a chart error with Retry; false when not retried.
    virtual bool DecodeRows(std::int32_t x0, std::int32_t r0, std::int32_t x1, std::int32_t r1, const pf::Rect& dest);
    // The calibration fitted to every REF point (north-up, or with the skew fitted too),
    // the projection set up on WGS-84, the origin at image pixel (0, 0) and the corners.
    // False when the REF points cannot determine it (a damaged record).
    virtual bool CalibrateNorthUp();
    virtual bool CalibrateSkewed();

    // Whether a NOAA chart whose file has this name is shown in a chart window (the
    // shell installs the query; without one nothing counts as open).
    using OpenChartQuery = std::function<bool(const std::string& fileName)>;
    static void SetOpenChartQuery(OpenChartQuery query);

    // Installs the chart `fileName` of `sourceDir`: in place, or copied into
    // chartDir/noaarast/. Refuses a chart that a window shows ("Already Open"), asks
    // before replacing the record of a chart of the same file name ("Already Installed";
    // No keeps the list as it is), reads the header and fills a new record. The caller
    // adds the record to the list. Null after every failure, each reported.
    virtual std::unique_ptr<CInstalledChartNOAARaster> Install(const std::filesystem::path& sourceDir,
                                                               const std::filesystem::path& chartDir,
                                                               const std::string& fileName, bool inPlace,
                                                               InstalledChartList* list);
    // The steps of Install after its questions: the copy, the header, the new record. The
    // list is not touched. Null after every failure, each reported.
    std::unique_ptr<CInstalledChartNOAARaster> InstallFile(const std::filesystem::path& sourceDir,
                                                           const std::filesystem::path& chartDir,
                                                           const std::string& fileName, bool inPlace);
    // The header of a placed chart file read into a new record for its target. Null after
    // the reader's message.
    std::unique_ptr<CInstalledChartNOAARaster> ReadRecord(const noaa::PlacedChartFile& file,
                                                          const std::string& fileName, bool inPlace);
    // Whether a window shows the chart `fileName`, after the "Already Open" box.
    static bool RefusedAsOpen(const std::string& fileName);

    // Reads and checks the header of the file at `path` (every message shown here, naming
    // the chart by `fileName`) into the chart's fields and calibrates a Mercator chart.
    // False after a message.
    bool ReadHeader(const std::filesystem::path& path, const std::string& fileName);
    // The record of what ReadHeader read, for the chart at `path`.
    std::unique_ptr<CInstalledChartNOAARaster> MakeRecord(const std::filesystem::path& path, bool inPlace) const;

    // Where a position falls on the north-up image, rounded, the date line taken as the
    // corners are (a chart left of 180 degrees east of Greenwich carries west longitudes round).
    pf::Point CornerToImagePixel(const LatLon& position) const;

    const std::string& ChartPath() const { return m_chartPath; }
    const std::string& Number() const { return m_number; }
    // The header's editions: SE= (the paper chart's), RE= (the raster image's) and ED=
    // (the paper chart's correction date), as read.
    const std::string& SourceEdition() const { return m_sourceEdition; }
    const std::string& RasterEdition() const { return m_rasterEdition; }
    const std::string& EditionDate() const { return m_editionDate; }
    std::int32_t RasterWidth() const { return m_rasterWidth; }
    std::int32_t RasterHeight() const { return m_rasterHeight; }

protected:
    // Opening for a view (the variants): the file, every value from the record, the row
    // index (checked), the palettes and the REF and PLY copies; no header is read. False
    // after a report.
    bool OpenFromRecord(CInstalledChartNOAARaster* record);
    // The calibration as the variants need it: skewed or north-up by m_skew.
    bool Calibrate();

    void ApplyCalibration(const bsb::MercatorCalibration& cal);

    bsb::BsbFile m_file;
    std::string m_number;
    std::string m_chartPath;
    std::string m_sourceEdition;
    std::string m_rasterEdition;
    std::string m_editionDate;
    std::string m_depthUnits;
    std::string m_projection;
    double m_pixelSizeY = 0.0;
    double m_pixelSizeX = 0.0;
    std::int32_t m_rasterHeight = 0;
    std::int32_t m_rasterWidth = 0;
    std::vector<LatLon> m_refPositions;
    std::vector<pf::Point> m_refPixels;
    std::vector<LatLon> m_plyPositions;
    std::string m_version;
    std::int32_t m_ost = 0;
    std::int32_t m_ifm = 0;
    std::int32_t m_colorShift = 0;
    std::uint8_t m_runMask = 0;
    std::uint8_t m_blackIndex = 0;
    double m_projParam = 0.0;  // a polyconic header's PP (west-positive); kept for its record
    double m_skewRotCos = 1.0, m_skewRotSin = 0.0;
    double m_skewBackCos = 1.0, m_skewBackSin = 0.0;
    std::int32_t m_imageHeight = 0;
    std::int32_t m_imageWidth = 0;
    pf::Rect m_imageRect;
    std::vector<std::uint32_t> m_rowStart;  // scratch of DecodeRows
    bsb::Reduction m_reduction = bsb::Reduction::Weighted;
};
