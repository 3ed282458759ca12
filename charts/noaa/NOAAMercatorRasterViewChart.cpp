/*
 * Turns positions into pixels and back for a Mercator raster, and looks after the image that the
 * derived classes fill. A position goes through projected coordinates and, on a skewed chart, a
 * rotation to reach an image pixel; origin and zoom then give the view pixel. OpenAndCalibrate has
 * to succeed first, since the conversions rest on its calibration. BeginImage must precede
 * drawing, because it stores the image size that ViewNumbers and the view's centre depend on.
 */
#include "charts/noaa/NOAAMercatorRasterViewChart.h"

#include <algorithm>
#include <cmath>

#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/noaa/NOAAChartFile.h"
#include "platform/core/Archive.h"
#include "platform/core/Text.h"

CNOAAMercatorRasterViewChart::CNOAAMercatorRasterViewChart() = default;
CNOAAMercatorRasterViewChart::~CNOAAMercatorRasterViewChart() = default;

void CNOAAMercatorRasterViewChart::Serialize(pf::Archive& ar)
{
    noaa::SerializeFrameViewState(ar, m_origin, m_originPixel, m_zoom);
}

bool CNOAAMercatorRasterViewChart::OpenAndCalibrate(CInstalledChart* record, bool northUpOnly)
{
    // A null record and a record of another type both give null here, so both are refused without
    // a report from this method.
    auto* rec = dynamic_cast<CInstalledChartNOAARaster*>(record);
    if (!rec || !OpenFromRecord(rec))
        return false;
    m_rowEntries.Reset(m_rasterHeight, m_rasterWidth);
    m_origin = m_corners[CORNER_NW].position;
    m_originPixel = m_corners[CORNER_NW].pixel;
    m_zoom = 1;
    // A grid chart cannot show a turned raster; a skewed record opens framed only.
    const bool calibrated = m_skew != 0.0 ? !northUpOnly && CalibrateSkewed() : CalibrateNorthUp();
    if (!calibrated) {
        // A skewed record asked for north-up only arrives here too, with no calibration tried, and
        // gets the same report.
        noaa::ShowChartDataError(m_number);
        return false;
    }
    return true;
}

bool CNOAAMercatorRasterViewChart::DecodeRows(std::int32_t x0, std::int32_t r0, std::int32_t x1, std::int32_t r1,
                                              const pf::Rect& dest)
{
    const noaa::RowSource source{m_file,
                                 {m_colorShift, m_runMask, m_blackIndex, m_reduction, noaa::LastPaletteIndex(m_colorCount)},
                                 &m_rowEntries, m_rowStart, &m_rowsDamaged};
    // The row limit is height - 2 because decoding a row needs the start of the next one: a raster
    // of 1000 rows gives rows 0 to 998.
    return noaa::DecodeIntoImage(m_image, source, x0, r0, x1, r1, m_rasterHeight - 2, m_rasterWidth, EffectiveZoom(),
                                 dest, m_document, m_chartPath);
}

bool CNOAAMercatorRasterViewChart::BeginImage(const pf::Rect& rect)
{
    // Both edges belong to rect, hence the + 1: top 0 and bottom 479 make 480 rows. The sum is
    // done in 64 bits, so extreme edges cannot overflow it.
    m_imageHeight = noaa::Saturate32(std::int64_t(rect.bottom) - rect.top + 1);
    m_imageWidth = noaa::Saturate32(std::int64_t(rect.right) - rect.left + 1);
    m_imageRect = rect;
    // Every pixel is drawn: the raster, the margins, or 0 beyond the raster.
    return MakeImage(rect, m_chartPath, false);
}

bool CNOAAMercatorRasterViewChart::UpdateImage(const pf::Rect& rect, bool force)
{
    return UpdateImageAsUsual(rect, m_imageRect, force);
}

bool CNOAAMercatorRasterViewChart::RebuildImage(const pf::Rect& rect)
{
    ReleaseImage();
    return CreateImage(rect);
}

bool CNOAAMercatorRasterViewChart::Draw(pf::Dc& dc, const pf::Rect& rect) { return DrawImage(dc, rect); }

noaa::FrameView CNOAAMercatorRasterViewChart::ViewNumbers() const
{
    return {m_rasterWidth, m_rasterHeight, m_imageWidth, m_imageHeight, EffectiveZoom(), m_originPixel};
}

projection::Projected CNOAAMercatorRasterViewChart::ImagePointToProjected(double x, double y) const
{
    double xr = x, yr = y;
    // The rotation is undone first, because the pixel sizes apply along the unskewed axes.
    if (IsSkewed()) {
        xr = x * m_skewBackCos - y * m_skewBackSin;
        yr = y * m_skewBackCos + x * m_skewBackSin;
    }
    // Projected x grows westwards, so it falls as the column grows: with left easting 50 and 0.01
    // units a pixel, column 1000 lies at 50 - 10 = 40.
    return {m_leftEasting - xr * m_unitsPerPixelX, m_topNorthing - yr * m_unitsPerPixelY};
}

double CNOAAMercatorRasterViewChart::ViewCentreEasting() const
{
    const double z = EffectiveZoom();
    const double cx = m_originPixel.x + z * (m_imageWidth / 2);
    const double cy = m_originPixel.y + z * (m_imageHeight / 2);
    return ImagePointToProjected(cx, cy).x;
}

NOAAImagePoint CNOAAMercatorRasterViewChart::ProjectedToImagePoint(projection::Projected p) const
{
    // The world copy depends on the view's centre, and so on the origin: near the date line one
    // position can give a different image pixel after a scroll.
    const double x = projection::NearestWorldCopy(p.x, m_dateLineEasting, ViewCentreEasting());
    const double fr = (m_leftEasting - x) / m_unitsPerPixelX;
    const double er = (m_topNorthing - p.y) / m_unitsPerPixelY;
    if (!IsSkewed())
        return {fr, er};
    return {fr * m_skewRotCos - er * m_skewRotSin, er * m_skewRotCos + fr * m_skewRotSin};
}

LatLon CNOAAMercatorRasterViewChart::ImagePointToLatLon(double x, double y) const
{
    const projection::Projected p = ImagePointToProjected(x, y);
    return MercatorToGeo(p.x, p.y);
}

NOAAImagePoint CNOAAMercatorRasterViewChart::LatLonToImagePoint(const LatLon& position) const
{
    return ProjectedToImagePoint(GeoToMercator(position));
}

LatLon CNOAAMercatorRasterViewChart::PixelToLatLon(std::int32_t x, std::int32_t y) const
{
    const pf::Point image = ViewToImagePixel(x, y);
    return ImagePointToLatLon(image.x, image.y);
}

LatLon CNOAAMercatorRasterViewChart::PointToLatLon(const pf::Point& p) const { return PixelToLatLon(p.x, p.y); }

pf::Point CNOAAMercatorRasterViewChart::LatLonToImagePixel(const LatLon& position) const
{
    const NOAAImagePoint p = LatLonToImagePoint(position);
    return {pf::RoundHalfAway(p.x), pf::RoundHalfAway(p.y)};
}

pf::Point CNOAAMercatorRasterViewChart::LatLonToViewPixel(const LatLon& position) const
{
    const NOAAImagePoint p = LatLonToImagePoint(position);
    const std::int64_t z = EffectiveZoom();
    // The two branches round differently: image pixel 103 with origin 100 and zoom 2 gives 1.5,
    // which is view pixel 2 here but 1 in the integer division below.
    if (IsSkewed())
        return {pf::RoundHalfAway((p.x - m_originPixel.x) / double(z)),
                pf::RoundHalfAway((p.y - m_originPixel.y) / double(z))};
    return {noaa::Saturate32((std::int64_t(pf::RoundHalfAway(p.x)) - m_originPixel.x) / z),
            noaa::Saturate32((std::int64_t(pf::RoundHalfAway(p.y)) - m_originPixel.y) / z)};
}

double CNOAAMercatorRasterViewChart::PixelsToKm(double latitude, std::int32_t pixels) const
{
    const double phi = latitude * projection::kDegToRad;
    const double s = std::sin(phi);
    // Mercator enlarges distances by this factor at the latitude, so the ground distance is
    // divided by it. On a sphere at 60 degrees it is 2, and a pixel covers half of what it does at
    // the equator.
    const double stretch = std::sqrt(1.0 - m_eccentricitySq * s * s) / std::cos(phi);
    return double(pixels) * EffectiveZoom() * double(m_scale) * m_unitsPerPixelX / (stretch * 100000.0);
}

void CNOAAMercatorRasterViewChart::SetScaleZoom(std::uint32_t, std::int32_t zoom) { m_zoom = zoom; }

pf::Size CNOAAMercatorRasterViewChart::GetImageSize() const { return {m_rasterWidth, m_rasterHeight}; }

std::vector<pf::Point> CNOAAMercatorRasterViewChart::BorderPixels() const { return ImagePixelsOf(m_plyPositions); }

// The image and its size are not copied, so a clone has to create its own image before it can
// draw.
void CNOAAMercatorRasterViewChart::TakeViewState(const CNOAAMercatorRasterViewChart& other)
{
    m_origin = other.m_origin;
    m_originPixel = other.m_originPixel;
    m_zoom = other.m_zoom;
    m_frameMode = other.m_frameMode;
}
