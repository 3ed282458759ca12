// Invalidation and painting of the chart view: the chart's image, the object layers, the
// rubber band with its text and the selection's box, drawn into a back buffer and copied
// to the window.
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

#include <QPaintEvent>
#include <QPainter>

namespace {

QRect ToQRect(const pf::Rect& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

bool IsEmpty(const pf::Rect& r)
{
    return r.right <= r.left || r.bottom <= r.top;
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
    }
    const pf::Rect paint{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
    // A read error left the image half drawn: the last picture stands until it is redrawn.
    if (!m_imageStale) {
        pf::Dc dc(m_backBuffer);
        dc.SetClipRect(paint);
        if (!m_chart) {
            dc.FillSolidRect(paint, 0xFFFFFF);
        } else if (m_chart->Draw(dc, paint)) {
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
    }
    QPainter painter(this);
    painter.drawImage(area, m_backBuffer, area);
}
