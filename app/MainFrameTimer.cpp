// The main frame's one-second timer: it drives the model on the GUI thread. Ticks 1 to 14
// of a cycle drain the update-hint queue and follow the fixes; tick 15 expires device data
// that received nothing, watches the fixes over the whole cycle (switching to dead
// reckoning when none came) and saves the state file when the interval has passed. Every
// tick lets the object manager save the user's changes once they have stopped.
//
// No box stops the clock: a box that a pass raises is posted and comes up after the pass
// has returned, without a loop of its own, so that the next ticks run on time while it is
// open (a helmsman who does not answer "No GPS" at once still sees the fixes that come
// back). The watchdog's two boxes carry their cause: "No GPS" goes once fixes are back,
// and either of them takes the place of the other's stale box.
#include "app/MainFrame.h"

#include "model/core/AppSettings.h"
#include "model/core/MessageBox.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavObjectManager.h"
#include "model/vessel/NavVesselBase.h"

#include <chrono>

int g_mainTimerTick = 0;

namespace {

constexpr const char* kGpsReceivedCaption = "GPS Information Received";
constexpr const char* kGpsReceivedText =
    "Position input received from GPS. Turning off the Simulation Module (Dead Reckoning).";
constexpr const char* kNoGpsCaption = "No GPS";
constexpr const char* kNoGpsText =
    "Helmora has not received position input from your GPS. Either you do not have a GPS connected to your "
    "system or your GPS (or connection) is malfunctioning. Helmora is automatically turning on the Simulator "
    "(Dead Reckoning Module).";

// The causes of the watchdog's boxes: a newer box of a cause replaces the older one.
constexpr const char* kGpsReceivedCause = "fixes: received";
constexpr const char* kNoGpsCause = "fixes: none";

MessageBoxRequest WatchdogBox(const char* caption, unsigned type, const char* text)
{
    MessageBoxRequest request;
    request.caption = caption;
    request.text = text;
    request.type = type;
    return request;
}

// The boat's pages in the property sheet: the D.R. page is the third.
constexpr int kDeadReckoningPage = 2;

} // namespace

void CMainFrame::StartMainTimer()
{
    OnTimer(kMainTimerId);
    m_timers.Set(kMainTimerId, kMainTimerPeriodMs);
}

void CMainFrame::OnTimer(std::uint32_t id)
{
    if (id != kMainTimerId)
        return;
    const MessageBoxPostScope postBoxes;
    ++g_mainTimerTick;
    // Every tick: the user's changes saved a few seconds after they stop.
    if (g_pNavObjects)
        g_pNavObjects->SaveChangesIfDue(std::chrono::steady_clock::now());
    if (g_mainTimerTick < kMainTimerCycle) {
        ProcessPendingHints();
        WatchFixes(false);
        return;
    }
    g_mainTimerTick = 0;
    const auto now = std::chrono::steady_clock::now();
    if (CNavVesselBase* boat = CurrentBoat())
        boat->ExpireDeviceData();
    WatchFixes(true);
    if (g_pNavObjects)
        g_pNavObjects->AutosaveIfDue(now);
}

void CMainFrame::ChangeFixState(int state)
{
    // Dead reckoning (the user's or the watchdog's) ends the wait for the first fix: a
    // later cycle without fixes is no longer "fixes stopped" and asks nothing.
    if (state == kFixDeadReckoning)
        m_awaitingFirstFix = false;
    if (m_fixState != state)
        SetFixState(state);
}

void CMainFrame::WatchFixes(bool cyclePass)
{
    CNavVesselBase* boat = CurrentBoat();
    if (!boat)
        return;
    // A simulation the user started (device positions refused) is theirs to end.
    if (boat->Simulating() && !boat->m_acceptDevicePosition.load()) {
        ChangeFixState(kFixDeadReckoning);
        return;
    }
    // Ticks 1 to 14 read the cycle's count; the last tick takes it.
    const std::uint32_t fixes = cyclePass ? boat->TakeFixCount() : boat->FixCount();
    if (fixes != 0) {
        OnFixesReceived(*boat);
        return;
    }
    // The watchdog's own dead reckoning runs until fixes come back.
    if (boat->Simulating()) {
        ChangeFixState(kFixDeadReckoning);
        return;
    }
    if (cyclePass)
        OnNoFixes(*boat);
}

void CMainFrame::OnFixesReceived(CNavVesselBase& boat)
{
    m_awaitingFirstFix = false;
    if (m_noGpsBoxPosted) {
        m_noGpsBoxPosted = false;
        CloseMessageBox(kNoGpsCause);
    }
    // A state of 0 with the boat simulating is the watchdog's dead reckoning begun
    // elsewhere (with device positions accepted): the fixes end it all the same.
    const bool endDeadReckoning = m_fixState == kFixDeadReckoning || boat.Simulating();
    ChangeFixState(kFixGpsOk);
    if (!endDeadReckoning)
        return;
    boat.SetSimulation(false, true);
    PostMessageBox(WatchdogBox(kGpsReceivedCaption, MB_OK | MB_ICONINFORMATION, kGpsReceivedText),
                   kGpsReceivedCause);
    BroadcastUpdateHint(nullptr, 0, nullptr);
}

void CMainFrame::OnNoFixes(CNavVesselBase& boat)
{
    // Fixes stopped, or none came in the program's first cycle.
    const bool stopped = m_fixState == kFixGpsOk || m_awaitingFirstFix;
    m_awaitingFirstFix = false;
    ChangeFixState(kFixNoGps);
    if (!stopped)
        return;
    // The navigation is recomputed at the last known position, and every window hears it.
    boat.SetPosition(boat.GetPosition());
    if (!g_pSettings || !g_pSettings->IsOn(AppSetting::StartDRIfNoGPS))
        return;
    boat.SetSimulation(true, true);
    // The course and speed that this pass's expiry blanked are the reckoning's now: every
    // pane shows them at once, not a second later with the switch's own refresh.
    BroadcastUpdateHint(nullptr, HINT_BOAT_MOTION_DATA, boat.HintObject());
    BroadcastPropertiesShown();
    if (m_pPropSheetFrame) {
        m_pPropSheetFrame->ShowProperties(&boat, nullptr, true);
        m_pPropSheetFrame->SetActivePageByIndex(kDeadReckoningPage);
        m_pPropSheetFrame->RefreshDeadReckoningPage();
    }
    ChangeFixState(kFixDeadReckoning);
    CloseMessageBox(kGpsReceivedCause);
    PostMessageBox(WatchdogBox(kNoGpsCaption, MB_OK | MB_ICONWARNING, kNoGpsText), kNoGpsCause);
    m_noGpsBoxPosted = true;
}
