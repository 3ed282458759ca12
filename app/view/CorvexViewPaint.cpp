// Invalidation and painting of the chart view: the chart's image, the object layers, the
// rubber band with its text and the selection's box, drawn into a back buffer and copied
// to the window. A scroll moves the finished back buffer with the chart and draws only
// the strips it exposes (and whatever was invalidated meanwhile).
#include "app/view/CorvexView.h"

#include "model/core/DrawHelpers.h"
#include "model/core/ErrorReport.h"
#include "model/objects/NavCollectionBase.h"
#include "model/objects/NavMarkBase.h"
#include "model/objects/NavObject.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRangeBearing.h"
#include "platform/gui/Dc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <QPaintEvent>
#include <QPainter>
#include <QPoint>
#include <QRegion>

namespace {

QRect ToQRect(const pf::Rect& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

bool IsEmpty(const pf::Rect& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

// The image's pixels moved by (dx, dy) in one pass, row by row in the order that reads
// each row before it is overwritten; what the move uncovers keeps its old pixels.
void MoveImage(QImage& image, int dx, int dy)
{
    const int w = image.width(), h = image.height();
    if (std::abs(dx) >= w || std::abs(dy) >= h)
        return;
    const std::size_t bytes = std::size_t(w - std::abs(dx)) * sizeof(QRgb);
    const int from = std::max(-dx, 0), to = std::max(dx, 0);
    uchar* base = image.bits();
    const qsizetype stride = image.bytesPerLine();
    auto moveRow = [&](int y) {
        const auto* src = reinterpret_cast<const QRgb*>(base + y * stride) + from;
        auto* dst = reinterpret_cast<QRgb*>(base + (y + dy) * stride) + to;
        std::memmove(dst, src, bytes);
    };
    if (dy > 0)
        for (int y = h - 1 - dy; y >= 0; --y)
            moveRow(y);
    else
        for (int y = -dy; y < h; ++y)
            moveRow(y);
}

} // namespace

void CCorvexView::ExtendRect(pf::Rect& rect, std::int32_t x, std::int32_t y)
{
    if (x < rect.left)
        rect.left = x;
    else if (x > rect.right)
        rect.right = x;
    if (y < rect.top)
        rect.top = y;
    else if (y > rect.bottom)
        rect.bottom = y;
}

void CCorvexView::InvalidateObjectRect(const pf::Rect* rect, bool)
{
    const pf::Rect r = rect ? pf::ClampRect(*rect) : m_client;
    const QRect all(QPoint(0, 0), size());
    if (ToQRect(r).contains(all))
        ForgetFrame(); // a move of the frame owed to a scroll would be wasted
    else if (!IsEmpty(r))
        m_unpainted += ToQRect(r) & all;
    ScheduleRepaint(r);
}

void CCorvexView::ScheduleRepaint(const pf::Rect& r)
{
    if (m_recordInvalidations)
        m_invalidated.push_back(r);
    if (IsEmpty(r))
        return;
    if (IsEmpty(m_pending)) {
        m_pending = r;
    } else {
        m_pending.left = std::min(m_pending.left, r.left);
        m_pending.top = std::min(m_pending.top, r.top);
        m_pending.right = std::max(m_pending.right, r.right);
        m_pending.bottom = std::max(m_pending.bottom, r.bottom);
    }
    update(ToQRect(r));
}

void CCorvexView::ForgetFrame()
{
    m_unpainted = QRegion(QRect(QPoint(0, 0), size()));
    m_frameShift = {};
    m_frameMoved = false;
}

void CCorvexView::MoveFrame(std::int32_t dx, std::int32_t dy)
{
    const QRect all(QPoint(0, 0), size());
    // The rubber band's free end and its text stay with the cursor while the chart moves.
    const bool movable = !m_rubberBand && m_backBuffer.size() == size() && !m_imageStale;
    const QRegion current = movable ? QRegion(all) - m_unpainted : QRegion();
    const QRegion moved = current.translated(dx, dy) & all;
    if (moved.isEmpty()) {
        // Nothing finished stays in view (a step as large as the window, say).
        ForgetFrame();
    } else {
        m_unpainted = QRegion(all) - moved;
        m_frameShift += QPoint(dx, dy);
        m_frameMoved = true;
    }
    ScheduleRepaint(m_client);
}

void CCorvexView::UpdateWindowNow()
{
    if (IsEmpty(m_pending))
        return;
    const QRect r = ToQRect(m_pending) & rect();
    m_pending = {0, 0, 0, 0};
    if (!r.isEmpty() && isVisible())
        repaint(r);
}

std::vector<pf::Rect> CCorvexView::TakeInvalidated()
{
    std::vector<pf::Rect> taken;
    taken.swap(m_invalidated);
    return taken;
}

void CCorvexView::InvalidateObject(CNavObject* object)
{
    if (!object)
        return;
    if (m_selection.IsLive() && m_selection.get() != object) {
        if (auto* line = dynamic_cast<CNavRangeBearing*>(m_selection.get()))
            if (line->MarkCount() > 0 && line->MarkAt(0) == object)
                InvalidateObject(line);
    }
    if (CNavViewData* data = object->ViewData(m_viewIndex)) {
        InvalidateObjectRect(&data->m_extent);
        InvalidateObjectRect(&data->m_prevExtent);
    }
    UpdateWindowNow();
}

void CCorvexView::paintEvent(QPaintEvent* event)
{
    const QRect area = event->rect() & rect();
    m_pending = {0, 0, 0, 0};
    if (area.isEmpty())
        return;
    if (m_backBuffer.size() != size()) {
        m_backBuffer = QImage(size(), QImage::Format_RGB32);
        if (m_backBuffer.isNull())
            ReportError(SYSERR_NOT_ENOUGH_MEMORY, ERROR_KIND_FATAL, "Out of resources.");
        ForgetFrame();
    }
    // A read error left the image half drawn: the last picture stands until it is redrawn.
    if (!m_imageStale) {
        QRegion draw(area);
        if (m_frameMoved) {
            if (!m_frameShift.isNull()) {
                MoveImage(m_backBuffer, m_frameShift.x(), m_frameShift.y());
                m_frameShift = {};
            }
            draw &= m_unpainted;
            // A few rectangles each drawn on its own (two strips, a grid-mode chart's
            // margins); past that their union's box, whose finished pixels come out the
            // same again.
            if (draw.rectCount() > 8)
                draw = QRegion(draw.boundingRect());
        }
        m_lastDrawn = draw;
        pf::Dc dc(m_backBuffer);
        for (const QRect& r : draw)
            DrawFrameRect(dc, {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
        m_unpainted -= area;
        if (m_unpainted.isEmpty())
            m_frameMoved = false;
    }
    QPainter painter(this);
    painter.drawImage(area, m_backBuffer, area);
}

void CCorvexView::DrawFrameRect(pf::Dc& dc, const pf::Rect& paint)
{
    dc.SetClipRect(paint);
    if (!m_chart) {
        dc.FillSolidRect(paint, 0xFFFFFF);
        return;
    }
    if (!m_chart->Draw(dc, paint))
        return;
    if (g_pNavObjects && m_registered)
        g_pNavObjects->DrawAll(m_viewIndex, dc, paint);
    if (m_rubberBand && m_construction && m_construction->MarkCount() > 0) {
        CNavMarkBase* last = m_construction->MarkAt(m_construction->MarkCount() - 1);
        if (CNavMarkViewData* data = last ? last->MarkViewData(m_viewIndex) : nullptr) {
            DrawClippedLine(dc, m_client, data->m_point.x, data->m_point.y, m_rubberEnd.x, m_rubberEnd.y);
            if (m_rbTextLength > 0) {
                pf::ScopedSelect<pf::Font> font(dc, m_labelFont);
                const pf::COLORREF old = dc.SetTextColor(0xFF0000);
                dc.TextOut(m_rubberEnd.x - m_rbTextSize.cx / 2, m_rubberEnd.y + 5, m_rbText);
                dc.SetTextColor(old);
            }
        }
    }
    if (m_selection.IsLive() && m_selection->m_visible) {
        if (CNavViewData* data = m_selection->ViewData(m_viewIndex)) {
            pf::ScopedSelect<pf::Pen> pen(dc, m_selectionPen);
            pf::ScopedSelect<pf::Brush> brush(dc, m_hollowBrush);
            dc.Rectangle(data->m_box);
        }
    }
}
