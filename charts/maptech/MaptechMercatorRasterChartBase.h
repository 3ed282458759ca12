#pragma once
// The Maptech chart in Mercator projection (header projection codes 0, 1 and 3): its
// header, palette, tiles, install and file removal, and what its frame and grid variants
// share (calibration from the header's image edges, conversions, view state).
//
// As a chart of its own this class is only the Chart Installer's temporary object: it
// opens nothing, draws nothing and converts to zeros. The chart windows use
// CMaptechMercatorRasterFrameChart and CMaptechMercatorRasterGridChart.
//
// Calibration. The image is the whole raster of tile width x columns by tile height x
// rows pixels, its edges the header's image edges. Chart units per pixel across are the
// projected width of the edges' longitude span divided by the raster width, the span
// being (left - right) brought into (0, 360] west-positive degrees: the same for both
// variants and right whichever way a header writes an edge beyond the 180-degree meridian
// (a chart from 175 E to 175 W spans 10 degrees, whether its right edge reads 175 or
// -185). Chart units per pixel down are the projected height of the edges.
//
// Threads: the conversions are pure reads (see CChartBase); LatLonToViewPixel is also
// called from the worker threads under the model lock.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "charts/maptech/MaptechChartSource.h"
#include "charts/core/MercatorChartBase.h"

class CInstalledChartMaptech;

class CMaptechMercatorRasterChartBase : public CMercatorChartBase {
    PF_DECLARE_RUNTIME_CLASS(CMaptechMercatorRasterChartBase)
public:
    CMaptechMercatorRasterChartBase();
    ~CMaptechMercatorRasterChartBase() override;

    // The installer's object: nothing to open, draw or scroll.
    bool Open(CInstalledChart* record) override;
    std::unique_ptr<CChartBase> Clone() const override;
    // Deletes the installed chart's files (the grid and frame charts inherit it).
    void RemoveChartFiles() override;
    bool CreateImage(const pf::Rect& rect) override;
    bool UpdateImage(const pf::Rect& rect, bool force) override;
    bool RebuildImage(const pf::Rect& rect) override;
    bool Draw(pf::Dc& dc, const pf::Rect& rect) override;
    bool ScrollNorth(const pf::Rect& rect, std::int32_t& n) override;
    bool ScrollEast(const pf::Rect& rect, std::int32_t& n) override;
    bool ScrollSouth(const pf::Rect& rect, std::int32_t& n) override;
    bool ScrollWest(const pf::Rect& rect, std::int32_t& n) override;

    // Reads the header file into the chart. While the chart has a record (it is being
    // opened), a missing header offers Retry. False after the failure was shown.
    bool ReadHeader(const std::filesystem::path& path);
    // Reads tile A01's header: the palettes and the tile size. False after a report.
    bool ReadPalette(const std::filesystem::path& path);
    // Renders the part of the chart in `r` of the view image (right and bottom included),
    // (x0, y0) being the image pixel shown at (r.left, r.top). False after a report.
    bool DecodeTiles(std::int32_t x0, std::int32_t y0, const pf::Rect& r,
                     maptech::ClearUnwritten clear = maptech::ClearUnwritten::None);
    // Installs one chart: a new record, not yet in the chart manager's list, or null
    // after the user was told why (Already Open, Chart Already Installed answered No,
    // a header that cannot be read, a directory or a copy that failed).
    std::unique_ptr<CInstalledChartMaptech> Install(const std::filesystem::path& sourceDirectory,
                                                    const std::filesystem::path& chartDirectory,
                                                    const std::string& fileName, bool inPlace,
                                                    const MaptechInstallContext& context);

    // For the property pages, QuickView and tests.
    const maptech::MaptechHeader& Header() const { return m_source.Header(); }
    // The header's chart number.
    const std::string& Number() const { return m_source.Header().number; }
    const maptech::TileCorners& TileRecords() const { return m_source.Corners(); }
    const std::string& TilePrefix() const { return m_source.Paths().tilePrefix; }
    double ViewEasting() const { return m_viewEasting; }
    double ViewNorthing() const { return m_viewNorthing; }
    std::int32_t TileColumns() const { return m_tileColumns; }
    std::int32_t TileRows() const { return m_tileRows; }
    const pf::Rect& ImageRect() const { return m_imageRect; }
    double UnitsPerPixelX() const { return m_unitsPerPixelX; }
    double UnitsPerPixelY() const { return m_unitsPerPixelY; }
    double LeftEasting() const { return m_leftEasting; }
    double TopNorthing() const { return m_topNorthing; }

protected:
    // Open of the frame and grid charts: the header, the palette, the calibration, the
    // neatline corners' pixels and the tile records (`neatlineTiles`: the neatline's
    // tiles, the grid chart; else the whole image, the frame chart), the origin at the
    // neatline's north-west corner.
    bool OpenChart(CInstalledChart* record, bool neatlineTiles);

    // The conversions both variants share. The image pixel of a position takes, of the
    // position's three projected copies a world apart, the one nearest the view's left
    // edge, so that what lies near the view is drawn there, on whichever side of the
    // 180-degree meridian or of Greenwich the chart lies.
    pf::Point ImagePixelOf(const LatLon& position) const;
    pf::Point ViewPixelOf(const LatLon& position) const;
    LatLon PositionOfViewPoint(std::int32_t x, std::int32_t y) const;
    double KmOfPixels(double latitude, std::int32_t pixels) const;

    // The view rectangle the image is made for; its size.
    void SetImageRect(const pf::Rect& rect);
    // DecodeTiles inside the image pixels `limit` (inclusive); `clear` as the source takes it.
    bool DecodeTilesWithin(std::int32_t x0, std::int32_t y0, const pf::Rect& r, const maptech::TileArea& limit,
                           maptech::ClearUnwritten clear = maptech::ClearUnwritten::None);

    // The view state in the state file: origin, origin pixel and zoom; the grid chart adds
    // the view easting and northing. A zoom below 1 read from a damaged file is taken as 1.
    void SerializeViewState(pf::Archive& ar, bool withViewProjection);
    // The projected x and y of the view origin from the origin pixel.
    void SetViewProjectionFromOrigin();

    // Clone: the same class opened on the same record with this view state.
    void CopyViewStateTo(CMaptechMercatorRasterChartBase& other, bool withViewProjection) const;

    MaptechChartSource m_source;
    double m_viewEasting = 0.0;   // projected x of the view origin
    double m_viewNorthing = 0.0;  // projected y of the view origin
    std::int32_t m_rasterWidth = 0;
    std::int32_t m_rasterHeight = 0;
    std::int32_t m_tileRows = 0;
    std::int32_t m_tileColumns = 0;
    std::int32_t m_imageHeight = 0;  // of the current view image
    std::int32_t m_imageWidth = 0;
    pf::Rect m_imageRect;            // the view rectangle the current image was made for

private:
    // The projected x of the view's left edge, the reference of the date-line rule.
    double ReferenceEasting() const;
    bool Calibrate();
};
