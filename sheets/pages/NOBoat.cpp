/*
 * Runs the dead reckoning page: it switches the boat's simulation, chooses which of three motion
 * pairs is computed and takes typed values for the others. The boat holds the values, while
 * m_computedPair holds the choice, first worked out from the item states. An edit that loses focus
 * writes modified text to the boat, and the page is then refilled from it. After a switch or a
 * change of pair the order is UpdateEnables, UpdateDerivedMotion, UpdateFields, so the computed
 * pair is handed back, derived and only then shown.
 */
#include "sheets/pages/NOBoat.h"

#include "model/core/MessageBox.h"
#include "model/core/UnitSettings.h"
#include "model/vessel/NavVesselBase.h"
#include "platform/core/Text.h"
#include "sheets/controls/CorvexEdit.h"

#include <QWidget>

#include <algorithm>
#include <string>

namespace {

constexpr int kIdEnable = 1220;
constexpr int kIdInterval = 1221;
constexpr int kIdCalculate = 1525;
constexpr int kIdStw = 1004;
constexpr int kIdHeading = 1011;
constexpr int kIdDrift = 1012;
constexpr int kIdSet = 1005;
constexpr int kIdSog = 1013;
constexpr int kIdCog = 1010;

constexpr int kMaxIntervalSeconds = 300;
constexpr double kMaxSpeedKmh = 200.0;
constexpr double kMinSpeedKmh = 0.001;

// One motion pair: its radio, its two items and their edits and labels.
struct PairRow {
    int radio;
    NavItem angleItem, speedItem;
    int speedLabel, speedEdit, speedUnit;
    int angleLabel, angleEdit, angleUnit;
    // Shown by OnPair when a device supplies either item of the pair.
    const char* refusal;
};

// m_computedPair indexes this table, so the row order must agree with kWater, kCurrent and
// kGround.
constexpr PairRow kPairs[3] = {
    {1522, NavItem::Heading, NavItem::Stw, 1261, kIdStw, 1304, 1262, kIdHeading, 1306,
     "You are currently receiving valid NMEA information about your Heading and/or Speed Over Water. You cannot "
     "select valid data to be replaced by Dead Reckoning calculations."},
    {1523, NavItem::Set, NavItem::Drift, 1264, kIdDrift, 1305, 1263, kIdSet, 1309,
     "You are currently receiving valid NMEA information about your Set and/or Drift. You cannot select valid "
     "data to be replaced by Dead Reckoning calculations."},
    {1524, NavItem::Cog, NavItem::Sog, 1265, kIdSog, 1308, 1266, kIdCog, 1311,
     "You are currently receiving valid NMEA information about your Course Over Ground and/or Speed Over Ground. "
     "You cannot select valid data to be replaced by Dead Reckoning calculations."},
};

const char* const kEnableQuestion =
    "Manually turning on the Dead Reckoning Simulator will disable all position input reception from you GPS, "
    "LORAN or other device until you explicitly turn off the Dead Reckoning Simulator.\n\nAre you sure you want to "
    "do this?";

NavItem SpeedItemOf(int id)
{
    // Any id but the first two falls through to Sog, so only the speed edits of kPairs may be
    // passed.
    return id == kIdStw ? NavItem::Stw : id == kIdDrift ? NavItem::Drift : NavItem::Sog;
}

NavItem AngleItemOf(int id)
{
    return id == kIdHeading ? NavItem::Heading : id == kIdSet ? NavItem::Set : NavItem::Cog;
}

// Whole degrees; what would round to 360 reads 000.
std::string AngleText(double degrees)
{
    // The negated test also turns NaN into 0. 359.4 prints as "359", 359.5 becomes "000", and 7.2
    // is padded to "007".
    if (!(degrees < 359.5))
        degrees = 0.0;
    return pf::Format("%03.f", degrees);
}

void Enable(const pf::PropertyPage& page, int id, bool enable)
{
    if (QWidget* w = page.Item(id))
        w->setEnabled(enable);
}

} // namespace

CNOBoat::CNOBoat() : CNavPropertyPage(kResourceId, "D.R.") {}

CCorvexEdit* CNOBoat::Edit(int id) const
{
    return ItemAs<CCorvexEdit>(id);
}

// Looked up at each call rather than kept, because the object can go while a message box is open.
// Null also when the page's object is not a boat.
CNavVesselBase* CNOBoat::Boat()
{
    return dynamic_cast<CNavVesselBase*>(LiveObject());
}

bool CNOBoat::OnInitDialog()
{
    // The edits receive a function that asks the page for its object, not a fixed object.
    auto source = [this] { return ObjectRef(); };
    if (CCorvexEdit* interval = Edit(kIdInterval)) {
        interval->SetEditedObjectSource(source);
        interval->SetFocusLostHandler([this] { OnIntervalLost(); });
    }
    for (const PairRow& row : kPairs) {
        if (CCorvexEdit* speed = Edit(row.speedEdit)) {
            speed->SetEditedObjectSource(source);
            // The id is captured by value because the handler runs after the loop variable is
            // gone.
            speed->SetFocusLostHandler([this, id = row.speedEdit] { OnSpeedLost(id); });
        }
        if (CCorvexEdit* angle = Edit(row.angleEdit)) {
            angle->SetEditedObjectSource(source);
            angle->SetFocusLostHandler([this, id = row.angleEdit] { OnAngleLost(id); });
        }
    }
    if (CNavVesselBase* boat = Boat()) {
        const auto state = [boat](NavItem item) { return boat->ItemState(item); };
        // Current is the default when neither other pair has a computed item. One computed item is
        // enough to choose a pair, and water is tested before ground.
        m_computedPair = kCurrent;
        if (state(NavItem::Heading) == NAV_DATA_COMPUTED || state(NavItem::Stw) == NAV_DATA_COMPUTED)
            m_computedPair = kWater;
        else if (state(NavItem::Cog) == NAV_DATA_COMPUTED || state(NavItem::Sog) == NAV_DATA_COMPUTED)
            m_computedPair = kGround;
        UpdateEnables();
        UpdateFields();
    }
    return true;
}

void CNOBoat::UpdateFields()
{
    CNavVesselBase* boat = Boat();
    if (!boat || !HasWindow())
        return;
    const bool magnetic = !boat->TrueBearings();
    const double variation = boat->Variation();
    // With magnetic bearings and a variation of 15, a true course of 90 is shown as 75. The
    // heading below skips this step because it is already held in the bearing reference.
    const auto toReference = [&](double trueDegrees) {
        return magnetic ? WrapDegrees(trueDegrees - variation) : trueDegrees;
    };
    const auto speed = [&](NavItem item) {
        const double kmh = boat->ItemValue(item);
        return pf::Format("%.2f", g_pUnits ? g_pUnits->SpeedFromKmh(kmh) : kmh);
    };
    const auto fill = [&](int id, const std::string& text) {
        if (CCorvexEdit* edit = Edit(id))
            edit->SetTextIfNotFocused(text);
    };
    fill(kIdStw, speed(NavItem::Stw));
    fill(kIdDrift, speed(NavItem::Drift));
    fill(kIdSog, speed(NavItem::Sog));
    fill(kIdHeading, AngleText(boat->ItemValue(NavItem::Heading)));
    fill(kIdSet, AngleText(toReference(boat->ItemValue(NavItem::Set))));
    fill(kIdCog, AngleText(toReference(boat->ItemValue(NavItem::Cog))));
    CheckItem(kIdEnable, boat->Simulating());
    // The period is kept in milliseconds and shown in whole seconds, so 2500 reads as 2.
    fill(kIdInterval, pf::Format("%d", boat->m_drPeriod.load() / 1000));

    const std::string speedUnit = std::string("(") + (g_pUnits ? g_pUnits->SpeedUnitName() : g_speedUnitNames[0]) + ")";
    const std::string angleUnit = magnetic ? "(M)" : "(T)";
    for (const PairRow& row : kPairs) {
        SetItemText(row.speedUnit, speedUnit);
        SetItemText(row.angleUnit, angleUnit);
    }
}

void CNOBoat::UpdateEnables()
{
    CNavVesselBase* boat = Boat();
    if (!boat || !HasWindow())
        return;
    const bool simulating = boat->Simulating();
    if (simulating) // the derivation refills the computed pair
        boat->HandBackToDerivation(kPairs[m_computedPair].angleItem, kPairs[m_computedPair].speedItem);
    Enable(*this, kIdInterval, simulating);
    Enable(*this, kIdCalculate, simulating);
    for (int pair = 0; pair < 3; ++pair) {
        const PairRow& row = kPairs[pair];
        // The computed pair stays closed to typing, since a typed value would mark its item as
        // simulated. With ground computed, only the water and current edits open.
        const bool editable = simulating && pair != m_computedPair;
        Enable(*this, row.radio, simulating);
        for (int id : {row.speedLabel, row.speedUnit, row.angleLabel, row.angleUnit})
            Enable(*this, id, simulating);
        Enable(*this, row.speedEdit, editable);
        Enable(*this, row.angleEdit, editable);
    }
    CheckPairRadio();
}

// Sets the three radios from m_computedPair, which also takes back a click that OnPair has
// refused.
void CNOBoat::CheckPairRadio()
{
    for (int pair = 0; pair < 3; ++pair)
        CheckItem(kPairs[pair].radio, pair == m_computedPair);
}

void CNOBoat::OnCommand(int id)
{
    // OnEnable and OnPair use the boat without first testing it and rely on this check.
    if (!Boat())
        return;
    if (id == kIdEnable) {
        OnEnable();
        return;
    }
    // Only a radio that is now checked counts, so a command from one being cleared changes
    // nothing.
    for (int pair = 0; pair < 3; ++pair)
        if (id == kPairs[pair].radio && IsChecked(id))
            OnPair(pair);
}

void CNOBoat::OnEnable()
{
    CNavVesselBase* boat = Boat();
    // Switching off asks nothing. Switching on needs a yes; any other answer leaves the boat as it
    // was.
    if (!IsChecked(kIdEnable)) {
        boat->SetSimulation(false, true);
    } else if (FormattedMessageBox("Disable GPS/LORAN Input?", MB_YESNO | MB_ICONQUESTION, "%s", kEnableQuestion) ==
               IDYES) {
        boat->SetSimulation(true, false);
    }
    // While the question was open the sheet may have let the boat or the window go.
    if (!(boat = Boat()) || !HasWindow())
        return;
    // After a no the box still shows the click, so it is cleared to match the boat.
    if (!boat->Simulating())
        CheckItem(kIdEnable, false);
    UpdateEnables();
    boat->UpdateDerivedMotion();
    UpdateFields();
}

void CNOBoat::OnPair(int pair)
{
    CNavVesselBase* boat = Boat();
    if (pair == m_computedPair)
        return;
    const PairRow& row = kPairs[pair];
    // One item from a device is enough to refuse the whole pair.
    if (boat->ItemState(row.angleItem) == NAV_DATA_DEVICE || boat->ItemState(row.speedItem) == NAV_DATA_DEVICE) {
        FormattedMessageBox("Currently Receiving Valid Information", MB_OK, "%s", row.refusal);
        // The click has already moved the radio, so it is put back, unless the window closed while
        // the message was open.
        if (HasWindow())
            CheckPairRadio();
        return;
    }
    // The old pair is marked before m_computedPair changes, as the same lookup would then give the
    // new pair. Going from current to ground marks Set and Drift as simulated, and UpdateEnables
    // then hands Cog and Sog to the derivation.
    boat->SetItemState(kPairs[m_computedPair].angleItem, NAV_DATA_SIMULATED);
    boat->SetItemState(kPairs[m_computedPair].speedItem, NAV_DATA_SIMULATED);
    m_computedPair = pair;
    UpdateEnables();
    boat->UpdateDerivedMotion();
    UpdateFields();
}

void CNOBoat::OnIntervalLost()
{
    CCorvexEdit* edit = Edit(kIdInterval);
    CNavVesselBase* boat = Boat();
    // Leaving an untouched edit must write nothing: its text is rounded for display, and a period
    // of 2500 ms would come back as 2000.
    if (!boat || !edit || !edit->isModified())
        return;
    // 0 and negative numbers become 1 second, 900 becomes 300.
    const int seconds = std::clamp(pf::AtoI(edit->text().toStdString()), 1, kMaxIntervalSeconds);
    boat->m_drPeriod = seconds * 1000;
    edit->setModified(false);
    UpdateFields();
}

void CNOBoat::OnSpeedLost(int id)
{
    CCorvexEdit* edit = Edit(id);
    CNavVesselBase* boat = Boat();
    if (!boat || !edit || !edit->isModified())
        return;
    const double typed = pf::AtoF(edit->text().toStdString());
    double kmh = g_pUnits ? g_pUnits->SpeedToKmh(typed) : typed;
    // The limits apply in km/h, after the conversion, whatever unit is displayed. 250 becomes 200;
    // 0.0005, negative numbers and NaN become 0 through the negated test below.
    if (kmh > kMaxSpeedKmh)
        kmh = kMaxSpeedKmh;
    if (!(kmh >= kMinSpeedKmh))
        kmh = 0.0;
    const NavItem item = SpeedItemOf(id);
    edit->setModified(false);
    boat->SetItemState(item, NAV_DATA_SIMULATED);
    boat->SetItemValue(item, kmh);
    UpdateFields();
}

void CNOBoat::OnAngleLost(int id)
{
    CCorvexEdit* edit = Edit(id);
    CNavVesselBase* boat = Boat();
    if (!boat || !edit || !edit->isModified())
        return;
    double degrees = pf::AtoF(edit->text().toStdString());
    // Values out of range are not wrapped: 360, -10 and NaN all become 0. The test applies to the
    // degrees as typed, before they are turned into true ones.
    if (!(degrees >= 0.0 && degrees < 360.0))
        degrees = 0.0;
    const NavItem item = AngleItemOf(id);
    // The heading is held in the bearing reference; set and course are true.
    if (item != NavItem::Heading && !boat->TrueBearings())
        degrees = boat->MagneticToTrue(degrees);
    edit->setModified(false);
    boat->SetItemState(item, NAV_DATA_SIMULATED);
    boat->SetItemValue(item, degrees);
    UpdateFields();
}
