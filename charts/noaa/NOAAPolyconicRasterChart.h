#pragma once
// The NOAA BSB/KAP chart whose header says PR=POLYCONIC: always shown in frame mode (as
// the Mercator frame chart renders and scrolls, north-up or turned), no plotting grid.
// The raster is calibrated in the polyconic plane about the central meridian of its
// header's PP=, fitted to all of its REF points by least squares: a turn for a skewed
// chart, separate scales across and down, and the image column of the central meridian.
//
//   turned pixel (Xr, Yr) = (X cos(-skew) - Y sin(-skew), Y cos(-skew) + X sin(-skew))
//   projected x (east-positive) = (Xr - m_centralColumn) * m_unitsPerPixelX
//   projected y = m_topNorthing - Yr * m_unitsPerPixelY
//
// A reduced view favours the chart's black outright: one black source pixel makes its
// view pixel black.
//
// GUI thread, except the conversions (see CChartBase).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "charts/bsb/BsbFile.h"
#include "charts/noaa/NOAAFrameView.h"
#include "charts/noaa/NOAARasterGeometry.h"
#include "charts/noaa/NOAARowEntries.h"
#include "charts/core/PolyconicChartBase.h"

class CInstalledChartNOAARaster;
class InstalledChartList;

namespace pf {
class Archive;
}
namespace noaa {
class PlacedChartFile;
}

class CNOAAPolyconicRasterChart : public CPolyconicChartBase, public INOAARasterGeometry {
    PF_DECLARE_RUNTIME_CLASS(CNOAAPolyconicRasterChart)
public:
    CNOAAPolyconicRasterChart();
    ~CNOAAPolyconicRasterChart() override;

    // The view state: the origin position (two doubles), the origin pixel and the zoom
    // (three int32): 28 bytes, as the Mercator frame chart's.
    void Serialize(pf::Archive& ar) override;

    // A CInstalledChartNOAARaster of a polyconic chart: the file (checked against the
    // record), the values, the central meridian from the record, the calibration; the
    // origin at image pixel (0, 0), zoom 1. False after a report.
    bool Open(CInstalledChart* record) override;
    std::unique_ptr<CChartBase> Clone() const override;
    // Deletes the chart file unless the chart is used in place.
    void RemoveChartFiles() override;

    bool CreateImage(const pf::Rect& rect) override;
    bool UpdateImage(const pf::Rect& rect, bool force) override;
    bool RebuildImage(const pf::Rect& rect) override;
    bool Draw(pf::Dc& dc, const pf::Rect& rect) override;
    // As the Mercator frame chart's (see noaa::ScrollFrame).
    bool ScrollNorth(const pf::Rect& rect, std::int32_t& n) override;
    bool ScrollEast(const pf::Rect& rect, std::int32_t& n) override;
    bool ScrollSouth(const pf::Rect& rect, std::int32_t& n) override;
    bool ScrollWest(const pf::Rect& rect, std::int32_t& n) override;
    // The position at the middle of the rectangle, pulled back onto the raster; an
    // undefined position changes nothing.
    void CenterOn(const LatLon& position, const pf::Rect& rect) override;

    LatLon PixelToLatLon(std::int32_t x, std::int32_t y) const override;
    LatLon PointToLatLon(const pf::Point& p) const override;
    // (rounded image pixel - origin) / zoom, integer division. Any thread.
    pf::Point LatLonToViewPixel(const LatLon& position) const override;
    // No latitude factor: the polyconic scale is true along the central meridian.
    double PixelsToKm(double latitude, std::int32_t pixels) const override;
    void SetScaleZoom(std::uint32_t effectiveScale, std::int32_t zoom) override;
    pf::Size GetImageSize() const override;
    // The record's PLY border.
    std::vector<pf::Point> BorderPixels() const override;
    // LatLonToImagePixel stays the base's (0, 0): the chart pixel is LatLonToChartPixel.

    // Decodes what falls into dest (view pixels, inclusive) from image pixel (x, y),
    // never past raster column width - 2 or row height - 2.
    virtual bool DrawRegion(std::int32_t x, std::int32_t y, const pf::Rect& dest);
    // The rows r0, r0 + zoom, ... r1 (r1 <= height - 2) between columns x0 and x1 into the
    // image from dest's top-left, black winning when reduced. A read failure is a chart
    // error with Retry; false when not retried.
    virtual bool DecodeRows(std::int32_t x0, std::int32_t r0, std::int32_t x1, std::int32_t r1, const pf::Rect& dest);
    // Installs a polyconic chart as CNOAAMercatorRasterChartBase::Install does (the same
    // copy, the same question before replacing a record of the same file name, the same
    // messages), without asking whether a window shows it, and fills the record with the
    // polyconic values: the central meridian, the grid radius as the fourth calibration
    // value (the other three 0), no calibration corners, the border's box as corners.
    virtual std::unique_ptr<CInstalledChartNOAARaster> Install(const std::filesystem::path& sourceDir,
                                                               const std::filesystem::path& chartDir,
                                                               const std::string& fileName, bool inPlace,
                                                               InstalledChartList* list);
    // The steps of Install after its question: the copy, the header, the calibration, the
    // new record. The list is not touched. Null after every failure, each reported.
    std::unique_ptr<CInstalledChartNOAARaster> InstallFile(const std::filesystem::path& sourceDir,
                                                           const std::filesystem::path& chartDir,
                                                           const std::string& fileName, bool inPlace);
    // The header of a placed chart file read and calibrated into a new record for its
    // target. Null after the message.
    std::unique_ptr<CInstalledChartNOAARaster> ReadRecord(const noaa::PlacedChartFile& file,
                                                          const std::string& fileName, bool inPlace);
    // The image pixel of a position, rounded half away from zero.
    virtual pf::Point LatLonToChartPixel(const LatLon& position) const;

    LatLon ImagePointToLatLon(double x, double y) const override;
    NOAAImagePoint LatLonToImagePoint(const LatLon& position) const override;

    // The calibration from the REF points on WGS-84 (the datum text is ignored): the
    // corners' positions from the border's box (their pixels 0), the fit. False when the
    // points cannot determine it.
    bool Calibrate(std::string_view datum);

    double CentralColumn() const { return m_centralColumn; }
    double UnitsPerPixelX() const { return m_unitsPerPixelX; }
    double UnitsPerPixelY() const { return m_unitsPerPixelY; }
    double TopNorthing() const { return m_topNorthing; }
    const std::string& ChartPath() const { return m_chartPath; }
    const std::string& Number() const { return m_number; }
    // The header's editions: SE=, RE= and ED=, as read.
    const std::string& SourceEdition() const { return m_sourceEdition; }
    const std::string& RasterEdition() const { return m_rasterEdition; }
    const std::string& EditionDate() const { return m_editionDate; }
    std::int32_t RasterWidth() const { return m_rasterWidth; }
    std::int32_t RasterHeight() const { return m_rasterHeight; }
    std::uint8_t BlackIndex() const { return m_blackIndex; }
    bool IsSkewed() const { return m_skew != 0.0; }

protected:
    // The record's values into the chart's fields (no file).
    void TakeRecordValues(const CInstalledChartNOAARaster& rec);
    noaa::FrameView ViewNumbers() const;
    bool Scroll(noaa::ScrollDirection d, const pf::Rect& rect, std::int32_t& n);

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
    double m_headerSkew = 0.0;      // SK= as the header gives it; m_skew is the fitted turn
    double m_centralColumn = 0.0;   // image column (turned) of the central meridian
    double m_skewRotCos = 1.0, m_skewRotSin = 0.0;
    double m_skewBackCos = 1.0, m_skewBackSin = 0.0;
    std::int32_t m_imageHeight = 0;
    std::int32_t m_imageWidth = 0;
    pf::Rect m_imageRect;
    std::vector<std::uint32_t> m_rowStart;  // scratch of DecodeRows
    noaa::RowEntries m_rowEntries;
};
