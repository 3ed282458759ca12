/*
 * Holds what navigation objects share: names, a self reference and one screen record per chart
 * view. Records are made for the views registered with the manager, stored by view index and
 * updated under the model lock; derived classes supply geometry and drawing through virtual
 * methods that do little or nothing here. Destruction takes the object out of the manager while it
 * still has an identity.
 */
#include "model/objects/NavObject.h"

#include <algorithm>

#include "model/core/NavClock.h"
#include "model/objects/NavObjectManager.h"

PF_IMPLEMENT_DYNCREATE(CNavObject, pf::Object)

void TakeIn(pf::Rect& r, const pf::Rect& add)
{
    // An add of left 0, top 5, right 20, bottom 30 leaves r.left alone and can move only the other
    // three edges.
    if (add.left != 0)
        r.left = std::min(r.left, add.left);
    if (add.top != 0)
        r.top = std::min(r.top, add.top);
    if (add.right != 0)
        r.right = std::max(r.right, add.right);
    if (add.bottom != 0)
        r.bottom = std::max(r.bottom, add.bottom);
}

void CNavViewData::Offset(std::int32_t dx, std::int32_t dy)
{
    m_box.OffsetRect(dx, dy);
    m_extent.OffsetRect(dx, dy);
    m_prevExtent.OffsetRect(dx, dy);
}

CNavObject::CNavObject() : m_created(OleDateLocal(NavNow())) {}

CNavObject::~CNavObject()
{
    UnregisterSelf();
}

void CNavObject::UnregisterSelf()
{
    // Unregister clears the identity, so when a derived destructor has called this already, the
    // call from the base destructor finds 0 and does nothing.
    if (m_selfRef.m_id != 0 && g_pNavObjects)
        g_pNavObjects->Unregister(this);
}

void CNavObject::SetColor(pf::COLORREF) {}

void CNavObject::Draw(int, pf::Dc&, const pf::Rect&) {}

void CNavObject::CreateViewData(int view)
{
    StoreViewData(view, std::make_unique<CNavViewData>());
}

void CNavObject::StoreViewData(int view, std::unique_ptr<CNavViewData> record)
{
    if (view < 0)
        return;
    // View 3 on an array of one entry grows it to four; the entries between stay null.
    if (std::size_t(view) >= m_viewData.size())
        m_viewData.resize(std::size_t(view) + 1);
    // An existing record is kept and the new one is freed on return, so asking twice for the same
    // view does no harm.
    if (m_viewData[std::size_t(view)])
        return;
    record->m_view = g_pNavObjects ? g_pNavObjects->View(view) : nullptr;
    m_viewData[std::size_t(view)] = std::move(record);
}

void CNavObject::UpdateViewData(int) {}

void CNavObject::OffsetViewData(int view, std::int32_t dx, std::int32_t dy)
{
    if (CNavViewData* r = ViewData(view))
        r->Offset(dx, dy);
}

void CNavObject::ResolveReferences()
{
    m_selfRef.m_pObject = this;
}

int CNavObject::GetLockState() const
{
    return LOCK_STATE_NOT_LOCKABLE;
}

void CNavObject::SetLockState(int) {}

void CNavObject::CreateViewDataAll()
{
    if (!g_pNavObjects)
        return;
    // Worker threads update the screen records of the boat and of live tracks under
    // the model lock; the array may only grow under it too.
    auto lock = LockNavModel();
    const int count = g_pNavObjects->ViewCount();
    if (m_viewData.size() < std::size_t(count))
        m_viewData.resize(std::size_t(count));
    for (int i = 0; i < count; ++i)
        if (g_pNavObjects->View(i) && !m_viewData[std::size_t(i)])
            CreateViewData(i);
}

void CNavObject::UpdateViewDataAll()
{
    if (!g_pNavObjects)
        return;
    auto lock = g_pNavObjects->LockModel();
    for (std::size_t i = 0; i < m_viewData.size(); ++i)
        if (m_viewData[i])
            UpdateViewData(int(i));
}

CNavViewData* CNavObject::ViewData(int view) const
{
    if (view < 0 || std::size_t(view) >= m_viewData.size())
        return nullptr;
    return m_viewData[std::size_t(view)].get();
}

void CNavObject::Rename(const std::string& name)
{
    if (g_pNavObjects) {
        auto lock = g_pNavObjects->LockModel();
        m_prevName = m_name;
        m_name = name;
    } else {
        m_prevName = m_name;
        m_name = name;
    }
}
