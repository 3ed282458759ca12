/*
 * Builds and tears down a line that lives only with both of its ends: outside its own destruction,
 * taking a mark away deletes the whole object.
 */
#include "model/objects/NavRangeBearing.h"

#include "model/objects/NavObjectManager.h"

PF_IMPLEMENT_DYNCREATE(CNavRangeBearing, CNavCollectionBase)

CNavRangeBearing::CNavRangeBearing()
{
    m_type = NAV_TYPE_RANGE_BEARING_LINE;
    m_lockState = LOCK_STATE_MOVABLE;
    m_color = g_pNavObjects ? g_pNavObjects->m_rangeBearingColor : 0xFF00FF;
    m_showLegLabels = true;
    m_penWidth = 2;
}

CNavRangeBearing::~CNavRangeBearing()
{
    // Set first, so that a RemoveMark call arriving during teardown takes the base path instead of
    // deleting the line again.
    m_destroying = true;
    UnregisterSelf();
    ReleaseMarks();
}

pf::COLORREF CNavRangeBearing::DefaultColor() const
{
    return g_pNavObjects ? g_pNavObjects->m_rangeBearingColor : m_color;
}

bool CNavRangeBearing::RemoveMark(CNavMarkBase* mark, bool deleteWhenEmpty)
{
    if (m_destroying)
        return CNavCollectionBase::RemoveMark(mark, deleteWhenEmpty);
    EraseEntries(mark);
    delete this; // a line without either end is no line
    return true;
}
