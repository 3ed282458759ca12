#include "console/SingleItemPane.h"

#include <algorithm>
#include <new>

#include <QMainWindow>
#include <QPainter>

#include "console/FontFitter.h"
#include "console/TextDockPane.h"
#include "model/core/ErrorReport.h"
#include "platform/gui/Dc.h"
#include "platform/widgets/Cursors.h"

namespace {

constexpr std::uint32_t kVisibleStyle = 0x10000000; // the window style's visible bit

[[noreturn]] void OutOfMemory()
{
    ReportError(SYSERR_OUT_OF_MEMORY, ERROR_KIND_FATAL, "");
    std::abort();
}

} // namespace

void FitSingleItemFont(pf::LogFont& font, std::string_view text, pf::Size newSize, pf::Size fittedSize,
                       int widthStepSign)
{
    if (newSize.cx != fittedSize.cx || font.width == 0) {
        std::int32_t field[1] = {font.width != 0 ? font.width : font.height / 2};
        const int sign = widthStepSign;
        console::FitPolicy policy{false, false, true, sign};
        console::FontFitter::Pass(field, newSize.cx, fittedSize.cx, policy, [&](std::span<const std::int32_t> c) {
            pf::LogFont f = font;
            f.width = c[0];
            return PaneTextExtent(f, text).cx + 16;
        });
        font.width = field[0];
    }
    if (newSize.cy != fittedSize.cy) {
        std::int32_t field[1] = {font.height != 0 ? font.height : 2 * font.width};
        console::FitPolicy policy{false, false, true, 0};
        console::FontFitter::Pass(field, newSize.cy, fittedSize.cy, policy, [&](std::span<const std::int32_t> c) {
            pf::LogFont f = font;
            f.height = c[0];
            return PaneTextExtent(f, text).cy + 8;
        });
        font.height = field[0];
    }
}

CSingleItemPane::CSingleItemPane(QWidget* parent)
    : CConsolePane(parent), m_timers([this](std::uint32_t id) { OnTimer(id); })
{
}

CSingleItemPane::~CSingleItemPane()
{
    m_timers.KillAll();
}

bool CSingleItemPane::CreateSingle(QWidget* frame, std::uint32_t style, std::uint32_t id, const std::string& title,
                                   const std::string& windowText)
{
    try {
        if (!CreateWindow(frame, style, id, title))
            return false;
    } catch (const std::bad_alloc&) {
        OutOfMemory();
    }
    m_timeItem.SetFont(DefaultPaneFont(), 0);
    ComputeSizeAndPosition();
    RebuildLook();
    setWindowTitle(QString::fromStdString(windowText));
    SetBarSize(QSize(std::max(1, m_width), std::max(1, m_height)));
    if (auto* mainWindow = qobject_cast<QMainWindow*>(frame))
        if (mainWindow->dockWidgetArea(this) == Qt::NoDockWidgetArea && !IsFloating())
            mainWindow->addDockWidget(Qt::RightDockWidgetArea, this, Qt::Vertical);
    setVisible((style & kVisibleStyle) != 0);
    return true;
}

void CSingleItemPane::ComputeSizeAndPosition()
{
    const pf::Size e = PaneTextExtent(m_timeItem.m_logFont, m_timeItem.WidestText());
    m_timeItem.m_cx = e.cx;
    m_timeItem.m_cy = e.cy;
    m_timeItem.m_x = 8;
    m_timeItem.m_y = 4;
    m_width = e.cx + 16;
    m_height = e.cy + 8;
    m_fittedWidth = m_width;
    m_fittedHeight = m_height;
}

void CSingleItemPane::Relayout(bool recalcFrame)
{
    if (!HasWindow())
        return;
    ComputeSizeAndPosition();
    UpdateFloatingMinimum();
    ApplySize(recalcFrame);
}

QSize CSingleItemPane::MinimumFloatingSize() const
{
    // The item's place in the pane: 4 above it and 4 below.
    return {1, LeastTextExtent(m_timeItem.m_logFont, m_timeItem.WidestText()).cy + 8};
}

void CSingleItemPane::ShowText(std::string_view text, int capacity)
{
    const pf::Size old{m_timeItem.m_cx, m_timeItem.m_cy};
    try {
        if (capacity == m_timeItem.Capacity()) {
            m_timeItem.SetText(text, true);
            const pf::Size e = PaneTextExtent(m_timeItem.m_logFont, m_timeItem.WidestText());
            m_timeItem.m_cx = e.cx;
            m_timeItem.m_cy = e.cy;
            m_width = std::max(m_width, e.cx + 16);
        } else {
            m_timeItem.Reset(text, capacity);
            Relayout(true);
        }
    } catch (const std::bad_alloc&) {
        OutOfMemory();
    }
    const pf::Rect area{m_timeItem.m_x, m_timeItem.m_y, m_timeItem.m_x + std::max(old.cx, m_timeItem.m_cx) + 1,
                        m_timeItem.m_y + std::max(old.cy, m_timeItem.m_cy) + 1};
    m_lastInvalidation = area;
    ++m_invalidations;
    UpdateContent(QRect(area.left, area.top, area.right - area.left, area.bottom - area.top));
}

void CSingleItemPane::FitFont()
{
    pf::WaitCursor wait;
    FitSingleItemFont(m_timeItem.m_logFont, m_timeItem.WidestText(), pf::Size{m_width, m_height},
                      pf::Size{m_fittedWidth, m_fittedHeight}, WidthStepSign(m_timeItem.m_logFont));
    ++m_fits;
    m_timeItem.RecreateFont();
}

void CSingleItemPane::PaintBar(QPainter& painter, const QRect& updateRect)
{
    if (m_resized && (m_width != m_fittedWidth || m_height != m_fittedHeight)) {
        FitFont();
        const pf::Size e = PaneTextExtent(m_timeItem.m_logFont, m_timeItem.WidestText());
        m_timeItem.m_cx = e.cx;
        m_timeItem.m_cy = e.cy;
        m_timeItem.m_x = 8;
        m_timeItem.m_y = 4;
        m_fittedWidth = m_width;
        m_fittedHeight = m_height;
        UpdateFloatingMinimum();
    }
    m_resized = false;
    pf::Dc dc(painter);
    dc.SetBkMode(pf::BkMode::Transparent);
    PaintFrame(dc, updateRect);
    PaintLines(dc);
    dc.Select(m_timeItem.m_font);
    dc.SetTextColor(m_timeItem.m_color);
    dc.TextOut(m_timeItem.m_x, m_timeItem.m_y, m_timeItem.Text());
}

void CSingleItemPane::EditItemFont()
{
    if (m_timeItem.EditFont(this))
        Relayout(true);
}

void CSingleItemPane::ToggleVisible()
{
    m_visible = !m_visible;
    ShowPane(m_visible);
}

void CSingleItemPane::TakeItemAndSize(const CPanelStringInfo& item, std::int32_t width, std::int32_t height)
{
    m_timeItem.m_x = item.m_x;
    m_timeItem.m_y = item.m_y;
    m_timeItem.m_cx = item.m_cx;
    m_timeItem.m_cy = item.m_cy;
    m_timeItem.m_color = item.m_color;
    m_timeItem.m_spare = item.m_spare;
    m_timeItem.m_logFont = item.m_logFont;
    m_timeItem.RecreateFont();
    m_width = width;
    m_height = height;
    if (HasWindow()) {
        SetBarSize(QSize(std::max(1, width), std::max(1, height)));
        UpdateContent();
    }
}
