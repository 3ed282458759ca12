#include "sheets/pages/NavPropertyPage.h"

#include "model/objects/NavObject.h"
#include "model/objects/NavObjectManager.h"
#include "platform/widgets/ResourceTables.h"

namespace {

pf::res::DialogTable PageTable(std::uint32_t resourceId, const char* caption)
{
    pf::res::EnsureResources();
    if (const pf::res::DialogTable* table = pf::res::Dialog(resourceId))
        return *table;
    pf::res::DialogTable table;
    table.id = resourceId;
    table.caption = caption;
    table.cx = CNavPropertyPage::kPageWidthDu;
    table.cy = CNavPropertyPage::kPageHeightDu;
    return table;
}

} // namespace

CNavPropertyPage::CNavPropertyPage(std::uint32_t resourceId, const char* caption)
    : pf::PropertyPage(PageTable(resourceId, caption))
{
}

void CNavPropertyPage::SetObject(CNavObject* object)
{
    if (object)
        m_object = CNavObjRef(object);
    else
        m_object.Clear();
}

CNavObject* CNavPropertyPage::LiveObject()
{
    if (m_object.IsEmpty())
        return nullptr;
    if (!g_pNavObjects || !g_pNavObjects->IsLiveObject(m_object)) {
        m_object.Clear();
        return nullptr;
    }
    return m_object.Get();
}
