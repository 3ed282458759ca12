/*
 * Shows a chart raster in a view whose top-left image pixel, m_originPixel, comes from the noaa::
 * frame helpers whenever the view is scrolled or centred. CreateImage and Scroll both draw through
 * DrawRegion, which asks for the last source pixel and hands the block to the inherited
 * DecodeRows. ViewNumbers carries raster size, image size, zoom and origin to the helpers, so
 * those members must be current before each call.
 */
#include "charts/noaa/NOAAMercatorRasterFrameChart.h"

#include "charts/noaa/NOAAChartFile.h"

#include "model/core/ErrorReport.h"

PF_IMPLEMENT_SERIAL(CNOAAMercatorRasterFrameChart, CNOAAMercatorRasterViewChart, 2)

CNOAAMercatorRasterFrameChart::CNOAAMercatorRasterFrameChart() = default;
CNOAAMercatorRasterFrameChart::~CNOAAMercatorRasterFrameChart() = default;

bool CNOAAMercatorRasterFrameChart::Open(CInstalledChart* record) { return OpenAndCalibrate(record, false); }

std::unique_ptr<CChartBase> CNOAAMercatorRasterFrameChart::Clone() const
{
    auto chart = std::make_unique<CNOAAMercatorRasterFrameChart>();
    if (!chart->Open(m_record))
        return nullptr;
    // Open has just reset origin and zoom, so the view state is copied after it.
    chart->TakeViewState(*this);
    return chart;
}

bool CNOAAMercatorRasterFrameChart::CreateImage(const pf::Rect& rect)
{
    if (!BeginImage(rect))
        return false;
    // Needs BeginImage first: that stores the image size which ViewNumbers passes on.
    const pf::Rect region = noaa::FrameImageRegion(ViewNumbers(), rect);
    ClearBeyondRegion(m_image, rect, region);
    return DrawRegion(m_originPixel.x, m_originPixel.y, region);
}

bool CNOAAMercatorRasterFrameChart::DrawRegion(std::int32_t x, std::int32_t y, const pf::Rect& dest)
{
    const pf::Point last = noaa::FrameLastPixel(ViewNumbers(), x, y, dest);
    return DecodeRows(x, y, last.x, last.y, dest);
}

bool CNOAAMercatorRasterFrameChart::Scroll(noaa::ScrollDirection d, const pf::Rect& rect, std::int32_t& n)
{
    noaa::FrameView v = ViewNumbers();
    const noaa::ScrollStrip s = noaa::ScrollFrame(v, d, rect, n);
    // ScrollFrame moved only the copy v. The origin is stored before DrawRegion, which reads it
    // again through ViewNumbers.
    m_originPixel = v.origin;
    m_image.Scroll(s.dx, s.dy);
    return !s.draw || DrawRegion(s.x, s.y, s.dest);
}

bool CNOAAMercatorRasterFrameChart::ScrollNorth(const pf::Rect& rect, std::int32_t& n)
{
    return Scroll(noaa::ScrollDirection::North, rect, n);
}

bool CNOAAMercatorRasterFrameChart::ScrollEast(const pf::Rect& rect, std::int32_t& n)
{
    return Scroll(noaa::ScrollDirection::East, rect, n);
}

bool CNOAAMercatorRasterFrameChart::ScrollSouth(const pf::Rect& rect, std::int32_t& n)
{
    return Scroll(noaa::ScrollDirection::South, rect, n);
}

bool CNOAAMercatorRasterFrameChart::ScrollWest(const pf::Rect& rect, std::int32_t& n)
{
    return Scroll(noaa::ScrollDirection::West, rect, n);
}

void CNOAAMercatorRasterFrameChart::CenterOn(const LatLon& position, const pf::Rect& rect)
{
    if (position.latitude == LATLON_UNDEFINED || position.longitude == LATLON_UNDEFINED)
        return;
    const std::int64_t z = EffectiveZoom();
    const std::int64_t a = (std::int64_t(rect.right) - rect.left) / 2;
    const std::int64_t b = (std::int64_t(rect.bottom) - rect.top) / 2;
    pf::Point origin;
    // The view pixel of a skewed chart is relative to the present origin: with origin 100, zoom 2,
    // half width 200 and the position at view pixel 250, the new origin is 100 - 2 * (200 - 250) =
    // 200.
    if (IsSkewed()) {
        const pf::Point v = LatLonToViewPixel(position);
        origin = {noaa::Saturate32(m_originPixel.x - z * (a - v.x)), noaa::Saturate32(m_originPixel.y - z * (b - v.y))};
    } else {
        const pf::Point p = LatLonToImagePixel(position);
        origin = {noaa::Saturate32(p.x - a * z), noaa::Saturate32(p.y - b * z)};
    }
    m_originPixel = noaa::ClampFrameOrigin(ViewNumbers(), origin, rect);
}
