/*
 * Builds an object's page from its dialog resource and control classes, and keeps a reference to
 * the object shown. LiveObject turns that reference into a pointer only while the object exists,
 * since it may be deleted with the page open; EditTarget does the same for the object that a text
 * was typed for.
 */
#include "sheets/pages/NavPropertyPage.h"

#include "model/objects/NavObject.h"
#include "model/objects/NavObjectManager.h"
#include "platform/widgets/ResourceTables.h"
#include "sheets/controls/CorvexEdit.h"
#include "sheets/controls/MultiLineEdit.h"

#include <utility>

namespace {

pf::res::DialogTable PageTable(std::uint32_t resourceId, const char* caption)
{
    pf::res::EnsureResources();
    if (const pf::res::DialogTable* table = pf::res::Dialog(resourceId))
        return *table;
    // Without a table for the id, the page opens empty at the standard size with the given
    // caption.
    pf::res::DialogTable table;
    table.id = resourceId;
    table.caption = caption;
    table.cx = CNavPropertyPage::kPageWidthDu;
    table.cy = CNavPropertyPage::kPageHeightDu;
    return table;
}

pf::ControlFactory PageControls(pf::ControlFactory first)
{
    return [first = std::move(first)](const pf::res::DialogControl& c, QWidget* parent) -> QWidget* {
        // The page's own factory goes first, so it can replace even an edit; null from here leaves
        // the control to the caller.
        if (first)
            if (QWidget* w = first(c, parent))
                return w;
        if (c.kind != pf::res::DialogControl::Kind::Edit)
            return nullptr;
        if (c.multiline)
            return new CMultiLineEdit(parent);
        return new CCorvexEdit(parent);
    };
}

} // namespace

CNavPropertyPage::CNavPropertyPage(std::uint32_t resourceId, const char* caption, pf::ControlFactory factory)
    : pf::PropertyPage(PageTable(resourceId, caption), PageControls(std::move(factory)))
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
        // The dead reference is dropped, so later calls return early.
        m_object.Clear();
        return nullptr;
    }
    return m_object.Get();
}

CNavObject* CNavPropertyPage::EditTarget(const CCorvexEdit& edit)
{
    const CNavObjRef& typedFor = edit.EditedObject();
    if (typedFor.IsEmpty())
        return LiveObject();
    // No fallback to the page's object here: text typed for a deleted object must not land in
    // another.
    if (!g_pNavObjects || !g_pNavObjects->IsLiveObject(typedFor))
        return nullptr;
    return typedFor.Get();
}
