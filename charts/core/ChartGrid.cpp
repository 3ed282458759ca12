#include "charts/core/ChartGrid.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include "charts/core/ChartBase.h"
#include "charts/core/ChartImage.h"
#include "charts/core/Projection.h"
#include "platform/core/Text.h"
#include "platform/gui/Dc.h"

namespace {

struct StepRow {
    double spanAbove; // the row applies when the span is strictly greater
    double stepDeg;
};

constexpr StepRow kStepTable[] = {
    {90.0, 30.0},       {30.0, 10.0},         {15.0, 5.0},          {6.0, 2.0},
    {3.0, 1.0},         {1.5, 0.5},           {0.5, 10.0 / 60.0},   {0.25, 5.0 / 60.0},
    {0.1, 2.0 / 60.0},  {0.05, 1.0 / 60.0},   {0.025, 0.5 / 60.0},  {0.01, 0.25 / 60.0},
};
constexpr double kSmallestStepDeg = 0.1 / 60.0;

// Degrees, whole minutes and hundredths of a minute of |v| (nudged by 0.0001 degree so
// that a line placed a rounding error below a whole minute is labelled with that minute).
struct Dms {
    int degrees;
    int minutes;
    int hundredths;
};

Dms Split(double v)
{
    const double a = std::fabs(v) + 0.0001;
    const double degrees = std::trunc(a);
    const double minutes = 60.0 * (a - degrees);
    const double wholeMinutes = std::trunc(minutes);
    return {int(degrees), int(wholeMinutes), int(std::trunc(100.0 * (minutes - wholeMinutes)))};
}

std::mutex g_frameMutex;
std::function<pf::Rect()> g_frameSource;
pf::Size g_frameSize{1024, 768};

// The line loops end at the edge of the view or of the world; these bounds only guard
// them against a conversion that never leaves the view (one turn of the world, and two
// lines more for the ends).
int LoopBound(double stepDeg, double worldDeg) { return int(std::ceil(worldDeg / stepDeg)) + 2; }

// Nor can a view hold more lines than it has pixels across them: where lines fall closer
// than a pixel (a scale far from the grid's spacing, a damaged view state) the rest would
// only be drawn over the same pixels again, and labelled there.
int LoopBound(double stepDeg, double worldDeg, std::int32_t first, std::int32_t last)
{
    const std::int64_t pixels = std::max<std::int64_t>(0, std::int64_t(last) - first + 1);
    return int(std::min<std::int64_t>(LoopBound(stepDeg, worldDeg), pixels + 2));
}

} // namespace

double GridStepForSpan(double spanDeg)
{
    for (const StepRow& row : kStepTable)
        if (spanDeg > row.spanAbove)
            return row.stepDeg;
    return kSmallestStepDeg;
}

std::string GridLongitudeLabel(double lonDeg)
{
    char hemisphere = ' ';
    if (lonDeg > -179.9999 && lonDeg < -0.0001)
        hemisphere = 'E';
    else if (lonDeg > 0.0001 && lonDeg < 179.9999)
        hemisphere = 'W';
    const Dms d = Split(lonDeg);
    if (d.hundredths != 0)
        return pf::Format("%.3d %.2d.%.02d %c", d.degrees, d.minutes, d.hundredths, hemisphere);
    return pf::Format("%.3d %.2d %c", d.degrees, d.minutes, hemisphere);
}

std::string GridLatitudeLabel(double latDeg)
{
    char hemisphere = ' ';
    if (latDeg > 0.0001)
        hemisphere = 'N';
    else if (latDeg < -0.0001)
        hemisphere = 'S';
    const Dms d = Split(latDeg);
    if (d.hundredths != 0)
        return pf::Format("%.2d %.2d.%.02d %c", d.degrees, d.minutes, d.hundredths, hemisphere);
    return pf::Format("%.2d %.2d %c", d.degrees, d.minutes, hemisphere);
}

std::int32_t GridLabelFontHeight(std::int32_t screenHeightPx) { return screenHeightPx / 50; }

std::int32_t GridScreenHeight()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            return screen->geometry().height();
    }
    return 768;
}

void SetMainFrameClientRectSource(std::function<pf::Rect()> source)
{
    std::scoped_lock lock(g_frameMutex);
    g_frameSource = std::move(source);
}

void SetMainFrameClientSize(pf::Size size)
{
    std::scoped_lock lock(g_frameMutex);
    g_frameSize = size;
}

pf::Rect MainFrameClientRect()
{
    std::function<pf::Rect()> source;
    pf::Size size;
    {
        std::scoped_lock lock(g_frameMutex);
        source = g_frameSource;
        size = g_frameSize;
    }
    if (source)
        return source();
    return {0, 0, size.cx, size.cy};
}

ChartGrid::ChartGrid(std::int32_t labelFontHeight) : m_fontHeight(std::max<std::int32_t>(1, labelFontHeight)) {}

const pf::Font& ChartGrid::LabelFont() const
{
    MakeFonts();
    return m_font;
}

const pf::Font& ChartGrid::RotatedLabelFont() const
{
    MakeFonts();
    return m_rotatedFont;
}

void ChartGrid::MakeFonts() const
{
    if (!m_font.IsNull())
        return;
    pf::LogFont lf;
    lf.height = m_fontHeight;
    lf.weight = pf::LogFont::kNormalWeight;
    lf.charSet = pf::LogFont::kAnsiCharset;
    lf.quality = pf::LogFont::kDefaultQuality;
    lf.pitchAndFamily = pf::LogFont::kFamilySwiss;
    lf.faceName = "Arial";
    m_font = pf::Font::Create(lf);
    lf.escapement = 2700;
    lf.orientation = 0;
    m_rotatedFont = pf::Font::Create(lf);
}

void ChartGrid::DrawGrid(const CChartBase& chart, ChartImage& image, std::int32_t colorIndex, std::int32_t left,
                         std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    m_lineColumns.clear();
    m_lineRows.clear();
    m_labels.clear();
    image.Fill(pf::Rect{left, top, right + 1, bottom + 1}, std::uint8_t(colorIndex));
    const std::uint8_t ink = std::uint8_t(chart.NearestToBlack());

    // The spacing follows what the main window shows, whatever part of it is drawn now.
    const pf::Rect frame = MainFrameClientRect();
    const LatLon p1 = chart.PointToLatLon(frame.TopLeft());
    const LatLon p2 = chart.PointToLatLon(frame.BottomRight());
    const double latSpan = std::fabs(p1.latitude - p2.latitude);
    const double lonSpan = p1.longitude < 0.0 && p2.longitude > 0.0 ? 360.0 - std::fabs(p2.longitude - p1.longitude)
                                                                     : std::fabs(p1.longitude - p2.longitude);
    m_latStep = GridStepForSpan(latSpan);
    m_lonStep = GridStepForSpan(lonSpan);
    if (image.IsNull())
        return;

    // Lines are drawn inside the region and the image only.
    const std::int32_t clipLeft = std::max(left, 0);
    const std::int32_t clipTop = std::max(top, 0);
    const std::int32_t clipRight = std::min(right, image.Columns() - 1);
    const std::int32_t clipBottom = std::min(bottom, image.Rows() - 1);

    // Below the south pole there is no world: the longitude lines stop at its row.
    std::int32_t lowest = bottom;
    const LatLon bottomLeft = chart.PointToLatLon({left, bottom});
    if (bottomLeft.latitude == -90.0)
        lowest = std::min(bottom, chart.LatLonToViewPixel(bottomLeft).y);

    const LatLon topLeft = chart.PointToLatLon({left, top});

    // Longitude lines, from the one at (or just east of) the left edge eastwards, until a
    // line falls right of the view or more than half the world away (a negative column).
    double lon = projection::WrapLongitude(std::floor(topLeft.longitude / m_lonStep) * m_lonStep);
    for (int i = 0, n = LoopBound(m_lonStep, 360.0, left, right); i < n && std::isfinite(lon); ++i) {
        const std::int32_t x = chart.LatLonToViewPixel({topLeft.latitude, lon}).x;
        // The line at the left edge itself may round to the column before it.
        if (x > right || (x < 0 && i > 0))
            break;
        if (x >= clipLeft && x <= clipRight) {
            m_lineColumns.push_back(x);
            for (std::int32_t y = clipTop; y <= std::min(lowest, clipBottom); ++y)
                image.Row(y)[x] = ink;
        }
        lon = projection::WrapLongitude(lon - m_lonStep);
    }

    // Latitude lines, from the one at (or just south of) the top edge southwards.
    if (topLeft.latitude == -90.0)
        return;
    double lat = projection::ClampLatitude(std::floor(topLeft.latitude / m_latStep) * m_latStep);
    for (int i = 0, n = LoopBound(m_latStep, 180.0, top, lowest); i < n && std::isfinite(lat); ++i) {
        const std::int32_t y = chart.LatLonToViewPixel({lat, topLeft.longitude}).y;
        if (y > lowest || (y < 0 && i > 0))
            break;
        if (y >= clipTop && y <= clipBottom && clipLeft <= clipRight) {
            m_lineRows.push_back(y);
            std::fill(image.Row(y) + clipLeft, image.Row(y) + clipRight + 1, ink);
        }
        if (lat <= -90.0)
            break;
        lat = projection::ClampLatitude(lat - m_latStep);
    }
}

void ChartGrid::DrawGridLabels(const CChartBase& chart, ChartImage& image, std::int32_t left, std::int32_t top,
                               std::int32_t right, std::int32_t bottom, bool labelLeft, bool labelTop,
                               bool labelRight, bool labelBottom, bool skipOverImage)
{
    if (m_lonStep <= 0.0 || m_latStep <= 0.0 || image.IsNull())
        return;
    // Text needs the GUI application's fonts; a tool or worker without one gets the
    // lines alone.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return;

    // The chart image in view pixels (integer division, as the conversions do it).
    const std::int64_t zoom = chart.Zoom() < 1 ? 1 : chart.Zoom();
    const pf::Point origin = chart.OriginPixel();
    const pf::Point nw = chart.Corner(CORNER_NW).pixel;
    const pf::Point se = chart.Corner(CORNER_SE).pixel;
    const std::int64_t imageLeft = (std::int64_t(nw.x) - origin.x) / zoom;
    const std::int64_t imageTop = (std::int64_t(nw.y) - origin.y) / zoom;
    const std::int64_t imageRight = (std::int64_t(se.x) - origin.x) / zoom;
    const std::int64_t imageBottom = (std::int64_t(se.y) - origin.y) / zoom;
    auto overImage = [&](const pf::Rect& box) {
        return box.left <= imageRight && box.right >= imageLeft && box.top <= imageBottom && box.bottom >= imageTop;
    };

    // The bottom labels stand on the south pole's row when the view reaches past it; a
    // row above the view (a damaged view state's scale puts the pole at the edge of the
    // pixel range) holds them at the top, where the label arithmetic cannot overflow.
    const LatLon bottomLeft = chart.PointToLatLon({left, bottom});
    if (bottomLeft.latitude == -90.0)
        bottom = std::max(top, std::min(bottom, chart.LatLonToViewPixel(bottomLeft).y));

    const std::uint8_t ink = std::uint8_t(chart.NearestToBlack());
    const std::uint8_t paper = std::uint8_t(chart.NearestToWhite());
    const std::int32_t h = m_fontHeight;
    const std::int32_t half = LabelHalfHeight();
    // Near a corner of the region a latitude label and a longitude label of the other edge
    // fall on one place, and the later box would blank out the earlier text: a label that
    // meets one already drawn since the grid was drawn is left out (its line keeps the
    // label of its other edge).
    auto coversDrawn = [this](const pf::Rect& box) {
        return std::any_of(m_labels.begin(), m_labels.end(), [&box](const GridLabel& drawn) {
            pf::Rect common;
            return common.IntersectRect(box, drawn.box);
        });
    };
    auto put = [&](GridLabel label, const Mask& mask) {
        if ((skipOverImage && overImage(label.box)) || coversDrawn(label.box))
            return;
        PutLabel(image, label, mask, ink, paper);
        m_labels.push_back(std::move(label));
    };

    const LatLon topLeft = chart.PointToLatLon({left, top});

    if (labelTop || labelBottom) {
        double lon = projection::WrapLongitude(std::floor(topLeft.longitude / m_lonStep) * m_lonStep);
        for (int i = 0, n = LoopBound(m_lonStep, 360.0, left, right); i < n && std::isfinite(lon); ++i) {
            const std::int32_t x = chart.LatLonToViewPixel({topLeft.latitude, lon}).x;
            if (x > right || (x < 0 && i > 0))
                break;
            if (x >= 0) {
                const std::string text = GridLongitudeLabel(lon);
                const Mask& mask = LabelMask(text, true);
                // The text runs downwards from its anchor; its box lies left of it.
                const std::int32_t ax = x + half;
                if (labelTop) {
                    const pf::Point a{ax, top + h};
                    put({text, true, a, {a.x - mask.width, a.y, a.x, a.y + mask.height}}, mask);
                }
                if (labelBottom) {
                    const pf::Point a{ax, bottom - h - mask.height};
                    put({text, true, a, {a.x - mask.width, a.y, a.x, a.y + mask.height}}, mask);
                }
            }
            lon = projection::WrapLongitude(lon - m_lonStep);
        }
    }

    if ((labelLeft || labelRight) && topLeft.latitude != -90.0) {
        double lat = projection::ClampLatitude(std::floor(topLeft.latitude / m_latStep) * m_latStep);
        for (int i = 0, n = LoopBound(m_latStep, 180.0, top, bottom); i < n && std::isfinite(lat); ++i) {
            const std::int32_t y = chart.LatLonToViewPixel({lat, topLeft.longitude}).y;
            if (y > bottom || (y < 0 && i > 0))
                break;
            if (y >= 0) {
                const std::string text = GridLatitudeLabel(lat);
                const Mask& mask = LabelMask(text, false);
                if (labelLeft) {
                    const pf::Point a{left + h, y - half};
                    put({text, false, a, {a.x, a.y, a.x + mask.width, a.y + mask.height}}, mask);
                }
                if (labelRight) {
                    const pf::Point a{right - h - mask.width, y - half};
                    put({text, false, a, {a.x, a.y, a.x + mask.width, a.y + mask.height}}, mask);
                }
            }
            if (lat <= -90.0)
                break;
            lat = projection::ClampLatitude(lat - m_latStep);
        }
    }
}

const ChartGrid::Mask& ChartGrid::LabelMask(const std::string& text, bool rotated)
{
    const auto key = std::make_pair(text, rotated);
    if (auto it = m_masks.find(key); it != m_masks.end())
        return it->second;
    // Labels repeat from one redraw to the next (a scroll redraws the whole grid); the
    // cache is emptied now and then so that a long session does not collect every label.
    if (m_masks.size() >= 512)
        m_masks.clear();

    const pf::Font& font = rotated ? RotatedLabelFont() : LabelFont();
    const pf::Size extent = font.TextExtent(text); // (length, height) of the upright text
    Mask mask;
    mask.width = rotated ? extent.cy : extent.cx;
    mask.height = rotated ? extent.cx : extent.cy;
    if (mask.width > 0 && mask.height > 0) {
        QImage scratch(mask.width, mask.height, QImage::Format_RGB32);
        scratch.fill(Qt::white);
        {
            pf::Dc dc(scratch);
            dc.Select(font);
            dc.SetBkMode(pf::BkMode::Opaque);
            dc.SetBkColor(pf::RGB(255, 255, 255));
            dc.SetTextColor(pf::RGB(0, 0, 0));
            // Turned text hangs from its anchor to the left: the anchor is the box's
            // top-right corner.
            dc.TextOut(rotated ? mask.width : 0, 0, text);
        }
        mask.ink.resize(std::size_t(mask.width) * std::size_t(mask.height));
        for (std::int32_t y = 0; y < mask.height; ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
            for (std::int32_t x = 0; x < mask.width; ++x)
                mask.ink[std::size_t(y) * std::size_t(mask.width) + std::size_t(x)] = qGray(row[x]) < 128 ? 1 : 0;
        }
    }
    return m_masks.emplace(key, std::move(mask)).first->second;
}

void ChartGrid::PutLabel(ChartImage& image, const GridLabel& label, const Mask& mask, std::uint8_t inkIndex,
                         std::uint8_t paperIndex)
{
    const std::int64_t x0 = std::max<std::int64_t>(label.box.left, 0);
    const std::int64_t y0 = std::max<std::int64_t>(label.box.top, 0);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t(label.box.left) + mask.width, image.Columns());
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t(label.box.top) + mask.height, image.Rows());
    for (std::int64_t y = y0; y < y1; ++y) {
        std::uint8_t* row = image.Row(std::int32_t(y));
        const std::uint8_t* src = mask.ink.data() + (y - label.box.top) * mask.width;
        for (std::int64_t x = x0; x < x1; ++x)
            row[x] = src[x - label.box.left] ? inkIndex : paperIndex;
    }
}
