#include "charts/NOAAMercatorRasterViewChart.h"

#include <algorithm>
#include <cmath>

#include "charts/InstalledChartNOAARaster.h"
#include "model/ErrorReport.h"
#include "model/MessageBox.h"
#include "platform/core/Archive.h"
#include "platform/core/Text.h"

CNOAAMercatorRasterViewChart::CNOAAMercatorRasterViewChart() = default;
CNOAAMercatorRasterViewChart::~CNOAAMercatorRasterViewChart() = default;

void CNOAAMercatorRasterViewChart::Serialize(pf::Archive& ar)
{
    ar.Transfer(m_origin.latitude);
    ar.Transfer(m_origin.longitude);
    ar.Transfer(m_originPixel.x);
    ar.Transfer(m_originPixel.y);
    ar.Transfer(m_zoom);
    if (ar.IsLoading() && m_zoom < 1)
        m_zoom = 1;
}

bool CNOAAMercatorRasterViewChart::OpenAndCalibrate(CInstalledChart* record, bool northUpOnly)
{
    auto* rec = dynamic_cast<CInstalledChartNOAARaster*>(record);
    if (!rec || !OpenFromRecord(rec))
        return false;
    m_rowEntries.Reset(m_rasterHeight);
    m_origin = m_corners[CORNER_NW].position;
    m_originPixel = m_corners[CORNER_NW].pixel;
    m_zoom = 1;
    // A grid chart cannot show a turned raster; a skewed record opens framed only.
    const bool calibrated = m_skew != 0.0 ? !northUpOnly && CalibrateSkewed() : CalibrateNorthUp();
    if (!calibrated) {
        const bsb::BsbMessage m = bsb::ChartDataError(m_number);
        FormattedMessageBox(m.caption.c_str(), MB_ICONWARNING, "%s", m.text.c_str());
        return false;
    }
    return true;
}

bool CNOAAMercatorRasterViewChart::DecodeRows(std::int32_t x0, std::int32_t r0, std::int32_t x1, std::int32_t r1,
                                              const pf::Rect& dest)
{
    if (m_image.IsNull())
        return true;
    const std::int32_t left = std::max(dest.left, 0), top = std::max(dest.top, 0);
    const std::int32_t right = std::min(dest.right, m_image.Columns() - 1);
    const std::int32_t bottom = std::min(dest.bottom, m_image.Rows() - 1);
    x1 = std::min(x1, m_rasterWidth - 1);
    r1 = std::min(r1, m_rasterHeight - 2);
    if (right < left || bottom < top || x1 < x0 || r1 < r0 || x0 < 0 || r0 < 0)
        return true;
    const bsb::DecodeTarget target{m_image.Row(top) + left, m_image.Stride(), right - left + 1, bottom - top + 1};
    const bsb::RowCoding coding{m_colorShift, m_runMask, m_blackIndex, m_reduction};
    for (;;) {
        const bsb::DecodeStatus s =
            noaa::DecodeRowsIndexed(m_file, coding, x0, r0, x1, r1, EffectiveZoom(), target, m_rowStart, m_rowEntries);
        if (s == bsb::DecodeStatus::Ok || s == bsb::DecodeStatus::DamagedRow)
            return true;
        if (s == bsb::DecodeStatus::BadRequest)
            return false;
        if (ReportError(SystemErrorCode(m_file.Errno()), ERROR_KIND_CHART, m_document, m_chartPath) != IDRETRY)
            return false;
    }
}

bool CNOAAMercatorRasterViewChart::BeginImage(const pf::Rect& rect)
{
    m_imageHeight = noaa::Saturate32(std::int64_t(rect.bottom) - rect.top + 1);
    m_imageWidth = noaa::Saturate32(std::int64_t(rect.right) - rect.left + 1);
    m_imageRect = rect;
    return MakeImage(rect, m_chartPath);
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
    if (IsSkewed()) {
        xr = x * m_skewBackCos - y * m_skewBackSin;
        yr = y * m_skewBackCos + x * m_skewBackSin;
    }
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
    const double stretch = std::sqrt(1.0 - m_eccentricitySq * s * s) / std::cos(phi);
    return double(pixels) * EffectiveZoom() * double(m_scale) * m_unitsPerPixelX / (stretch * 100000.0);
}

void CNOAAMercatorRasterViewChart::SetScaleZoom(std::uint32_t, std::int32_t zoom) { m_zoom = zoom; }

pf::Size CNOAAMercatorRasterViewChart::GetImageSize() const { return {m_rasterWidth, m_rasterHeight}; }

void CNOAAMercatorRasterViewChart::TakeViewState(const CNOAAMercatorRasterViewChart& other)
{
    m_origin = other.m_origin;
    m_originPixel = other.m_originPixel;
    m_zoom = other.m_zoom;
    m_frameMode = other.m_frameMode;
}
