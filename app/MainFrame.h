#pragma once
// The program's MDI main window (resource 100): it owns the console, which holds the three
// toolbars and the instrument panes, the floating property-sheet frame and the frame
// palettes; it switches night colours and serves the commands that must work with no
// chart window open. The frame's sources are split by concern: MainFrame.cpp (creation,
// the property-sheet position, the frame commands), MainFrameToolbars.cpp,
// MainFrameColors.cpp (palettes, night colours), MainFrameConsole.cpp (Toggle Console,
// the dock-bar menu), MainFrameOtherTools.cpp, MainFrameTimer.cpp (the one-second timer
// and the fix watchdog) and MainFrameClose.cpp (closing, placements at exit, teardown).
// GUI thread only.
#include "app/ShellLinks.h"
#include "platform/gui/Palette.h"
#include "platform/widgets/MdiFrame.h"
#include "platform/widgets/WindowTimers.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QBrush>
#include <QPalette>
#include <QPointer>

class CNavVesselBase;
class QDockWidget;

// Fix indicator states.
inline constexpr int kFixGpsOk = 0;
inline constexpr int kFixNoGps = 1;
inline constexpr int kFixDeadReckoning = 2;

// Commands the frame serves.
inline constexpr std::uint32_t ID_TOOLS_OPTIONS = 32785;
inline constexpr std::uint32_t ID_HELP_TOPICS = 32786;
inline constexpr std::uint32_t ID_TOOLS_CENTER_ON_BOAT = 32798;
inline constexpr std::uint32_t ID_WINDOW_TOGGLE_CONSOLE = 32842;
inline constexpr std::uint32_t ID_TOOLS_TOOLBARS = 32846;
inline constexpr std::uint32_t ID_EDIT_BOAT_PROPERTIES = 32878;
inline constexpr std::uint32_t ID_EDIT_NEW_LOG_ENTRY = 32894;
inline constexpr std::uint32_t ID_EDIT_VIEW_SHIPS_LOG = 32895;
inline constexpr std::uint32_t ID_WINDOW_NIGHT_COLORS = 32900;
inline constexpr std::uint32_t ID_OTHER_TOOL_FIRST = 1853;
inline constexpr std::uint32_t ID_OTHER_TOOL_LAST = 1954;
inline constexpr int kMaxOtherTools = int(ID_OTHER_TOOL_LAST - ID_OTHER_TOOL_FIRST + 1);

// The one-second timer: its id, its period and the number of ticks in one cycle (the
// last tick of a cycle expires device data, watches the fixes and saves when due).
inline constexpr std::uint32_t kMainTimerId = 0;
inline constexpr int kMainTimerPeriodMs = 1000;
inline constexpr int kMainTimerCycle = 15;

// The system error code of a window or timer the system could not make, from the errno the
// failed call left: its own code, or, where it left none, "no system resources" (1450).
inline constexpr int kSysErrNoSystemResources = 1450;
int CreationFailureCode(int errnoValue);

// The menu of the dock and toolbar areas.
inline constexpr std::uint32_t kConsoleMenuId = 282;

// Control-bar ids and pictures of the toolbars.
inline constexpr std::uint32_t kSystemToolbarId = 59392;         // 0xE800
inline constexpr std::uint32_t kFirstFreeControlBarId = 59647;   // 0xE8FF, counting down
inline constexpr std::uint32_t kBoatPaneBarId = 59625;           // the Boat pane's id

// The 39 colours of the frame palette (entry i is palette entry i; flags 0).
extern const std::array<pf::PaletteEntry, 39> kFrameColorTable;

// The night colours of the program's own window colours (the QApplication palette and the
// MDI background), as role and colour.
struct NightColorRole {
    QPalette::ColorRole role;
    std::uint8_t red, green, blue;
};
extern const std::array<NightColorRole, 7> kNightColorRoles;
inline constexpr std::uint8_t kNightWorkspaceGrey = 64;  // the MDI background

// PropertySheetPosition read: "shown,left,top,right,bottom".
struct SheetPosition {
    bool noSavedPosition = false;  // empty or without a comma
    int shownAtExit = 0;
    pf::Rect rect;                 // empty when the text is unusable
};
SheetPosition ParseSheetPosition(std::string_view text);

// The Toolbar Selection dialog's state: per toolbar (System, Object Manipulation, Chart
// Manipulation) whether it is shown and whether it has small buttons.
struct ToolbarSelection {
    std::array<bool, kConsoleToolbarCount> visible{};
    std::array<bool, kConsoleToolbarCount> small{};
};

class CMainFrame : public pf::MdiFrame {
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    // The creation steps: the console, docking, the property-sheet frame, the fix state,
    // the palettes, then the grid's client-rectangle source. False on a failure.
    bool Create();

    // Creation steps, public for the console (CreateToolBars, from its CreatePanes) and
    // start-up. `next` is the next free control-bar number, raised once per bar made.
    bool CreateToolBars(int& next);
    void CreatePalettes();
    bool CreatePropertySheetFrame();

    // The Toolbars command: also the chart view's.
    void ApplyToolbarSizes();
    void DoToolbarsDialog();

    // Night colours on or off (the Toggle Night Colors command).
    void OnToggleNightColors();
    // Shows or hides the console (the Toggle Console Display command).
    void OnToggleConsole();
    // Starts Other Tool `id` (1853 + its index); the PlanBook's window reaches it along the
    // router.
    void OnOtherTool(std::uint32_t id);

    // The frame's window timers: timer 0 drives the model (hint queue, device-data expiry,
    // the fix watchdog, the automatic save). StartMainTimer runs one pass at once, then
    // sets timer 0 at 1000 ms (the end of start-up).
    void OnTimer(std::uint32_t id);
    void StartMainTimer();
    pf::WindowTimers& Timers() { return m_timers; }

    // Closing: the state file under a progress dialog, every document closed, then
    // DestroyWindow (the timer stopped, the placements stored, the property-sheet frame
    // deleted). PostNcDestroy is the final teardown of the model, run by main after the
    // message loop and before the frame is deleted.
    bool DestroyWindow();
    void PostNcDestroy();
    bool WindowDestroyed() const { return m_windowDestroyed; }

    void OnInitMenuPopup(QMenu* popup) override;
    bool OnCmdMsg(std::uint32_t id, pf::CommandCall& call) override;

    IConsoleManager* Console() const { return m_pConsole.get(); }
    // The Options sheet's Default Configuration: the console goes (its panes and toolbars
    // with it) and `console` takes its place, also as the broadcast's last receiver.
    void ReplaceConsole(std::unique_ptr<IConsoleManager> console);
    IPropertySheetFrame* PropertySheetFrame() const { return m_pPropSheetFrame.get(); }
    // Puts the property-sheet frame, keeping its size, with its lower-left corner on this
    // window's, and does so once more when the sheet frame is next shown, or at the end of
    // the run when it never was (the window manager gives this window its final place and
    // size only after start-up has placed the sheet). For a sheet frame with no saved
    // position (start-up).
    void KeepSheetAtLowerLeft();
    int FixState() const { return m_fixState; }
    void SetFixState(int state);
    const pf::Palette& CurrentPalette() const { return *m_hPalette; }
    const pf::Palette& DayPalette() const { return m_dayPalette; }
    const pf::Palette& NightPalette() const { return m_nightPalette; }
    bool NightColorsOn() const { return m_savedAppPalette.has_value(); }

    // The Toolbar Selection dialog (dialog 174) on `selection`: true on OK with the
    // choices written back, false when cancelled.
    virtual bool RunToolbarSelectionDialog(ToolbarSelection& selection);
    // The Captain's Log Entry dialog on a text: the text on OK, nothing on Cancel.
    static std::optional<std::string> RunLogEntryDialog(const std::string& text);

    int m_fixState = kFixNoGps;
    // No fix counted yet, no cycle without one and no dead reckoning yet: the first
    // fix-less cycle runs the branch for stopped fixes (automatic dead reckoning) although
    // "No GPS" is shown from the start.
    bool m_awaitingFirstFix = true;
    // The watchdog posted "No GPS" and no fix has come since: the first one takes it down.
    bool m_noGpsBoxPosted = false;
    std::unique_ptr<IPropertySheetFrame> m_pPropSheetFrame;
    bool m_noSavedSheetPosition = false;
    bool m_optionsOnConsolePage = false;
    int m_sheetShownAtExit = 0;
    const pf::Palette* m_hPalette = &m_dayPalette;  // the day or the night palette
    pf::Palette m_nightPalette;
    pf::Palette m_dayPalette;
    std::unique_ptr<IConsoleManager> m_pConsole;

protected:
    void OnClose(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Menu 282 for a right click on the dock and toolbar areas.
    QMenu* createPopupMenu() override;

private:
    void OnToolbars() { DoToolbarsDialog(); }
    void OnUpdateNightColors(pf::CommandUI& ui);
    void OnUpdateToggleConsole(pf::CommandUI& ui);
    void OnUpdateOtherTool(pf::CommandUI& ui);
    void OnBoatProperties();
    void OnCenterOnBoat();
    void OnNewLogEntry();
    void OnViewShipsLog();
    void OnOptions();
    void OnUpdateOptions(pf::CommandUI& ui);
    void OnHelpTopics();
    void OnHelpUsing();
    // The object dialogs' commands: Locate and the four Select dialogs (MainFrameObjects.cpp).
    bool OnObjectCommand(std::uint32_t id, pf::CommandCall& call);
    void OnLocate();
    void OnSelectVisible(std::uint32_t id);
    void FillOtherTools(QMenu* popup);
    void InitConsoleMenu(QMenu* popup);
    void SetNightWindowColors(bool night);
    // The watchdog of one pass; `cyclePass` on the last tick of a cycle (the fix count is
    // taken, a cycle without fixes is acted on).
    void WatchFixes(bool cyclePass);
    void OnFixesReceived(CNavVesselBase& boat);
    void OnNoFixes(CNavVesselBase& boat);
    void ChangeFixState(int state);
    void PutSheetAtLowerLeft(QWidget& sheet);
    void SheetToLowerLeftOnce();

    // The panes' visibility when the console was hidden, pane by pane.
    // The window colours kept while night colours are on.
    std::optional<QPalette> m_savedAppPalette;
    QBrush m_savedWorkspace;
    pf::WindowTimers m_timers{[this](std::uint32_t id) { OnTimer(id); }};
    bool m_windowDestroyed = false;
    bool m_sheetFollows = false;  // the sheet frame goes to the lower left once more
};

// The main window, set by start-up and cleared by the destructor.
extern CMainFrame* g_pMainFrame;
// The tick of the one-second timer in its cycle, 0 to 15.
extern int g_mainTimerTick;
