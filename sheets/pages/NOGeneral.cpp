/*
 * Serves several kinds of object with one set of controls, sorting them by dynamic_cast each time.
 * UpdateFields hides what the kind at hand does not have and fills the rest. Edits come back
 * through the focus-lost handlers set in OnInitDialog and clicks through OnCommand; both change
 * the object first and then, for most fields, broadcast a hint chosen by its type.
 */
#include "sheets/pages/NOGeneral.h"

#include "model/core/UpdateHints.h"
#include "model/objects/NavBoundary.h"
#include "model/objects/NavCollectionBase.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavMarkBase.h"
#include "model/objects/NavObject.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRoute.h"
#include "model/objects/NavTrack.h"
#include "sheets/PageConventions.h"
#include "sheets/controls/CorvexEdit.h"

#include <QAbstractButton>

namespace {

bool ShowsNameOnly(const CNavObject& object)
{
    return dynamic_cast<const CNavBoundary*>(&object) || dynamic_cast<const CNavTrack*>(&object) ||
           dynamic_cast<const CNavRoute*>(&object);
}

} // namespace

CCorvexEdit* CNOGeneral::Edit(int id) const
{
    return ItemAs<CCorvexEdit>(id);
}

bool CNOGeneral::OnInitDialog()
{
    // Asked by the edits when they need it, so it follows the page to another object without the
    // handlers being set again.
    auto source = [this] { return ObjectRef(); };
    if (CCorvexEdit* name = Edit(kIdName)) {
        name->SetEditedObjectSource(source);
        name->SetFocusLostHandler([this] { OnNameLost(); });
    }
    for (int id : {kIdLatitude, kIdLongitude}) {
        if (CCorvexEdit* edit = Edit(id)) {
            edit->SetEditedObjectSource(source);
            edit->SetFocusLostHandler([this, id] { OnPositionLost(id == kIdLatitude); });
        }
    }
    // The liveness test is made here, which is why the call itself can pass false; the null object
    // means that no particular one is asked for.
    if (LiveObject())
        UpdateFields(nullptr, false);
    return true;
}

void CNOGeneral::UpdateFields(CNavObject* object, bool checkLiveness)
{
    if (!HasWindow() || ObjectRef().IsEmpty())
        return;
    // A null object passes this test and refreshes whatever the page shows.
    if (object && object != ObjectRef().Get())
        return;
    CNavObject* shown = checkLiveness ? LiveObject() : ObjectRef().Get();
    if (!shown)
        return;

    CCorvexEdit* name = Edit(kIdName);
    if (ShowsNameOnly(*shown)) {
        if (name)
            name->SetTextIfNotFocused(shown->m_name);
        // The position labels go together with their edits, or they would stand beside empty
        // space.
        for (int id : {kIdLatitude, kIdLongitude, kIdLatitudeLabel, kIdLongitudeLabel, kIdLock, kIdPermanent,
                       kIdDisplayName, kIdDisplayDescription})
            if (QWidget* w = Item(id))
                w->hide();
        return;
    }
    // An object that is neither of the name-only kinds nor a CNavMarkBase leaves the controls
    // untouched.
    auto* positioned = dynamic_cast<CNavMarkBase*>(shown);
    if (!positioned)
        return;

    CheckItem(kIdDisplayName, (positioned->m_labelFlags & CNavMarkBase::kShowName) != 0);
    CheckItem(kIdDisplayDescription, (positioned->m_labelFlags & CNavMarkBase::kShowDescription) != 0);
    PageConventions::ShowLockState(shown->GetLockState(), {Item(kIdLatitude), Item(kIdLongitude)},
                                   ItemAs<QAbstractButton>(kIdLock));
    // Only a CNavMark has m_keep; for other positioned objects the box is hidden.
    if (QWidget* permanent = Item(kIdPermanent)) {
        if (auto* mark = dynamic_cast<CNavMark*>(shown)) {
            permanent->setEnabled(true);
            CheckItem(kIdPermanent, mark->m_keep);
        } else {
            permanent->hide();
        }
    }
    const LatLon position = positioned->GetPosition();
    if (name)
        PageConventions::Refill(*name, shown->m_name);
    if (CCorvexEdit* latitude = Edit(kIdLatitude))
        PageConventions::Refill(*latitude, position.FormatLatitude());
    if (CCorvexEdit* longitude = Edit(kIdLongitude))
        PageConventions::Refill(*longitude, position.FormatLongitude());
}

void CNOGeneral::OnPositionLost(bool latitude)
{
    CCorvexEdit* edit = Edit(latitude ? kIdLatitude : kIdLongitude);
    if (!HasWindow() || !edit)
        return;
    auto* positioned = dynamic_cast<CNavMarkBase*>(EditTarget(*edit));
    if (!positioned)
        return;
    PageConventions::WriteBackPosition(*edit, *positioned, latitude);
}

void CNOGeneral::OnNameLost()
{
    CCorvexEdit* edit = Edit(kIdName);
    if (!HasWindow() || !edit)
        return;
    CNavObject* object = EditTarget(*edit);
    if (!object)
        return;
    // Cut before it is compared or stored, so the test for a changed name below sees the text that
    // is passed on for renaming.
    const QString text = edit->text().left(PageConventions::kNameMaxChars);
    edit->setModified(false);
    if (dynamic_cast<CNavMarkBase*>(object)) {
        // This must come before RenameObject: once the new name is stored, the comparison would
        // find no difference and m_userNamed would stay unset. Leaving the field with the old name
        // in it does not count as naming.
        if (auto* mark = dynamic_cast<CNavMark*>(object); mark && text.toStdString() != mark->m_name)
            mark->m_userNamed = true;
        // For positioned objects the hint depends on the result of the renaming; the branches
        // below ignore that result and broadcast in either case.
        if (PageConventions::RenameObject(*object, text))
            PageConventions::ObjectChanged(*object, HINT_OBJECT_RENAMED);
    } else if (dynamic_cast<CNavCollectionBase*>(object)) {
        // Routes and boundaries have hints of their own; another kind of collection is renamed
        // without one.
        PageConventions::RenameObject(*object, text);
        if (dynamic_cast<CNavRoute*>(object))
            BroadcastUpdateHint(nullptr, HINT_ROUTE_RENAMED, object);
        else if (dynamic_cast<CNavBoundary*>(object))
            BroadcastUpdateHint(nullptr, HINT_BOUNDARY_RENAMED, object);
    } else {
        PageConventions::RenameObject(*object, text);
        BroadcastUpdateHint(nullptr, HINT_TRACK_RENAMED, object);
    }
}

void CNOGeneral::OnCommand(int id)
{
    switch (id) {
    case kIdLock: OnLock(); break;
    case kIdPermanent:
        // The object is looked up at the click, and the cast also turns a missing object into
        // null, so both cases end here quietly.
        if (auto* mark = dynamic_cast<CNavMark*>(LiveObject()))
            mark->m_keep = IsChecked(kIdPermanent);
        break;
    case kIdDisplayName: OnLabelBit(CNavMarkBase::kShowName, HINT_OBJECT_RENAMED, kIdDisplayName); break;
    case kIdDisplayDescription:
        OnLabelBit(CNavMarkBase::kShowDescription, HINT_MARK_TEXT_CHANGED, kIdDisplayDescription);
        break;
    default: break;
    }
}

void CNOGeneral::OnLock()
{
    CNavObject* object = LiveObject();
    // An object that cannot be locked keeps its state, whatever the box says.
    if (!object || object->GetLockState() == LOCK_STATE_NOT_LOCKABLE)
        return;
    const bool locked = IsChecked(kIdLock);
    object->SetLockState(locked ? LOCK_STATE_LOCKED : LOCK_STATE_MOVABLE);
    // The edits are the reverse of the box: checked means locked, and both coordinates become
    // read-only at once.
    for (int id : {kIdLatitude, kIdLongitude})
        if (QWidget* w = Item(id))
            w->setEnabled(!locked);
    // Marks and tracks have their own lock hints; anything else is announced with the general
    // refresh.
    int hint = HINT_REFRESH_ALL;
    if (dynamic_cast<CNavMark*>(object))
        hint = HINT_MARK_LOCK_CHANGED;
    else if (dynamic_cast<CNavTrack*>(object))
        hint = HINT_TRACK_LOCK_CHANGED;
    BroadcastUpdateHint(nullptr, hint, object);
}

void CNOGeneral::OnLabelBit(int bit, int hint, int boxId)
{
    auto* positioned = dynamic_cast<CNavMarkBase*>(LiveObject());
    if (!positioned)
        return;
    // Setting with OR and clearing with AND NOT touches this one bit, so the name and description
    // switches do not disturb each other.
    if (IsChecked(boxId))
        positioned->m_labelFlags |= bit;
    else
        positioned->m_labelFlags &= ~bit;
    PageConventions::ObjectChanged(*positioned, hint);
}
