/*
 * Supplies what charts share: the day and night palettes, the view image and the mapping between
 * view and raster pixels, with neutral answers for conversions a chart does not override. A
 * derived chart calls SetPalettes and sets its colour count before MakeImage, which reads both.
 * UpdateImageAsUsual decides whether the present image will do and otherwise goes through the
 * derived CreateImage.
 */
#include "charts/core/ChartBase.h"

#include <algorithm>
#include <limits>

#include "model/core/DrawHelpers.h"
#include "model/core/ErrorReport.h"

// Read here only when SetPalettes runs; a chart already open changes colours through
// UseNightPalette.
int g_bNightColors = 0;

namespace {

std::int32_t Saturate(std::int64_t v)
{
    return std::int32_t(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}

} // namespace

CChartBase::CChartBase() = default;
CChartBase::~CChartBase() = default;

void CChartBase::CenterOn(const LatLon&, const pf::Rect&) {}

LatLon CChartBase::PixelToLatLon(std::int32_t, std::int32_t) const { return {0.0, 0.0}; }

LatLon CChartBase::PointToLatLon(const pf::Point&) const { return {0.0, 0.0}; }

pf::Point CChartBase::LatLonToImagePixel(const LatLon&) const { return {0, 0}; }

pf::Point CChartBase::LatLonToViewPixel(const LatLon&) const { return {0, 0}; }

double CChartBase::PixelsToKm(double, std::int32_t) const { return 0.0; }

void CChartBase::SetScaleZoom(std::uint32_t, std::int32_t) {}

pf::Size CChartBase::GetImageSize() const { return {0, 0}; }

std::vector<pf::Point> CChartBase::BorderPixels() const { return {}; }

void CChartBase::UseNightPalette(bool night)
{
    // IsNightPalette compares this pointer, so it and the image's own night flag have to change
    // together.
    m_palette = night ? &m_nightPalette : &m_dayPalette;
    m_image.UseNight(night);
}

std::int32_t CChartBase::NearestToBlack() const { return NearestPaletteIndex(*m_palette, pf::RGB(0, 0, 0)); }

std::int32_t CChartBase::NearestToWhite() const
{
    return NearestPaletteIndex(*m_palette, pf::RGB(255, 255, 255));
}

pf::Point CChartBase::ViewToImagePixel(std::int32_t x, std::int32_t y) const
{
    // The product needs 64 bits: zoom 32768 times x = 100000 is 3276800000, which Saturate then
    // holds at 2147483647.
    const std::int64_t z = EffectiveZoom();
    return {Saturate(z * x + m_originPixel.x), Saturate(z * y + m_originPixel.y)};
}

pf::Point CChartBase::ImageToViewPixel(pf::Point image) const
{
    const std::int64_t z = EffectiveZoom();
    // Division truncates toward zero, so at zoom 4 image offsets from -3 to 3 all land on view
    // pixel 0.
    return {Saturate((std::int64_t(image.x) - m_originPixel.x) / z),
            Saturate((std::int64_t(image.y) - m_originPixel.y) / z)};
}

void CChartBase::SetPalettes(const pf::Palette& day)
{
    m_dayPalette = day;
    m_nightPalette = CreateNightPalette(day);
    m_palette = g_bNightColors == 1 ? &m_nightPalette : &m_dayPalette;
}

bool CChartBase::MakeImage(const pf::Rect& rect, const std::string& context, bool zeroed)
{
    // The old image goes first, so a failure below leaves the chart with none.
    ReleaseImage();
    // Both edges count: left 0 and right 799 make 800 columns. Widening first keeps extreme
    // rectangles from overflowing.
    const std::int64_t columns = std::int64_t(rect.right) - rect.left + 1;
    const std::int64_t rows = std::int64_t(rect.bottom) - rect.top + 1;
    if (columns <= 0 || rows <= 0 || columns > std::numeric_limits<std::int32_t>::max() - 3 ||
        rows > std::numeric_limits<std::int32_t>::max()) {
        ReportError(SYSERR_OUT_OF_MEMORY, ERROR_KIND_FATAL, context);
        return false;
    }
    m_stride = ChartImage::StrideOf(std::int32_t(columns));
    m_bitmapInfo = ChartBitmapInfo::ForImage(m_stride, std::int32_t(rows), m_colorCount);
    if (!m_image.Create(std::int32_t(columns), std::int32_t(rows), m_dayPalette, IsNightPalette(), zeroed)) {
        ReportError(SYSERR_OUT_OF_MEMORY, ERROR_KIND_FATAL, context);
        return false;
    }
    return true;
}

void CChartBase::ReleaseImage()
{
    m_image.Release();
}

bool CChartBase::UpdateImageAsUsual(const pf::Rect& rect, const pf::Rect& current, bool force)
{
    // The null test makes an unchanged rectangle render again after an earlier attempt left no
    // image.
    if (!force && rect == current && !m_image.IsNull())
        return true;
    ReleaseImage();
    return CreateImage(rect);
}
