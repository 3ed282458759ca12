#pragma once
// The empty plotting grid: a spherical Mercator world (radius 6.37e8 cm, native scale
// 1:2500) with no image, only white paper, black grid lines and their labels. It scrolls
// without limit east and west and up to the poles, and serves wherever no chart covers
// the area.
//
// The grid keeps its place as a position (m_origin, with its normalised Mercator y
// m_originU and m_originNorthing = m_originU x m_gridRadius) rather than as an image
// pixel; m_originPixel follows from it for the code that reads pixels. Every scroll
// redraws the whole view (there is nothing to decode, and the labels follow the view).
//
// Threads: as every chart (see CChartBase): LatLonToViewPixel is a pure read and may be
// called from worker threads holding the model lock; everything else is GUI-thread work.
#include <cstdint>
#include <memory>

#include "charts/core/ChartGrid.h"
#include "charts/core/MercatorChartBase.h"

class CEmptyMercatorChart : public CMercatorChartBase {
    PF_DECLARE_RUNTIME_CLASS(CEmptyMercatorChart)
public:
    // The label fonts are made for the screen's height (GridScreenHeight).
    CEmptyMercatorChart();
    ~CEmptyMercatorChart() override;

    // The view state, 76 bytes: the origin (latitude, longitude), m_originNorthing,
    // m_originU, m_refU, m_degPerPixel, m_gridRadius, m_gridPixelsPerU (doubles), the
    // origin pixel x and y and the zoom (int32). Loading refuses values no grid can have
    // (a non-finite or non-positive scale, a zoom outside 1..32768) with a pf::ArchiveError
    // and then keeps the state it had.
    void Serialize(pf::Archive& ar) override;

    bool Open(CInstalledChart* record) override;
    std::unique_ptr<CChartBase> Clone() const override;
    void RemoveChartFiles() override;
    bool CreateImage(const pf::Rect& rect) override;
    bool UpdateImage(const pf::Rect& rect, bool force) override;
    bool RebuildImage(const pf::Rect& rect) override;
    bool Draw(pf::Dc& dc, const pf::Rect& rect) override;

    // North and south stop at the poles (the n returned is what the view really moved);
    // east and west wrap round the world.
    bool ScrollNorth(const pf::Rect& rect, std::int32_t& n) override;
    bool ScrollEast(const pf::Rect& rect, std::int32_t& n) override;
    bool ScrollSouth(const pf::Rect& rect, std::int32_t& n) override;
    bool ScrollWest(const pf::Rect& rect, std::int32_t& n) override;

    // A pole is refused with the "Centering Error" box; an undefined or non-finite
    // position is ignored. The origin stays where it was in both cases.
    void CenterOn(const LatLon& position, const pf::Rect& rect) override;

    LatLon PixelToLatLon(std::int32_t x, std::int32_t y) const override;
    LatLon PointToLatLon(const pf::Point& p) const override;
    // Relative to the view origin, positions west of it counted the long way east.
    pf::Point LatLonToImagePixel(const LatLon& position) const override;
    // The shorter way round the world from the origin.
    pf::Point LatLonToViewPixel(const LatLon& position) const override;
    double PixelsToKm(double latitude, std::int32_t pixels) const override;
    // effectiveScale = 2500 x zoom; 0 (a QuickView's request) is taken as that.
    void SetScaleZoom(std::uint32_t effectiveScale, std::int32_t zoom) override;
    pf::Size GetImageSize() const override; // (0, 0): the grid has no image

    void UpdatePixelOrigin() override;
    void RecalcScale() override;

    double LatStep() const { return m_latStep; }
    double LonStep() const { return m_lonStep; }
    double DegPerPixel() const { return m_degPerPixel; }
    double GridRadius() const { return m_gridRadius; }
    double GridPixelsPerU() const { return m_gridPixelsPerU; }
    double OriginU() const { return m_originU; }
    double OriginNorthing() const { return m_originNorthing; }
    const pf::Rect& ViewRect() const { return m_viewRect; }

private:
    // The origin latitude and the values that follow from it.
    void SetOriginLatitude(double latDeg);
    // The whole view drawn again (after a scroll).
    void Redraw(const pf::Rect& rect);

    pf::Rect m_viewRect;          // the rectangle the image was last created for
    std::int32_t m_refPixelX = 0; // image column of longitude 0
};
