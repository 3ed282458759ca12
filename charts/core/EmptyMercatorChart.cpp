/*
 * Draws a plotting grid on a Mercator projection with no raster behind it: the view is worked out
 * from one point, the position at its top left pixel. That origin is held as latitude and
 * longitude, as normalised Mercator y (u) and as u times the sphere's radius (northing), and these
 * must change together. Scrolling and centring move the origin, then derive its pixel position;
 * the scrolls also redraw, while centring leaves drawing to its caller. Longitudes grow to the
 * west, so columns count down in longitude, and rows count down in u. Open must come first, since
 * it sets the factors the conversions divide by.
 */
#include "charts/core/EmptyMercatorChart.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "charts/manager/InstalledChart.h"
#include "charts/manager/InstalledChartEmpty.h"
#include "charts/core/ProjectionMercator.h"
#include "model/core/MessageBox.h"
#include "platform/core/Archive.h"
#include "platform/core/Text.h"

PF_IMPLEMENT_SERIAL(CEmptyMercatorChart, CMercatorChartBase, 2)

namespace {

using projection::LatitudeOfNormalisedY;
using projection::NormalisedMercatorY;

// The grid's sphere at its native scale, and one image pixel's latitude at the equator
// as normalised Mercator y times the radius (the height of a pixel in chart units).
constexpr double kRadiusAtNativeScale = projection::kGridSphereRadiusCm / projection::kGridNativeScale;
constexpr double kQuarterPiPlusHalfPixel = 0.7853982104827429;
// How close the origin may come to a pole.
constexpr double kOriginPoleLimit = 90.0 - 1e-9;
// Bounds both SetScaleZoom and the check in Serialize, so a zoom that was set can be read back.
constexpr std::int32_t kLargestZoom = 32768;

const char* const kContext = kPlottingGridName;

// Pixel columns are truncated towards zero (a position belongs to the pixel it lies in),
// with a millionth of a pixel of tolerance: the longitude of a pixel's edge, as
// PixelToLatLon gives it, comes back a rounding error short of the edge half the time,
// and would otherwise land in the pixel before.
std::int32_t TruncPixel(double v) { return projection::TruncToInt32(v + std::copysign(1e-6, v)); }

} // namespace

CEmptyMercatorChart::CEmptyMercatorChart() = default;

CEmptyMercatorChart::~CEmptyMercatorChart() = default;

// Puts the view at latitude 0, longitude 0 and zoom 1. No file is read, so a null record is
// accepted and the grid then takes its built-in title.
bool CEmptyMercatorChart::Open(CInstalledChart* record)
{
    m_record = record;
    m_title = record ? record->m_name : std::string(kPlottingGridName);
    m_origin = LatLon(0.0, 0.0);
    m_corners[CORNER_NW].position = LatLon(0.0, 0.0);
    m_corners[CORNER_NW].pixel = {0, 0};
    m_refPixelX = 0;
    m_originPixel = {0, 0};
    m_zoom = 1;
    m_scale = projection::kGridNativeScale;
    m_gridRadius = kRadiusAtNativeScale;
    m_degPerImagePixel = projection::kGridDegPerImagePixel;
    m_degPerPixel = m_degPerImagePixel;
    // Mercator y is log(tan(pi/4 + latitude/2)), which is why the constant adds half a pixel's
    // latitude. This height stays at its native value; SetScaleZoom changes the radius it is
    // divided into.
    m_gridUnitsPerPixel = std::log(std::tan(kQuarterPiPlusHalfPixel)) * kRadiusAtNativeScale;
    m_gridPixelsPerU = kRadiusAtNativeScale / m_gridUnitsPerPixel;
    // Stays at the native scale when the zoom changes, so that UpdatePixelOrigin keeps counting in
    // native image pixels.
    m_refPixelsPerU = m_gridPixelsPerU;
    m_originU = std::log(std::tan(projection::kQuarterPi));
    m_refU = m_originU;
    m_originNorthing = m_originU * kRadiusAtNativeScale;
    m_colorCount = 3;
    SetPalettes(pf::Palette({{0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 0, 0}}));
    return true;
}

// Open gives the copy its palette and fixed factors, so it must run before the view's own values
// are laid over its defaults. The pixels are not copied, and both charts point to the same record.
std::unique_ptr<CChartBase> CEmptyMercatorChart::Clone() const
{
    auto copy = std::make_unique<CEmptyMercatorChart>();
    copy->Open(m_record);
    copy->m_origin = m_origin;
    copy->m_originPixel = m_originPixel;
    copy->m_zoom = m_zoom;
    copy->m_gridRadius = m_gridRadius;
    copy->m_gridPixelsPerU = m_gridPixelsPerU;
    copy->m_originNorthing = m_originNorthing;
    copy->m_originU = m_originU;
    copy->m_refU = m_refU;
    copy->m_refPixelsPerU = m_refPixelsPerU;
    copy->m_degPerPixel = m_degPerPixel;
    copy->RecalcScale();
    return copy;
}

void CEmptyMercatorChart::RemoveChartFiles() {}

// The values are read in the order they were written, with no field names or tags to realign them:
// a change to one branch needs the same change in the other.
void CEmptyMercatorChart::Serialize(pf::Archive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteDouble(m_origin.latitude);
        ar.WriteDouble(m_origin.longitude);
        ar.WriteDouble(m_originNorthing);
        ar.WriteDouble(m_originU);
        ar.WriteDouble(m_refU);
        ar.WriteDouble(m_degPerPixel);
        ar.WriteDouble(m_gridRadius);
        ar.WriteDouble(m_gridPixelsPerU);
        ar.WriteInt32(m_originPixel.x);
        ar.WriteInt32(m_originPixel.y);
        ar.WriteInt32(m_zoom);
        return;
    }
    const std::uint64_t start = ar.Offset();
    const double latitude = ar.ReadDouble();
    const double longitude = ar.ReadDouble();
    const double originNorthing = ar.ReadDouble();
    const double originU = ar.ReadDouble();
    const double refU = ar.ReadDouble();
    const double degPerPixel = ar.ReadDouble();
    const double gridRadius = ar.ReadDouble();
    const double gridPixelsPerU = ar.ReadDouble();
    const std::int32_t originX = ar.ReadInt32();
    const std::int32_t originY = ar.ReadInt32();
    const std::int32_t zoom = ar.ReadInt32();
    // The check runs on locals before a member is assigned, so rejected data leaves the view as it
    // was. Zero or negative factors are refused because later conversions divide by them.
    const bool valid = std::isfinite(latitude) && std::fabs(latitude) <= 90.0 && std::isfinite(longitude) &&
                       std::fabs(longitude) <= 180.0 && std::isfinite(originNorthing) && std::isfinite(originU) &&
                       std::isfinite(refU) && std::isfinite(degPerPixel) && degPerPixel > 0.0 &&
                       std::isfinite(gridRadius) && gridRadius > 0.0 && std::isfinite(gridPixelsPerU) &&
                       gridPixelsPerU > 0.0 && zoom >= 1 && zoom <= kLargestZoom;
    if (!valid)
        throw pf::ArchiveError(pf::ArchiveError::Cause::Generic, start, "plotting grid view state out of range");
    m_origin = LatLon(latitude, longitude);
    m_originNorthing = originNorthing;
    m_originU = originU;
    m_refU = refU;
    m_degPerPixel = degPerPixel;
    m_gridRadius = gridRadius;
    RecalcScale();
    m_gridPixelsPerU = gridPixelsPerU;
    m_originPixel = {originX, originY};
    m_zoom = zoom;
}

bool CEmptyMercatorChart::CreateImage(const pf::Rect& rect)
{
    if (!MakeImage(rect, kContext))
        return false;
    // Set only once the image exists; UpdateImage passes it on as the area the image shows.
    m_viewRect = rect;
    DrawGrid(NearestToWhite(), rect.left, rect.top, rect.right, rect.bottom);
    DrawGridLabels(rect.left, rect.top, rect.right, rect.bottom, true, true, true, true, false);
    return true;
}

// Degrees per pixel are derived again from the zoom, replacing whatever Clone or Serialize put
// there.
bool CEmptyMercatorChart::UpdateImage(const pf::Rect& rect, bool force)
{
    m_degPerPixel = m_zoom * m_degPerImagePixel;
    return UpdateImageAsUsual(rect, m_viewRect, force);
}

// The old image is let go first, so when the new one cannot be made there is none to fall back on.
bool CEmptyMercatorChart::RebuildImage(const pf::Rect& rect)
{
    ReleaseImage();
    return CreateImage(rect);
}

bool CEmptyMercatorChart::Draw(pf::Dc& dc, const pf::Rect& rect) { return DrawImage(dc, rect); }

void CEmptyMercatorChart::Redraw(const pf::Rect& rect)
{
    // Noted even when there is no image to draw on.
    m_redrawnBeyondStrip.push_back(rect);
    if (m_image.IsNull())
        return;
    DrawGrid(NearestToWhite(), rect.left, rect.top, rect.right, rect.bottom);
    DrawGridLabels(rect.left, rect.top, rect.right, rect.bottom, true, true, true, true, false);
}

// Keeps latitude, u and northing in step. The radius must already be the current one, and the
// latitude must stay clear of the poles, where Mercator y is not finite.
void CEmptyMercatorChart::SetOriginLatitude(double latDeg)
{
    m_origin.latitude = latDeg;
    m_originU = NormalisedMercatorY(latDeg);
    m_originNorthing = m_originU * m_gridRadius;
}

// n is the number of rows asked for on entry and the number actually moved on return. If 40 rows
// are asked for and the origin can rise by 12, n comes back as 12, and the caller must shift by
// that amount.
bool CEmptyMercatorChart::ScrollNorth(const pf::Rect& rect, std::int32_t& n)
{
    if (m_origin.latitude >= 90.0) {
        n = 0;
        return true;
    }
    const double oldU = m_originU;
    const double u = (m_gridUnitsPerPixel * n + m_originNorthing) / m_gridRadius;
    SetOriginLatitude(ClampLatitude(LatitudeOfNormalisedY(u)));
    // Near the pole the origin stops short of where it was asked to go (its latitude
    // keeps clear of the pole); the view then moves only as far as the origin did.
    const std::int32_t moved = pf::RoundHalfAway((m_originU - oldU) * m_gridPixelsPerU);
    // Widened to 64 bits because the absolute value of the lowest 32-bit integer does not fit in
    // 32. Comparing sizes also means that rounding can never make n larger.
    if (std::abs(std::int64_t(moved)) < std::abs(std::int64_t(n)))
        n = moved;
    UpdatePixelOrigin();
    Redraw(rect);
    return true;
}

bool CEmptyMercatorChart::ScrollSouth(const pf::Rect& rect, std::int32_t& n)
{
    const double u = (m_originNorthing - m_gridUnitsPerPixel * n) / m_gridRadius;
    const double latitude = ClampLatitude(LatitudeOfNormalisedY(u));
    // Tests the destination before the origin is touched, so a refused scroll changes nothing but
    // n. Written as a negation so that a NaN latitude is refused too.
    if (!(latitude > -90.0)) {
        n = 0;
        return true;
    }
    const double oldU = m_originU;
    SetOriginLatitude(latitude);
    const std::int32_t moved = pf::RoundHalfAway((oldU - m_originU) * m_gridPixelsPerU);
    if (std::abs(std::int64_t(moved)) < std::abs(std::int64_t(n)))
        n = moved;
    UpdatePixelOrigin();
    Redraw(rect);
    return true;
}

bool CEmptyMercatorChart::ScrollEast(const pf::Rect& rect, std::int32_t& n)
{
    // East is towards smaller longitudes: from 10 degrees, 4 pixels of 0.5 degrees lead to 8.
    // Wrapping lets the scroll run round the globe, so n is never cut short.
    m_origin.longitude = WrapLongitude(m_origin.longitude - m_degPerPixel * n);
    UpdatePixelOrigin();
    Redraw(rect);
    return true;
}

bool CEmptyMercatorChart::ScrollWest(const pf::Rect& rect, std::int32_t& n)
{
    m_origin.longitude = WrapLongitude(m_origin.longitude + m_degPerPixel * n);
    UpdatePixelOrigin();
    Redraw(rect);
    return true;
}

void CEmptyMercatorChart::CenterOn(const LatLon& position, const pf::Rect& rect)
{
    // The poles are tested first because they get a message; an undefined or non-finite position
    // is ignored silently.
    if (position.latitude == 90.0 || position.latitude == -90.0) {
        FormattedMessageBox("Centering Error", MB_OK | MB_ICONEXCLAMATION, "%s",
                            "You are attempting to center your window on a pole (N or S), which is not a valid "
                            "operation.");
        return;
    }
    if (position.IsUndefined() || !std::isfinite(position.latitude) || !std::isfinite(position.longitude))
        return;
    // The origin is the top left corner, so it goes half the view north and, below, half the view
    // west of the position. In a view 600 rows high it lies 300 rows above, which puts the
    // position on row 300.
    const double u = (NormalisedMercatorY(position.latitude) * m_gridRadius +
                      m_gridUnitsPerPixel * ((rect.bottom - rect.top) / 2)) /
                     m_gridRadius;
    // Half a view above a high latitude can round to the pole itself; the limit keeps u finite.
    const double latitude = std::clamp(LatitudeOfNormalisedY(u), -kOriginPoleLimit, kOriginPoleLimit);
    m_origin.longitude = WrapLongitude(position.longitude + m_degPerPixel * ((rect.right - rect.left) / 2));
    SetOriginLatitude(latitude);
    UpdatePixelOrigin();
}

LatLon CEmptyMercatorChart::PixelToLatLon(std::int32_t x, std::int32_t y) const
{
    const double u = (m_originNorthing - y * m_gridUnitsPerPixel) / m_gridRadius;
    return {ClampLatitude(LatitudeOfNormalisedY(u)), WrapLongitude(m_origin.longitude - m_degPerPixel * x)};
}

LatLon CEmptyMercatorChart::PointToLatLon(const pf::Point& p) const { return PixelToLatLon(p.x, p.y); }

// Takes the shorter way round the globe, so x may be negative. With the origin at 170 and a
// position at -170, the longitudes become 170 and 190 and d is -20: the position lies 20 degrees
// left of the view, not 340 to its right.
pf::Point CEmptyMercatorChart::LatLonToViewPixel(const LatLon& position) const
{
    const std::int32_t y = pf::RoundHalfAway((m_originU - NormalisedMercatorY(position.latitude)) * m_gridPixelsPerU);
    double origin = m_origin.longitude;
    double lon = WrapLongitude(position.longitude);
    if (origin < 0.0)
        origin += 360.0;
    if (lon < 0.0)
        lon += 360.0;
    const double d = origin - lon;
    const double e = d <= 0.0 ? d + 360.0 : d - 360.0;
    const double shorter = std::fabs(d) >= std::fabs(e) ? e : d;
    return {TruncPixel(shorter / m_degPerPixel), y};
}

pf::Point CEmptyMercatorChart::LatLonToImagePixel(const LatLon& position) const
{
    const std::int32_t y = pf::RoundHalfAway((m_originU - NormalisedMercatorY(position.latitude)) * m_gridPixelsPerU);
    const double lon = WrapLongitude(position.longitude);
    double d = m_origin.longitude - lon;
    // Counts eastwards from the origin, so x does not go negative: from an origin at 170,
    // longitude 171 is 359 degrees along, where LatLonToViewPixel gives one degree to the left.
    if (lon > m_origin.longitude)
        d += 360.0;
    return {TruncPixel(d / m_degPerPixel), y};
}

// Measures along a parallel, which shrinks with the cosine of the latitude: at 60 degrees a row of
// pixels covers half the distance it does at the equator.
double CEmptyMercatorChart::PixelsToKm(double latitude, std::int32_t pixels) const
{
    return std::cos(latitude * projection::kDegToRad) * pixels * m_degPerPixel * projection::kGridKmPerDegree;
}

void CEmptyMercatorChart::SetScaleZoom(std::uint32_t effectiveScale, std::int32_t zoom)
{
    m_zoom = std::clamp(zoom, 1, kLargestZoom);
    // A scale of 0 means the native scale times the zoom, multiplied as doubles so that it cannot
    // overflow. A given scale affects rows alone, as the width of a column follows the zoom.
    const double scale = effectiveScale == 0 ? double(projection::kGridNativeScale) * m_zoom : double(effectiveScale);
    m_gridRadius = projection::kGridSphereRadiusCm / scale;
    RecalcScale();
    m_gridPixelsPerU = m_gridRadius / m_gridUnitsPerPixel;
    // At zoom 2 with scale 0 the radius halves and this doubles, so a pixel covers twice as much
    // both ways. The origin's latitude and longitude stay put.
    m_degPerPixel = m_degPerImagePixel * m_zoom;
    // The origin's northing is its u on the new sphere.
    m_originNorthing = m_originU * m_gridRadius;
}

pf::Size CEmptyMercatorChart::GetImageSize() const { return {0, 0}; }

// Gives the origin's offset from latitude 0, longitude 0 in native image pixels, whatever the
// zoom. Call it after each move of the origin: the stored pixel does not follow by itself.
void CEmptyMercatorChart::UpdatePixelOrigin()
{
    m_originPixel.x = m_refPixelX + projection::TruncToInt32((0.0 - m_origin.longitude) / m_degPerImagePixel);
    m_originPixel.y = m_corners[CORNER_NW].pixel.y + pf::RoundHalfAway((m_refU - m_originU) * m_refPixelsPerU);
}

// Nothing to derive here: SetScaleZoom, Clone and Serialize set the scale factors themselves.
void CEmptyMercatorChart::RecalcScale() {}
