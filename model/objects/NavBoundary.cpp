/*
 * Builds on the collection base: removing a mark runs the base's clean-up first, and only then is
 * the minimum of two marks checked.
 */
#include "model/objects/NavBoundary.h"

#include "model/objects/NavObjectManager.h"

PF_IMPLEMENT_DYNCREATE(CNavBoundary, CNavCollectionBase)

CNavBoundary::CNavBoundary()
{
    m_type = NAV_TYPE_BOUNDARY;
    m_lockState = LOCK_STATE_MOVABLE;
    m_color = g_pNavObjects ? g_pNavObjects->m_boundaryColor : 0x4040FF;
    m_showLegLabels = false;
    m_penWidth = 2;
}

CNavBoundary::~CNavBoundary()
{
    m_destroying = true;
    UnregisterSelf();
    ReleaseMarks();
}

pf::COLORREF CNavBoundary::DefaultColor() const
{
    return g_pNavObjects ? g_pNavObjects->m_boundaryColor : m_color;
}

bool CNavBoundary::RemoveMark(CNavMarkBase* mark, bool deleteWhenEmpty)
{
    if (m_destroying)
        return CNavCollectionBase::RemoveMark(mark, deleteWhenEmpty);
    if (CNavCollectionBase::RemoveMark(mark, deleteWhenEmpty))
        return true;
    // A single mark makes no leg. Deleting the boundary releases that last mark too, and true
    // tells the caller the object is gone.
    if (MarkCount() <= 1) {
        delete this;
        return true;
    }
    return false;
}
