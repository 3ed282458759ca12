/*
 * Shows one line's name, range and bearing, and renames it when the name field loses the focus.
 * UpdateFields carries values from the object to the page; OnNameLost goes the other way, to the
 * object the text was typed for. Range and bearing are only shown, never read back.
 */
#include "sheets/pages/NORangeBearing.h"

#include "console/ConsoleText.h"
#include "model/core/UnitSettings.h"
#include "model/objects/NavRangeBearing.h"
#include "model/vessel/NavVesselBase.h"
#include "platform/core/Text.h"
#include "sheets/PageConventions.h"
#include "sheets/controls/CorvexEdit.h"

CCorvexEdit* CNORangeBearing::NameEdit() const
{
    return ItemAs<CCorvexEdit>(kIdName);
}

bool CNORangeBearing::OnInitDialog()
{
    if (CCorvexEdit* name = NameEdit()) {
        name->SetEditedObjectSource([this] { return ObjectRef(); });
        name->SetFocusLostHandler([this] { OnNameLost(); });
    }
    if (!ObjectRef().IsEmpty())
        UpdateFields(false);
    return true;
}

void CNORangeBearing::UpdateFields(bool checkLiveness)
{
    if (!HasWindow() || ObjectRef().IsEmpty())
        return;
    CNavObject* object = checkLiveness ? LiveObject() : ObjectRef().Get();
    auto* line = dynamic_cast<CNavRangeBearing*>(object);
    if (!line)
        return;
    if (CCorvexEdit* name = NameEdit())
        name->SetTextIfNotFocused(line->m_name);
    // The values come from the second entry, so with fewer than two the range and bearing texts
    // stay as they are.
    if (line->m_legs.size() < 2)
        return;
    const CRangeBearingInfo& leg = line->m_legs[1];
    if (g_pUnits) {
        const double range = g_pUnits->DistanceFromKm(leg.m_distance);
        SetItemText(kIdRange, pf::Format("%.3f %s", range, g_pUnits->DistanceUnitName()));
    }
    const CNavVesselBase* boat = CurrentBoat();
    // Without a current boat the bearing is given as true, with a variation of 0.
    const bool magnetic = boat && !boat->TrueBearings();
    SetItemText(kIdBearing, console::DirectionText(static_cast<float>(leg.m_bearing), magnetic, boat ? boat->Variation() : 0.0));
}

void CNORangeBearing::OnNameLost()
{
    CCorvexEdit* edit = NameEdit();
    if (!HasWindow() || !edit)
        return;
    CNavObject* object = EditTarget(*edit);
    if (!object)
        return;
    // Stored whole: the navigation database holds names of any length.
    const std::string name = edit->text().toStdString();
    edit->setModified(false);
    // An unchanged name makes no Rename call.
    if (name != object->m_name)
        object->Rename(name);
}
