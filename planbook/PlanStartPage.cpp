/*
 * Keeps a plan's start in step with the boat, the clock and the typed edits. Start() returns
 * references into the derived page's own storage, so a value read here lands directly in the plan,
 * and Replan() has to follow before the rows reflect it. The timer runs while the clock box is
 * checked, but a tick changes the start only while the page is shown. Time and date share one
 * stored value, as latitude and longitude share one position.
 */
#include "planbook/PlanStartPage.h"

#include "model/core/LatLon.h"
#include "model/core/NavClock.h"
#include "model/core/UpdateHints.h"
#include "model/vessel/NavVesselBase.h"
#include "planbook/PlanBookPageTools.h"
#include "sheets/controls/CorvexEdit.h"

CPlanStartPage::CPlanStartPage(std::uint32_t resourceId, const PlanStartControls& controls)
    : CPlanBookPage(resourceId, planbook::PageControlFactory()),
      m_controls(controls),
      m_timers([this](std::uint32_t id) { OnTimer(id); })
{
}

CPlanStartPage::~CPlanStartPage()
{
    // The timer callback captures this page, so the timers are stopped before its members go.
    m_timers.KillAll();
}

CCorvexEdit* CPlanStartPage::Edit(int id) const
{
    // Null without a window; the focus handlers test for it before they read.
    return HasWindow() ? ItemAs<CCorvexEdit>(id) : nullptr;
}

bool CPlanStartPage::Checked(int id) const
{
    return HasWindow() && IsChecked(id);
}

void CPlanStartPage::EnableItem(int id, bool on)
{
    if (QWidget* w = Item(id))
        w->setEnabled(on);
}

// --- set-up ---------------------------------------------------------------------------

void CPlanStartPage::StartFromBoatAndClock()
{
    // Neither step touches a control or replans, so no window is needed. Start() is pure virtual
    // here, so the call belongs in the derived constructor, not in this base's.
    TakeBoatValues();
    Start().startTime = NavNowSeconds();
}

bool CPlanStartPage::OnInitDialog()
{
    CPlanBookPage::OnInitDialog();
    // The lists come first because TakeClockTime() below already replans the rows.
    InitLists();
    // Cleared so that a repeated initialisation keeps no pointers from the earlier one.
    m_statics.clear();
    for (int id : m_controls.statics)
        if (QWidget* w = Item(id))
            m_statics.push_back(w);
    const std::pair<int, void (CPlanStartPage::*)()> edits[] = {
        {m_controls.sog, &CPlanStartPage::OnKillFocusSog},
        {m_controls.latitude, &CPlanStartPage::OnKillFocusLat},
        {m_controls.longitude, &CPlanStartPage::OnKillFocusLon},
        {m_controls.startTime, &CPlanStartPage::OnKillFocusStartTime},
        {m_controls.startDate, &CPlanStartPage::OnKillFocusStartDate},
    };
    // Each closure copies its member pointer, since the array ends with this call.
    for (const auto& [id, handler] : edits)
        if (CCorvexEdit* edit = Edit(id))
            edit->SetFocusLostHandler([this, handler = handler] { (this->*handler)(); });
    // Set before EnableControls(), because EnableStartControls() decides from these boxes which
    // edits are open.
    CheckItem(m_controls.useActual, true);
    CheckItem(m_controls.useCurrentTime, true);
    m_timers.Set(m_controls.timerId, m_controls.timerMs);
    if (m_bShown)
        TakeClockTime();
    EnableControls();
    if (const CNavVesselBase* boat = CurrentBoat())
        SetItemText(m_controls.boatGroup, boat->m_name);
    return true;
}

void CPlanStartPage::OnShowWindow(bool shown)
{
    CPlanBookPage::OnShowWindow(shown);
    if (!shown)
        return;
    ShowStartValues();
    ShowStartTime();
    OnNavUpdate(HINT_REFRESH_ALL, nullptr);
}

void CPlanStartPage::OnTimer(std::uint32_t)
{
    if (m_bShown && Checked(m_controls.useCurrentTime))
        TakeClockTime();
}

void CPlanStartPage::EnableStartControls(bool on)
{
    for (QWidget* w : m_statics)
        w->setEnabled(on);
    EnableItem(m_controls.useActual, on);
    EnableItem(m_controls.useCurrentTime, on);
    // With data present, Use Actual checked and the clock box unchecked, speed and position are
    // locked while time and date stay open.
    const bool startEditable = on && !Checked(m_controls.useActual);
    EnableItem(m_controls.sog, startEditable);
    EnableItem(m_controls.latitude, startEditable);
    EnableItem(m_controls.longitude, startEditable);
    const bool timeEditable = on && !Checked(m_controls.useCurrentTime);
    EnableItem(m_controls.startTime, timeEditable);
    EnableItem(m_controls.startDate, timeEditable);
}

// --- the start values -------------------------------------------------------------------

void CPlanStartPage::TakeBoatValues()
{
    if (const CNavVesselBase* boat = CurrentBoat()) {
        // The struct is const but its members are references, so the assignments below reach the
        // page's storage.
        const PlanStart start = Start();
        start.plannedSogKmh = boat->ItemValue(NavItem::Sog);
        start.position = boat->GetPosition();
    }
}

void CPlanStartPage::TakeClockTime()
{
    Start().startTime = NavNowSeconds();
    ShowStartTime();
    // Comes after the new time is stored, so that the rows are planned from it.
    Replan();
}

void CPlanStartPage::ShowStartValues()
{
    if (!HasWindow())
        return;
    const PlanStart start = Start();
    planbook::ShowStartValues(Edit(m_controls.sog), Edit(m_controls.latitude), Edit(m_controls.longitude),
                              start.plannedSogKmh, start.position);
}

void CPlanStartPage::ShowStartTime()
{
    if (HasWindow())
        planbook::ShowStartTime(Edit(m_controls.startTime), Edit(m_controls.startDate), Start().startTime);
}

// --- the check box and the edits ------------------------------------------------------

void CPlanStartPage::OnUseCurrentDateTime()
{
    if (Checked(m_controls.useCurrentTime)) {
        // The first tick is a full period away, so a shown page takes the time at once below.
        m_timers.Set(m_controls.timerId, m_controls.timerMs);
        if (m_bShown)
            TakeClockTime();
    } else {
        // The last time taken stays as the start until the user edits it.
        m_timers.Kill(m_controls.timerId);
    }
    EnableControls();
}

bool CPlanStartPage::ReadSog()
{
    CCorvexEdit* edit = Edit(m_controls.sog);
    return edit && planbook::ReadSogEdit(*edit, Start().plannedSogKmh);
}

void CPlanStartPage::OnKillFocusSog()
{
    // The result is not tested: the rows are planned anew from the stored speed after a refusal
    // too.
    ReadSog();
    Replan();
}

void CPlanStartPage::OnKillFocusLat()
{
    // The flag picks the half of the shared position: true for latitude, false for longitude. A
    // reader that returns false causes no replanning.
    if (CCorvexEdit* edit = Edit(m_controls.latitude);
        edit && planbook::ReadStartCoordinate(*edit, Start().position, true))
        Replan();
}

void CPlanStartPage::OnKillFocusLon()
{
    if (CCorvexEdit* edit = Edit(m_controls.longitude);
        edit && planbook::ReadStartCoordinate(*edit, Start().position, false))
        Replan();
}

void CPlanStartPage::OnKillFocusStartTime()
{
    if (CCorvexEdit* edit = Edit(m_controls.startTime)) {
        planbook::ReadStartTimeEdit(*edit, Start().startTime);
        Replan();
    }
}

void CPlanStartPage::OnKillFocusStartDate()
{
    if (CCorvexEdit* edit = Edit(m_controls.startDate)) {
        planbook::ReadStartDateEdit(*edit, Start().startTime);
        Replan();
    }
}
