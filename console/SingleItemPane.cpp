/*
 * Lays out, refits and paints a pane made of a single text, leaving the timer's work, the border
 * lines and the width step sign to derived classes. CreateSingle expects the item's text to be set
 * already; later texts come through ShowText, which either swaps the text or has the pane laid out
 * again. A resize reaches the font only at the next paint, when the pane's size is compared with
 * the fitted size that a layout records.
 */
#include "console/SingleItemPane.h"

#include <algorithm>
#include <new>

#include <QPainter>

#include "console/FontFitter.h"
#include "console/TextDockPane.h"
#include "platform/gui/Dc.h"
#include "platform/widgets/Cursors.h"

void FitSingleItemFont(pf::LogFont& font, std::string_view text, pf::Size newSize, pf::Size fittedSize,
                       int widthStepSign)
{
    // A width of 0 is fitted even when the pane's width is unchanged, because the letters' width
    // would otherwise follow each height tried below. A height of -15 gives a start of -7.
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
    // Heights come second, so they are measured with the width just fitted.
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
    // The timers' callback holds this, so no timer may outlive the pane.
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
    FinishCreate(frame, style, windowText);
    return true;
}

void CSingleItemPane::PlaceItem()
{
    const pf::Size e = PaneTextExtent(m_timeItem.m_logFont, m_timeItem.WidestText());
    m_timeItem.m_cx = e.cx;
    m_timeItem.m_cy = e.cy;
    m_timeItem.m_x = 8;
    m_timeItem.m_y = 4;
}

void CSingleItemPane::ComputeSizeAndPositions()
{
    PlaceItem();
    m_width = m_timeItem.m_cx + 16;
    m_height = m_timeItem.m_cy + 8;
    // The font now matches this size, so a later fit starts from it. A text extent of 60 by 18
    // gives a pane of 76 by 26.
    m_fittedWidth = m_width;
    m_fittedHeight = m_height;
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
            // Passing true makes each new text the reference, so the item's extent may shrink
            // while the stored pane width only grows.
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
    InvalidateItem(m_timeItem, old);
}

void CSingleItemPane::FitFonts()
{
    {
        pf::WaitCursor wait;
        FitSingleItemFont(m_timeItem.m_logFont, m_timeItem.WidestText(), pf::Size{m_width, m_height},
                          pf::Size{m_fittedWidth, m_fittedHeight}, WidthStepSign(m_timeItem.m_logFont));
        ++m_fits;
        m_timeItem.RecreateFont();
    }
    // Only the item is placed again; ComputeSizeAndPositions would replace the size the user gave
    // the pane.
    PlaceItem();
}

void CSingleItemPane::PaintBar(QPainter& painter, const QRect& updateRect)
{
    // Fitting comes before any drawing, since it changes the font and the extent the item is drawn
    // with.
    FitFontsAfterResize();
    m_resized = false;
    pf::Dc dc(painter);
    dc.SetBkMode(pf::BkMode::Transparent);
    PaintFrame(dc, updateRect);
    PaintLines(dc);
    DrawItem(dc, m_timeItem);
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
    TakeRecordSize(width, height);
}
