/*
 * Fills the page from a circle and writes each edited field back to it. UpdateFields shows the
 * part its hint selects; edits return through the focus-lost handlers that OnInitDialog attaches,
 * clicks through OnCommand. The radius is stored in kilometres and converted with g_pUnits on the
 * way in and out. A new radius or side is followed by a navigation update of the current boat.
 */
#include "sheets/pages/NOBoundaryCircle.h"

#include "model/core/UnitSettings.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavBoundaryCircle.h"
#include "model/vessel/NavVesselBase.h"
#include "platform/core/Text.h"
#include "sheets/PageConventions.h"
#include "sheets/controls/CorvexEdit.h"

#include <QAbstractButton>

#include <cmath>

namespace {

// Called after a change of the radius or the alarm side; without a current boat it does nothing.
void UpdateBoatNavigation()
{
    if (CNavVesselBase* boat = CurrentBoat())
        boat->UpdateNavigation();
}

} // namespace

CCorvexEdit* CNOBoundaryCircle::Edit(int id) const
{
    return ItemAs<CCorvexEdit>(id);
}

// Looked up anew at every command instead of being kept. It is null when LiveObject() yields
// nothing and also when the object is of another type, so callers test it first.
CNavBoundaryCircle* CNOBoundaryCircle::Circle()
{
    return dynamic_cast<CNavBoundaryCircle*>(LiveObject());
}

bool CNOBoundaryCircle::OnInitDialog()
{
    // Evaluated when an edit calls it, not here, so it gives the object the page has at that
    // moment.
    auto source = [this] { return ObjectRef(); };
    const std::pair<int, void (CNOBoundaryCircle::*)()> handlers[] = {
        {kIdName, &CNOBoundaryCircle::OnNameLost},
        {kIdRadius, &CNOBoundaryCircle::OnRadiusLost},
    };
    for (const auto& [id, handler] : handlers) {
        if (CCorvexEdit* edit = Edit(id)) {
            edit->SetEditedObjectSource(source);
            // The init-capture copies the member pointer: a structured binding cannot be captured
            // by its plain name before C++20, and a reference to it would dangle once this
            // function returns.
            edit->SetFocusLostHandler([this, handler = handler] { (this->*handler)(); });
        }
    }
    for (int id : {kIdLatitude, kIdLongitude}) {
        if (CCorvexEdit* edit = Edit(id)) {
            edit->SetEditedObjectSource(source);
            edit->SetFocusLostHandler([this, id] { OnPositionLost(id == kIdLatitude); });
        }
    }
    if (!ObjectRef().IsEmpty())
        UpdateFields(HINT_REFRESH_ALL, ObjectRef().Get());
    return true;
}

void CNOBoundaryCircle::UpdateFields(int hint, CNavObject* /*object*/)
{
    if (!HasWindow() || ObjectRef().IsEmpty())
        return;
    auto* circle = dynamic_cast<CNavBoundaryCircle*>(ObjectRef().Get());
    if (!circle)
        return;
    switch (hint) {
    case HINT_REFRESH_ALL:
        if (CCorvexEdit* name = Edit(kIdName))
            name->SetTextIfNotFocused(circle->m_name);
        ShowPosition(*circle);
        ShowRadius(*circle);
        CheckItem(kIdLock, circle->GetLockState() == LOCK_STATE_LOCKED);
        CheckItem(kIdInside, !circle->m_alarmOutside);
        CheckItem(kIdOutside, circle->m_alarmOutside);
        CheckItem(kIdDisplayName, (circle->m_labelFlags & CNavMarkBase::kShowName) != 0);
        CheckItem(kIdDisplayDescription, (circle->m_labelFlags & CNavMarkBase::kShowDescription) != 0);
        break;
    case HINT_OBJECT_MOVED: ShowPosition(*circle); break;
    case HINT_CIRCLE_RADIUS_CHANGED: ShowRadius(*circle); break;
    default: break;
    }
}

void CNOBoundaryCircle::ShowPosition(CNavBoundaryCircle& circle)
{
    const LatLon position = circle.GetPosition();
    // Only LOCK_STATE_MOVABLE opens the two edits; any other state greys them out but still shows
    // the position.
    const bool movable = circle.GetLockState() == LOCK_STATE_MOVABLE;
    if (CCorvexEdit* latitude = Edit(kIdLatitude)) {
        PageConventions::Refill(*latitude, position.FormatLatitude());
        latitude->setEnabled(movable);
    }
    if (CCorvexEdit* longitude = Edit(kIdLongitude)) {
        PageConventions::Refill(*longitude, position.FormatLongitude());
        longitude->setEnabled(movable);
    }
}

void CNOBoundaryCircle::ShowRadius(CNavBoundaryCircle& circle)
{
    // Without unit settings there is no conversion, so the number and its unit label both stay as
    // they are.
    if (!g_pUnits)
        return;
    if (CCorvexEdit* radius = Edit(kIdRadius))
        radius->SetTextIfNotFocused(pf::Format("%.3f", g_pUnits->DistanceFromKm(circle.m_radius)));
    SetItemText(kIdRadiusUnit, g_pUnits->DistanceUnitName());
}

void CNOBoundaryCircle::OnPositionLost(bool latitude)
{
    CCorvexEdit* edit = Edit(latitude ? kIdLatitude : kIdLongitude);
    if (!HasWindow() || !edit)
        return;
    if (auto* circle = dynamic_cast<CNavBoundaryCircle*>(EditTarget(*edit)))
        PageConventions::WriteBackPosition(*edit, *circle, latitude);
}

void CNOBoundaryCircle::OnNameLost()
{
    CCorvexEdit* edit = Edit(kIdName);
    if (!HasWindow() || !edit)
        return;
    CNavObject* object = EditTarget(*edit);
    if (!object)
        return;
    // Stored whole: the navigation database holds names of any length.
    const std::string name = edit->text().toStdString();
    // Cleared before the comparison, so a name typed back to what it was also leaves the edit
    // unmodified, with no rename and no hint.
    edit->setModified(false);
    if (name == object->m_name)
        return;
    object->Rename(name);
    PageConventions::ObjectChanged(*object, HINT_OBJECT_RENAMED);
}

void CNOBoundaryCircle::OnRadiusLost()
{
    CCorvexEdit* edit = Edit(kIdRadius);
    if (!HasWindow() || !edit || !g_pUnits)
        return;
    auto* circle = dynamic_cast<CNavBoundaryCircle*>(EditTarget(*edit));
    if (!circle)
        return;
    edit->setModified(false);
    const double value = pf::AtoF(edit->text().left(PageConventions::kPositionMaxChars).toStdString());
    // Text without a number, "nan" and "inf" give no radius: the stored one shows again.
    if (!std::isfinite(value) || !(value > 0.0)) {
        edit->setText(QString::fromStdString(pf::Format("%.3f", g_pUnits->DistanceFromKm(circle->m_radius))));
        SetItemText(kIdRadiusUnit, g_pUnits->DistanceUnitName());
        return;
    }
    // The limit is in kilometres and so applies after the conversion: with kilometres as the
    // display unit, 12000 is stored as 10000, and 250 stays 250.
    double km = g_pUnits->DistanceToKm(value);
    if (km > kMaxRadiusKm)
        km = kMaxRadiusKm;
    circle->m_radius = km;
    // The radius is stored before anything that follows from it is updated. The hint goes last;
    // UpdateFields answers it with ShowRadius, which shows the limited value.
    circle->UpdateViewDataAll();
    UpdateBoatNavigation();
    BroadcastUpdateHint(nullptr, HINT_CIRCLE_RADIUS_CHANGED, circle);
}

void CNOBoundaryCircle::OnCommand(int id)
{
    CNavBoundaryCircle* circle = Circle();
    if (!circle)
        return;
    switch (id) {
    case kIdLock:
        circle->SetLockState(IsChecked(kIdLock) ? LOCK_STATE_LOCKED : LOCK_STATE_MOVABLE);
        // Reads the state back from the circle, so the position edits open or close with the
        // click.
        ShowPosition(*circle);
        break;
    case kIdDisplayName: OnLabelBit(CNavMarkBase::kShowName, HINT_OBJECT_RENAMED, kIdDisplayName); break;
    case kIdDisplayDescription:
        OnLabelBit(CNavMarkBase::kShowDescription, HINT_MARK_TEXT_CHANGED, kIdDisplayDescription);
        break;
    case kIdOutside: OnSide(true); break;
    case kIdInside: OnSide(false); break;
    default: break;
    }
}

// Changes one bit and leaves the other label switch as it was. The caller passes the hint that
// goes with the bit.
void CNOBoundaryCircle::OnLabelBit(int bit, int hint, int boxId)
{
    CNavBoundaryCircle* circle = Circle();
    if (!circle)
        return;
    if (IsChecked(boxId))
        circle->m_labelFlags |= bit;
    else
        circle->m_labelFlags &= ~bit;
    PageConventions::ObjectChanged(*circle, hint);
}

void CNOBoundaryCircle::OnSide(bool outside)
{
    CNavBoundaryCircle* circle = Circle();
    if (!circle)
        return;
    circle->m_alarmOutside = outside;
    UpdateBoatNavigation();
}
