/*
 * Gives text objects a neutral behaviour: nothing is drawn or computed and no point hits, until a
 * derived class overrides it.
 */
#include "model/objects/NavDataMarkBase.h"

PF_IMPLEMENT_DYNCREATE(CNavDataMarkBase, CNavMarkBase)

CNavDataMarkBase::CNavDataMarkBase()
{
    m_lockState = LOCK_STATE_NOT_LOCKABLE;
}

CNavDataMarkBase::~CNavDataMarkBase() = default;

void CNavDataMarkBase::Draw(int, pf::Dc&, const pf::Rect&) {}

void CNavDataMarkBase::UpdateViewData(int) {}

bool CNavDataMarkBase::HitTest(int, pf::Point)
{
    return false;
}
