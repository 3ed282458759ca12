// The chart view: the mouse capture and the ends of its drags (an object, a label, a circle's
// rim), and the console's cursor panes fed from the pointer.
#include "app/view/CorvexView.h"

#include "app/MainFrame.h"
#include "app/ShellLinks.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavMarkBase.h"
#include "model/objects/NavObjectManager.h"
#include "model/vessel/NavVesselBase.h"
#include "platform/widgets/MouseCapture.h"

#include <QApplication>
#include <QCursor>

namespace {

IConsoleManager* Console()
{
    return g_pMainFrame ? g_pMainFrame->Console() : nullptr;
}

} // namespace

void CCorvexView::TakeCapture()
{
    // The callback funnels a lost capture into OnCaptureLost, so an interrupted drag ends through
    // EndDrags and still sends its hints.
    pf::MouseCapture::SetCapture(this, [this] { OnCaptureLost(); });
}

void CCorvexView::OnCaptureLost()
{
    SetEdgeScroll(0);
    EndDrags();
}

// A dragged object and a moved label are both announced as HINT_OBJECT_MOVED; the circle being
// resized is only let go here, with no hint.
void CCorvexView::EndDrags()
{
    if (CNavMarkBase* object = m_dragObject.Take())
        FinishObjectDrag(*object);
    if (CNavMarkBase* object = m_labelObject.Take())
        BroadcastUpdateHint(HintSender(), HINT_OBJECT_MOVED, static_cast<CNavObject*>(object));
    m_resizeCircle = nullptr;
}

void CCorvexView::FinishObjectDrag(CNavMarkBase& object)
{
    if (auto* mark = dynamic_cast<CNavMark*>(&object)) {
        // The model lock covers the walk over the owners. Only this view's data is recomputed;
        // other chart views do the same for theirs when they get HINT_MARK_DRAG_ENDED below.
        auto lock = LockNavModel();
        for (const CNavObjRef& owner : mark->m_owners)
            if (owner.m_pObject)
                owner.m_pObject->UpdateViewData(m_viewIndex);
    }
    if (auto* vessel = dynamic_cast<CNavVesselBase*>(&object))
        CheckAutoScroll(vessel);
    if (object.LinkedBoat())
        object.UpdateLinkedBoat();
    BroadcastUpdateHint(HintSender(), HINT_OBJECT_MOVED, static_cast<CNavObject*>(&object));
    BroadcastUpdateHint(HintSender(), HINT_MARK_DRAG_ENDED, static_cast<CNavObject*>(&object));
}

void CCorvexView::FeedCursorPanes(pf::Point point)
{
    IConsoleManager* console = Console();
    if (!console || !m_chart)
        return;
    const LatLon position = m_chart->PointToLatLon(point);
    // A drag shows where the object went, at this move, not the one before.
    const bool dragging = m_toolMode == TOOL_POINTER && m_dragObject.IsLive();
    // The two panes may get different positions: during a drag the first follows the dragged
    // object, while range and bearing keep to the point under the cursor.
    console->SetCursorPosition(dragging ? m_dragObject->GetPosition() : position);
    console->SetCursorRangeBearing(position);
}

void CCorvexView::FollowCursorInPanes()
{
    if (!m_chart || !isVisible())
        return;
    const QPoint global = QCursor::pos();
    // Another window may cover the view at the cursor, and the panes are then left alone. Holding
    // the capture overrides this, so a drag that leaves the view still feeds them.
    if (QApplication::widgetAt(global) != this && pf::MouseCapture::GetCapture() != this)
        return;
    const QPoint local = mapFromGlobal(global);
    FeedCursorPanes({local.x(), local.y()});
}
