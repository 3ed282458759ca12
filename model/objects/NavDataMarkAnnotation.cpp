/*
 * Keeps a text label at a chart position. UpdateViewData projects the position into a view, starts
 * a tiny box there and lets the label geometry widen it. Draw and HitTest read only that stored
 * box, so they show the state of the last update.
 */
#include "model/objects/NavDataMarkAnnotation.h"

#include "model/objects/NavChartView.h"
#include "model/objects/NavObjectManager.h"

PF_IMPLEMENT_DYNCREATE(CNavDataMarkAnnotation, CNavDataMarkBase)

CNavDataMarkAnnotation::CNavDataMarkAnnotation()
{
    m_type = NAV_TYPE_ANNOTATION;
    m_lockState = LOCK_STATE_MOVABLE;
}

CNavDataMarkAnnotation::~CNavDataMarkAnnotation()
{
    m_destroying = true;
    UnregisterSelf();
}

void CNavDataMarkAnnotation::InitNew(const LatLon& position)
{
    PlaceAt(position);
    // The records must exist before the update, because UpdateViewData returns early for a view
    // that has none.
    CreateViewDataAll();
    UpdateViewDataAll();
}

void CNavDataMarkAnnotation::Draw(int view, pf::Dc& dc, const pf::Rect& clip)
{
    const CNavMarkViewData* r = MarkViewData(view);
    if (!r || !pf::RectsMeet(r->m_box, clip))
        return;
    DrawLabels(*r, dc);
}

void CNavDataMarkAnnotation::UpdateViewData(int view)
{
    auto lock = LockNavModel();
    CNavMarkViewData* r = MarkViewData(view);
    if (!r || !r->m_view)
        return;
    r->m_prevExtent = r->m_extent;
    r->m_point = r->m_view->LatLonToViewPixel(GetPosition());
    // A point at (100, 50) gives {100, 50, 101, 51}, so the box is not empty even with both labels
    // switched off.
    r->m_box = {r->m_point.x, r->m_point.y, r->m_point.x + 1, r->m_point.y + 1};
    UpdateLabelGeometry(*r);
    r->m_extent = r->m_box;
}

bool CNavDataMarkAnnotation::HitTest(int view, pf::Point point)
{
    const CNavMarkViewData* r = MarkViewData(view);
    return r && r->m_box.PtInRect(point);
}
