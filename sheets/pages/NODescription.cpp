/*
 * Shows an object's description and stores the edited text in the object it was typed for. The
 * event filter notes that object on focus-in, UpdateFields refreshes the text in between, and
 * OnTextLost settles the target, stores the text and announces the change.
 */
#include "sheets/pages/NODescription.h"

#include "model/core/UpdateHints.h"
#include "model/objects/NavBoundary.h"
#include "model/objects/NavBoundaryMark.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavObject.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavTrack.h"
#include "sheets/PageConventions.h"
#include "sheets/controls/MultiLineEdit.h"

#include <QEvent>

namespace {

// The first cast that succeeds decides the hint; an object of none of these types is announced
// with the general refresh.
int DescriptionHint(const CNavObject& object)
{
    if (dynamic_cast<const CNavMark*>(&object))
        return HINT_MARK_TEXT_CHANGED;
    if (dynamic_cast<const CNavTrack*>(&object))
        return HINT_TRACK_DESCRIPTION_CHANGED;
    if (dynamic_cast<const CNavBoundaryMark*>(&object))
        return HINT_BOUNDARY_MARK_DESCRIPTION_CHANGED;
    if (dynamic_cast<const CNavBoundary*>(&object))
        return HINT_BOUNDARY_DESCRIPTION_CHANGED;
    return HINT_REFRESH_ALL;
}

} // namespace

CMultiLineEdit* CNODescription::TextEdit() const
{
    return ItemAs<CMultiLineEdit>(kIdText);
}

bool CNODescription::OnInitDialog()
{
    CMultiLineEdit* edit = TextEdit();
    if (!edit)
        return true;
    edit->SetFocusLostHandler([this] { OnTextLost(); });
    edit->installEventFilter(this);
    // Empty until the first focus-in; in that state OnTextLost falls back on the page's live
    // object.
    m_typedFor.Clear();
    if (CNavObject* object = ObjectRef().Get())
        edit->SetText(object->m_description);
    return true;
}

bool CNODescription::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && watched == TextEdit())
        m_typedFor = ObjectRef();
    // The filter only takes note. Returning true here would keep the focus event from the edit.
    return CNavPropertyPage::eventFilter(watched, event);
}

void CNODescription::UpdateFields(bool checkLiveness)
{
    CMultiLineEdit* edit = TextEdit();
    if (!HasWindow() || !edit || ObjectRef().IsEmpty())
        return;
    CNavObject* object = checkLiveness ? LiveObject() : ObjectRef().Get();
    if (!object)
        return;
    // The timer's refresh comes every few seconds: what the user is typing stays.
    if (edit->SetTextIfNotFocused(object->m_description))
        edit->SetModified(false);
}

void CNODescription::OnTextLost()
{
    CMultiLineEdit* edit = TextEdit();
    if (!HasWindow() || !edit)
        return;
    // What was typed belongs to the object shown when the typing began, though the sheet
    // may have been pointed at another one before the focus left.
    CNavObject* object = nullptr;
    if (m_typedFor.IsEmpty())
        object = LiveObject();
    else if (g_pNavObjects && g_pNavObjects->IsLiveObject(m_typedFor))
        object = m_typedFor.Get();
    if (!object)
        return;
    object->m_description = edit->Text();
    edit->SetModified(false);
    PageConventions::ObjectChanged(*object, DescriptionHint(*object));
}
