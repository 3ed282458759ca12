// The object manager's saves: the automatic save of the state file when its interval has
// passed, and the save of the user's changes soon after they stop, off the GUI thread.
#include "model/objects/NavObjectManager.h"

#include "model/core/UpdateHints.h"

namespace {

// A save without a dialog still marks itself as running.
class NoSaveProgress : public INavSaveProgress {
public:
    void Step() override {}
};

} // namespace

// --- automatic save ------------------------------------------------------------------

void CNavObjectManager::SetSteadyClock(std::function<std::chrono::steady_clock::time_point()> clock)
{
    m_steadyNow = clock ? std::move(clock) : [] { return std::chrono::steady_clock::now(); };
}

void CNavObjectManager::AutosaveIfDue(std::chrono::steady_clock::time_point now)
{
    const NavObjectManagerHooks hooks = CurrentNavObjectManagerHooks();
    if (now - m_lastSave <= std::chrono::seconds(m_autosaveInterval))
        return;
    if (hooks.activeViewIsBusy && hooks.activeViewIsBusy())
        return;
    if (hooks.waitCursor)
        hooks.waitCursor(true);
    if (m_pProgressDlg) {
        if (hooks.waitCursor)
            hooks.waitCursor(false);
        return;
    }
    NavSaveProgressSetup setup;
    setup.rangeMax = int(m_objects.size());
    setup.itemsLeft = setup.rangeMax;
    std::unique_ptr<INavSaveProgress> dialog;
    if (hooks.openSaveProgress)
        dialog = hooks.openSaveProgress(setup);
    NoSaveProgress none;
    m_pProgressDlg = dialog ? dialog.get() : &none;
    if (hooks.saveState)
        hooks.saveState();
    m_lastSave = m_steadyNow();
    m_pProgressDlg = nullptr;
    dialog.reset();
    if (hooks.waitCursor)
        hooks.waitCursor(false);
}

// --- saving soon after a change --------------------------------------------------------

bool HintChangesNavObjects(int hint)
{
    switch (hint) {
    case HINT_REFRESH_DESCRIPTION:
    case HINT_REFRESH_GENERAL:
    case HINT_REFRESH_GENERAL_1082:
    case HINT_REFRESH_GENERAL_1084:
    case HINT_REFRESH_GENERAL_1086:
    case HINT_CHART_VIEW_CHANGED:
    case HINT_CHART_RECORD_CHANGED:
    case HINT_CHART_BOUNDS_CHANGED:
    case HINT_DRAG_STARTED:
    case HINT_PROPERTIES_SHOWN:
        return false;
    default:
        return true;
    }
}

void CNavObjectManager::NoteUserChange()
{
    const auto now = m_steadyNow();
    if (!ChangesUnsaved())
        m_firstUnsavedChange = now;
    m_lastChange = now;
    ++m_changeCount;
}

void CNavObjectManager::SaveChangesIfDue(std::chrono::steady_clock::time_point now)
{
    if (m_checkingChanges)
        return;
    m_checkingChanges = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_checkingChanges};

    const NavObjectManagerHooks hooks = CurrentNavObjectManagerHooks();
    if (m_changesSaveRunning) {
        const NavChangesSave state = hooks.pollChangesSave ? hooks.pollChangesSave() : NavChangesSave::Failed;
        if (state == NavChangesSave::Running)
            return;
        m_changesSaveRunning = false;
        if (state == NavChangesSave::Succeeded) {
            m_savedCount = m_savingCount;
            // Changes made while it wrote count from the end of this save.
            if (ChangesUnsaved())
                m_firstUnsavedChange = now;
        } else {
            m_retryAfter = now + kChangesRetry;
        }
    }
    if (!ChangesUnsaved() || now < m_retryAfter)
        return;
    if (now - m_lastChange < kChangesQuiet && now - m_firstUnsavedChange < kChangesLatest)
        return;
    // Another save (the close's, the automatic one) runs, or the user is in the middle of
    // a change: the next tick looks again.
    if (m_pProgressDlg || (hooks.userIsBusy && hooks.userIsBusy()) || !hooks.startChangesSave)
        return;
    const std::uint64_t taken = m_changeCount;
    if (!hooks.startChangesSave())
        return;
    m_savingCount = taken;
    m_changesSaveRunning = true;
}
