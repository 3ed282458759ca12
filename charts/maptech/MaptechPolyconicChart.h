#pragma once
// The Maptech chart in polyconic projection (header projection codes 2 and 4), always
// shown framed. No reference points calibrate it: a position's image pixel follows from
// the polyconic projection on the ground, the scan resolution, the chart scale and two
// header factors, measured from one reference position R that is image pixel (0, 0).
//
// The projection is the polyconic on an equatorial radius of 6378206.4 m (Clarke 1866's)
// with WGS-84's eccentricity, in centimetres on the ground; the central meridian is the
// header's image-left longitude as it stands, R the image-bottom latitude and
// image-right longitude.
//
// Threads: the conversions are pure reads (see CChartBase); LatLonToViewPixel is also
// called from the worker threads under the model lock.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "charts/maptech/MaptechChartSource.h"
#include "charts/maptech/MaptechFrameScroll.h"
#include "charts/core/PolyconicChartBase.h"

class CInstalledChartMaptech;

class CMaptechPolyconicChart : public CPolyconicChartBase {
    PF_DECLARE_RUNTIME_CLASS(CMaptechPolyconicChart)
public:
    CMaptechPolyconicChart();
    ~CMaptechPolyconicChart() override;

    // Origin, origin pixel and zoom (28 bytes).
    void Serialize(pf::Archive& ar) override;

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
    // Nothing for an undefined position; the view kept inside the image; the origin
    // position stays R.
    void CenterOn(const LatLon& position, const pf::Rect& rect) override;

    LatLon PixelToLatLon(std::int32_t x, std::int32_t y) const override;
    LatLon PointToLatLon(const pf::Point& p) const override;
    pf::Point LatLonToImagePixel(const LatLon& position) const override;
    pf::Point LatLonToViewPixel(const LatLon& position) const override;
    double PixelsToKm(double latitude, std::int32_t pixels) const override;
    void SetScaleZoom(std::uint32_t effectiveScale, std::int32_t zoom) override;
    pf::Size GetImageSize() const override;

    bool ReadHeader(const std::filesystem::path& path);
    // A tile A01 that cannot be opened is reported without closing a chart window.
    bool ReadPalette(const std::filesystem::path& path);
    bool DecodeTiles(std::int32_t x0, std::int32_t y0, const pf::Rect& r);
    // As the Mercator install, without the check of the chart windows.
    std::unique_ptr<CInstalledChartMaptech> Install(const std::filesystem::path& sourceDirectory,
                                                    const std::filesystem::path& chartDirectory,
                                                    const std::string& fileName, bool inPlace,
                                                    const MaptechInstallContext& context);

    // For the property pages, QuickView and tests.
    const maptech::MaptechHeader& Header() const { return m_source.Header(); }
    // The header's chart number.
    const std::string& Number() const { return m_source.Header().number; }
    const std::string& TilePrefix() const { return m_source.Paths().tilePrefix; }
    const LatLon& ReferencePosition() const { return m_source.Corners().nw.position; }
    pf::Point ReferencePixel() const { return m_referencePixel; }
    double PixelsPerGroundCm() const { return m_pixelsPerGroundCm; }
    const std::array<LatLon, 4>& NeatlineCorners() const { return m_neatlineCorners; }  // NW, NE, SW, SE
    const pf::Rect& ImageRect() const { return m_imageRect; }

private:
    // The image pixels the frame shows (consistent with CreateImage's cut of its region).
    maptech::TileArea FrameLimit() const;
    bool DecodeTilesWithin(std::int32_t x0, std::int32_t y0, const pf::Rect& r,
                           maptech::ClearUnwritten clear = maptech::ClearUnwritten::None);
    // The four scrolls: the view moves inside the image, the strip it uncovers is rendered.
    bool ScrollFramed(maptech::FrameDirection direction, const pf::Rect& rect, std::int32_t& n);

    MaptechChartSource m_source;
    std::array<LatLon, 4> m_neatlineCorners;
    double m_paperCmPerPixel = 0.0;
    std::int32_t m_tileColumns = 0;
    std::int32_t m_tileRows = 0;
    std::int32_t m_rasterWidth = 0;
    std::int32_t m_rasterHeight = 0;
    double m_factorX = 0.0;
    double m_factorY = 0.0;
    std::int32_t m_scanDpi = 0;
    double m_pixelsPerGroundCm = 0.0;
    double m_groundCmPerPixel = 0.0;
    pf::Point m_referencePixel;
    std::int32_t m_imageHeight = 0;
    std::int32_t m_imageWidth = 0;
    pf::Rect m_imageRect;
};
