#pragma once
// The application object: the two document templates and the list of open documents, the
// hand-over record of a new chart window, the entry points that open or find a chart
// window, the application's own commands, and the hooks through which the model and the
// chart engine reach the shell. One object, `theApp`, built before main: no member is a
// live Qt object until the templates are registered. Sources by concern: CorvexApp.cpp
// (templates, hand-over, state file), CorvexAppWindows.cpp (opening and finding chart
// windows), CorvexAppCommands.cpp, CorvexAppHooks.cpp. GUI thread only.
#include "app/AppChartView.h"
#include "app/ViewHandOver.h"
#include "model/core/LatLon.h"
#include "platform/widgets/CommandTarget.h"
#include "platform/widgets/DocTemplate.h"
#include "platform/widgets/DocumentList.h"
#include "platform/widgets/WindowPlacement.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QPointer>
#include <QStringList>

class CInstalledChart;
class CMainFrame;
class CNavMarkBase;
class CNavVesselBase;
class CSplashWnd;
class QWidget;
enum class NavChangesSave;
struct StateFileWrite;

namespace pf {
class Archive;
class ChildFrame;
class QtMessageBoxBackend;
class View;
} // namespace pf

// Commands the application serves.
inline constexpr std::uint32_t ID_CHART_OPEN = 32849;
inline constexpr std::uint32_t ID_CHART_INSTALL = 32819;
inline constexpr std::uint32_t ID_CHART_UNINSTALL = 1226;
inline constexpr std::uint32_t ID_EDIT_MAN_OVERBOARD = 32873;
inline constexpr std::uint32_t ID_WINDOW_PLANBOOK = 32876;
inline constexpr std::uint32_t ID_HELP_QUICKSTART = 32963;
inline constexpr std::uint32_t ID_HELP_TIPS = 32831;

// The templates' resource ids.
inline constexpr std::uint32_t IDR_CHARTWINDOW = 129;
inline constexpr std::uint32_t IDR_PLANBOOK = 210;

// The colour check's box.
inline constexpr const char* kColorCheckCaption = "Helmora Requires 256 Color Display to Accurately Display Charts";
inline constexpr const char* kColorCheckText =
    "Your display supports fewer than 256 colors. In order to accurately, and thus safely, display digital charts, "
    "Helmora requires a display with 256 or more colors.  If you continue, chart display quality and performance "
    "will be degraded.\n\nPress <Yes> to continue to run Helmora; press <No> to exit.";

// The command line that starts the program without its splash window.
inline constexpr const char* kNoSplashCommandLine = "/nosplash";

// The command line as start-up reads it: the arguments after the program's name (those Qt
// left), joined by single blanks.
std::string CommandLineOf(const QStringList& arguments);
// Whether the command line is "/nosplash", without regard to case.
bool IsNoSplashCommandLine(std::string_view commandLine);

// WindowPosition read: "show,left,top,right,bottom". A text that cannot be used, or a
// rectangle that is inverted or lies on no screen (`screens`: their available areas),
// gives a maximised window with no rectangle and `fallBack` set (the setting is then
// emptied).
struct MainWindowPosition {
    pf::MainPlacement placement{pf::kShowMaximized, {}};
    bool fallBack = false;
};
MainWindowPosition ParseMainWindowPosition(std::string_view text, const std::vector<pf::Rect>& screens);

// The bits per pixel of the primary screen, as the colour check reads them; tests set
// their own (an empty function puts the screen back).
void SetScreenDepthSource(std::function<int()> source);
int ScreenDepth();

// Ends the event loop once the main window's close has been accepted (the window is
// hidden by it); a close that is refused, or a minimising, leaves it running.
void QuitWhenMainWindowCloses(QWidget* mainWindow);

// The program's version, shown by About.
inline constexpr int kVersionMajor = 2;
inline constexpr int kVersionMinor = 0;
inline constexpr int kVersionBuild = 45;

class CCorvexApp : public pf::CommandTarget {
public:
    using ViewFactory = std::function<pf::View*()>;
    using FrameFactory = std::function<pf::ChildFrame*()>;

    CCorvexApp();
    ~CCorvexApp() override;

    // Start-up: every service in its order, the main window shown, the tips, the chart
    // windows of the last run (or the Open Chart dialog), the boat's threads and the
    // timer. False ends the program before its event loop (exit code 1). `commandLine`
    // as CommandLineOf gives it.
    bool InitInstance(const std::string& commandLine);
    // After the event loop, while the QApplication lives: the main frame, the help window,
    // the templates, the chart manager (which writes its database), the printer, then the
    // settings saved and deleted.
    void ExitInstance();

    // Start-up's placement of the main window from WindowPosition, and of the
    // property-sheet frame beside it.
    void RestoreMainWindowPlacement(CMainFrame& frame);
    void PlacePropertySheetFrame(CMainFrame& frame);

    // Start-up's template step: the chart windows (129) first, then the PlanBook (210).
    // Their documents open in g_pMainFrame.
    void RegisterTemplates();
    // The chart view class (the chart view registers `new CCorvexView`; tests a stand-in).
    // The view reads m_handOver in its OnInitialUpdate and adopts the chart (TakeChart).
    void SetChartViewFactory(ViewFactory factory);
    // The PlanBook's frame and view; until they are given, a fixed-size frame and an
    // empty view.
    void SetPlanBookFactories(FrameFactory frame, ViewFactory view);

    // The hand-over record to its reset values (the source view is left as it is).
    void ResetViewHandOver();

    // Opens a chart window on the record in the frame mode, its hand-over copied from
    // `source` (or reset without one): the new view, or null when the chart could not be
    // built (the chart manager said why) or no window could be made.
    IAppChartView* OpenChartView(CInstalledChart* record, std::int32_t frameMode, const ViewHandOver* source,
                                 bool showQuickView);
    // The chart window that suits a position, brought forward and centred there, or a new
    // one; `reference` (may be null) hands its tool state over, and holds none of it
    // afterwards when another window took it. Null when nothing suits (or `refuseGrid`
    // forbids the plotting grid). A window found without a reference keeps its own state.
    IAppChartView* FindOrOpenChartView(IAppChartView* reference, const LatLon& position, bool refuseGrid);
    // Brings a chart window showing the mark's position forward and centres it there.
    void ShowObjectInView(CNavMarkBase* mark);

    // The state file: FALSE when no chart window was re-opened. SaveState also saves the
    // navigation database (after waiting for a save of the changes that runs), and
    // reports failures.
    bool LoadState();
    void SaveState();
    // The save of the user's changes: the navigation objects and the state file taken
    // now, written on the database's thread; false when none could start (no database, a
    // refused one, one write already running).
    bool StartBackgroundSave();
    // Running until that save has ended; then, once, whether it saved everything, its
    // failures reported (the database's once until a save succeeds again, the state
    // file's as SaveState reports them).
    NavChangesSave PollBackgroundSave();
    // The window count and records of the state file through m_pStateArchive: loading,
    // the number of chart windows re-opened; storing, 0.
    int SerializeChartWindows();
    // Start-up: a DatabaseDirectory that names no folder that can be made and listed gives
    // the "Registry Error" question, as the chart directory does; the setting becomes the
    // folder chosen (or the fallback) and the settings are saved.
    void CheckDatabaseDirectory();
    // DatabaseDirectory + "NavState.dat" and + "NavState.tmp", the setting first given its
    // trailing '/' (and the settings saved) when it lacks one.
    static std::string StateFilePath();
    static std::string StateTemporaryPath();

    // Adds the application's members to the hooks of the chart manager, the error report,
    // the object manager, the vessel and the help; every other member stays as it is.
    void InstallApplicationHooks();

    bool OnCmdMsg(std::uint32_t id, pf::CommandCall& call) override;

    // The commands.
    void OnChartOpen();
    void OnChartInstall();
    void OnChartUninstall();
    void OnManOverboard();
    void OnWindowPlanBook();
    void OnHelpQuickStart();
    void OnHelpTips();
    void OnAppAbout();
    void OnFilePrintSetup();

    std::unique_ptr<pf::DocTemplate> m_pChartTemplate;
    std::unique_ptr<pf::DocTemplate> m_pPlanBookTemplate;
    pf::DocumentList m_openDocuments;  // in opening order; not owning
    pf::Archive* m_pStateArchive = nullptr;  // set only while the state file's windows load
    ViewHandOver m_handOver;
    // The kinds of state-file save failure already reported this run (each once a run).
    unsigned m_stateSaveFailuresShown = 0;
    // The saves of the changes failed and the user has been told.
    bool m_changesSaveFailureShown = false;

    // Steps of start-up, close and the state file, for tests.
    std::function<void(std::string_view)> m_trace;

    // The program's box backend, whose main window start-up sets (null in tests that
    // answer the boxes themselves).
    std::shared_ptr<pf::QtMessageBoxBackend> m_messageBoxes;
    // The main window from start-up until ExitInstance deletes it.
    CMainFrame* m_pMainWnd = nullptr;
    // The start-up splash; it deletes itself.
    QPointer<CSplashWnd> m_pSplash;
    // The boat start-up found or made.
    CNavVesselBase* m_pStartupBoat = nullptr;

private:
    // The bytes of the state file now, or null (a failure to store them is reported).
    std::shared_ptr<StateFileWrite> PrepareStateFile();
    void ReportStateFileFailure(const StateFileWrite& write);

    // The frame's first timer tick and its one-second timer 0 (false: the timer could
    // not be made, which ends start-up).
    bool StartMainTimer(CMainFrame& frame);
    // The main frame's final destruction after its close.
    void DestroyMainFrame();
    // FindOrOpenChartView's search, the record already written.
    IAppChartView* FindOrOpenChartViewFor(IAppChartView* reference, const LatLon& position, bool refuseGrid);

    void Trace(std::string_view step) const
    {
        if (m_trace)
            m_trace(step);
    }

    ViewFactory m_chartViewFactory;
    FrameFactory m_planBookFrameFactory;
    ViewFactory m_planBookViewFactory;
    // The state file of the save of the changes in flight; how the save that took that one
    // over (SaveState waits for it, then writes everything) ended, until it is polled.
    std::shared_ptr<StateFileWrite> m_pendingStateWrite;
    std::optional<NavChangesSave> m_takenOverSave;
};

extern CCorvexApp theApp;

// The boat's position, undefined without a boat.
LatLon AppBoatPosition();
