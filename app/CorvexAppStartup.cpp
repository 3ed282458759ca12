// Start-up and the end of the run: the services in their order, the main window's and the
// property-sheet frame's placement, and the teardown after the event loop.
#include "app/CorvexApp.h"

#include "app/HintViews.h"
#include "app/MainFrame.h"
#include "app/MessageBoxBackend.h"
#include "app/dialogs/SplashWnd.h"
#include "app/dialogs/TipsDlg.h"
#include "charts/manager/ChartManager.h"
#include "model/core/AppSettings.h"
#include "model/core/ErrorReport.h"
#include "model/core/MessageBox.h"
#include "model/core/UnitSettings.h"
#include "model/core/UpdateHints.h"
#include "model/navdb/NavDatabase.h"
#include "model/objects/NavObjectManager.h"
#include "model/vessel/NavBoat.h"
#include "model/vessel/NavVesselBase.h"
#include "platform/core/Text.h"
#include "platform/print/AppPrinter.h"
#include "platform/widgets/DockState.h"
#include "platform/widgets/Help.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QObject>
#include <QRect>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <limits>

namespace {

std::function<int()>& DepthSource()
{
    static std::function<int()> source;
    return source;
}

// The available areas of the screens, in screen coordinates (right and bottom exclusive).
std::vector<pf::Rect> AvailableScreenAreas()
{
    std::vector<pf::Rect> areas;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect r = screen->availableGeometry();
        areas.push_back({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
    }
    return areas;
}

bool Meets(const pf::Rect& a, const pf::Rect& b)
{
    return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// Ends the event loop once the main window has been closed: an accepted close hides it
// (a hide the program asked for, never the window system's, as a minimising is). Looked
// at once the close has run to its end, which may have shown windows of its own.
class QuitOnClose : public QObject {
public:
    explicit QuitOnClose(QWidget* window) : QObject(window), m_window(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Hide && !event->spontaneous()) {
            QPointer<QWidget> window = m_window;
            QTimer::singleShot(0, this, [window] {
                // exit, not quit: quit asks every other window to close first, and one
                // that refused would keep the run going without its main window.
                if (!window || !window->isVisible())
                    QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
};

} // namespace

// --- the command line, the colour check, the placement -------------------------------------

std::string CommandLineOf(const QStringList& arguments)
{
    std::string line;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (i > 1)
            line += ' ';
        line += arguments[i].toStdString();
    }
    return line;
}

bool IsNoSplashCommandLine(std::string_view commandLine)
{
    const std::string_view expected = kNoSplashCommandLine;
    return commandLine.size() == expected.size() &&
           std::equal(commandLine.begin(), commandLine.end(), expected.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

void SetScreenDepthSource(std::function<int()> source)
{
    DepthSource() = std::move(source);
}

int ScreenDepth()
{
    if (DepthSource())
        return DepthSource()();
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->depth() : 32;
}

MainWindowPosition ParseMainWindowPosition(std::string_view text, const std::vector<pf::Rect>& screens)
{
    MainWindowPosition fallBack;
    fallBack.fallBack = true;
    if (text.empty())
        return fallBack;

    // Four fields, each non-empty and followed by a comma; the fifth is the rest.
    std::array<std::int32_t, 5> fields{};
    std::size_t at = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t comma = text.find(',', at);
        if (comma == std::string_view::npos || comma == at)
            return fallBack;
        fields[i] = pf::AtoI(text.substr(at, comma - at));
        at = comma + 1;
    }
    fields[4] = pf::AtoI(text.substr(at));

    MainWindowPosition result;
    const std::int32_t show = fields[0];
    result.placement.showCmd = (show == pf::kShowNormal || show == pf::kShowMaximized || show == 5) ? show
                                                                                                     : pf::kShowMaximized;
    result.placement.normal = {fields[1], fields[2], fields[3], fields[4]};

    // An inverted rectangle, or one on a screen no longer there, would leave the window out
    // of sight: maximised instead.
    const pf::Rect& r = result.placement.normal;
    if (r.IsRectEmpty())
        return fallBack;
    if (!screens.empty() && std::none_of(screens.begin(), screens.end(), [&](const pf::Rect& s) { return Meets(r, s); }))
        return fallBack;
    return result;
}

void QuitWhenMainWindowCloses(QWidget* mainWindow)
{
    if (mainWindow)
        mainWindow->installEventFilter(new QuitOnClose(mainWindow));
}

void CCorvexApp::RestoreMainWindowPlacement(CMainFrame& frame)
{
    const std::string text = g_pSettings ? g_pSettings->Value(AppSetting::WindowPosition) : std::string{};
    const MainWindowPosition position = ParseMainWindowPosition(text, AvailableScreenAreas());
    if (position.fallBack && g_pSettings)
        g_pSettings->SetValue(AppSetting::WindowPosition, std::string{});
    // Qt takes every placement; the window system may still move it.
    frame.ShowWithPlacement(position.placement);
}

void CCorvexApp::PlacePropertySheetFrame(CMainFrame& frame)
{
    IPropertySheetFrame* sheet = frame.PropertySheetFrame();
    if (!sheet)
        return;
    sheet->ShowProperties(nullptr, nullptr, true);
    // Its lower-left corner on the main window's, its size kept, also once the window
    // manager has given the main window its final place and size.
    if (frame.m_noSavedSheetPosition)
        frame.KeepSheetAtLowerLeft();
    sheet->SetShown(frame.m_sheetShownAtExit != 0);
}

// --- start-up ------------------------------------------------------------------------------

bool CCorvexApp::StartMainTimer(CMainFrame& frame)
{
    // The frame's timer handler runs for its first tick, then timer 0 beats every second.
    frame.StartMainTimer();
    return frame.Timers().IsRunning(kMainTimerId);
}

bool CCorvexApp::InitInstance(const std::string& commandLine)
{
    // 1. Fewer than 256 colours degrade the charts: the user chooses.
    Trace("ColorCheck");
    if (ScreenDepth() < 8) {
        const int answer = ShowMessageBox(MessageBoxRequest{kColorCheckCaption, kColorCheckText, MB_YESNO});
        if (answer != IDYES)
            return false;
    }

    // 2. The settings, and the hooks through which the services reach the shell.
    CreateAppSettings();
    Trace("CreateAppSettings");
    InstallApplicationHooks();
    pf::InstallDocumentViewsProvider(&m_openDocuments);

    // 3. The splash, unless asked not to.
    if (!IsNoSplashCommandLine(commandLine)) {
        m_pSplash = new CSplashWnd;
        m_pSplash->Show(nullptr, 8, nullptr);
        Trace("Splash");
    }

    // 4, 5. The units and the templates.
    CreateUnitSettings();
    Trace("CreateUnitSettings");
    RegisterTemplates();
    Trace("RegisterTemplates");

    // 6. The main frame.
    auto* frame = new CMainFrame;
    if (!frame->Create()) {
        delete frame;
        Trace("CreateMainFrame failed");
        return false;
    }
    m_pMainWnd = frame;
    frame->SetApplicationTarget(this);
    // Icon 100 for every window of the program, the main window first.
    const QIcon icon(QStringLiteral(":/res/icons/100.png"));
    QApplication::setWindowIcon(icon);
    frame->setWindowIcon(icon);
    Trace("CreateMainFrame");

    // 7, 8. The main window shown where it was, the property-sheet frame beside it.
    RestoreMainWindowPlacement(*frame);
    Trace("RestoreMainWindowPlacement");
    PlacePropertySheetFrame(*frame);
    g_pMainFrame = frame;
    if (m_messageBoxes)
        m_messageBoxes->SetMainWindow(frame);
    pf::Help::SetOwner(frame);
    Trace("PlacePropertySheetFrame");

    // 9. The objects, the charts and the boat.
    CreateNavObjectManager();
    Trace("CreateNavObjectManager");
    LoadNavDatabase();
    Trace("LoadNavDatabase");
    CheckDatabaseDirectory();
    Trace("CheckDatabaseDirectory");
    CreateChartManager();
    Trace("CreateChartManager");
    m_pStartupBoat = CreateOrFindBoat();
    Trace("CreateOrFindBoat");

    // 10. The splash may go at its next tick.
    if (m_pSplash) {
        m_pSplash->m_startupDone = 1;
        Trace("StartupDone");
    }

    // 11. The run count; the first run opens the quick start.
    if (g_pSettings) {
        // Counted up to the largest int, where it stays.
        const std::int32_t read = pf::AtoI(g_pSettings->Value(AppSetting::RunCount));
        const std::int32_t runs = read < std::numeric_limits<std::int32_t>::max() ? read + 1 : read;
        g_pSettings->SetValue(AppSetting::RunCount, pf::Format("%d", runs));
        g_pSettings->Save();
        Trace("RunCount");
        if (runs == 1) {
            OnHelpQuickStart();
            Trace("QuickStart");
        }
    }

    // 12. The console's panes and toolbars in their default layout, which is recorded. The
    // panes raise the frame's minimum size: a maximised frame stays maximised.
    if (IConsoleManager* console = frame->Console()) {
        frame->KeepMaximizedThrough([console, frame] {
            console->CreatePanes(*frame);
            console->SetDefaultLayout(*frame);
        });
        console->SetDefaultLayoutRecord(pf::SaveDockState(*frame));
    }
    Trace("CreatePanes");

    // 13. The tips.
    if (!g_pSettings || g_pSettings->Value(AppSetting::StartupTipsEnabled) != "F") {
        Trace("Tips");
        CTipsDlg tips(frame);
        tips.DoModal();
    }

    // 14. The chart windows of the last run, or the Open Chart dialog. The console's saved
    // layout may raise the frame's minimum size again.
    bool restored = false;
    frame->KeepMaximizedThrough([this, &restored] { restored = LoadState(); });
    if (!restored) {
        Trace("OpenChartDialog");
        OnChartOpen();
    }

    // 15. The boat's worker threads, once everything they use exists, and its serial
    // ports (the ones the settings choose; the Options sheet changes them while it runs).
    if (m_pStartupBoat) {
        m_pStartupBoat->StartThreads();
        Trace("StartThreads");
        m_pStartupBoat->StartPorts();
        Trace("StartPorts");
    }

    // 16. The timer.
    if (!StartMainTimer(*frame)) {
        ReportError(CreationFailureCode(frame->Timers().LastErrno()), ERROR_KIND_FATAL,
                    "Attempting to create main timer");
        return false;
    }
    Trace("StartMainTimer");

    // 17. The whole console once.
    if (IConsoleManager* console = frame->Console()) {
        console->SetUpdatesEnabled(true);
        console->OnUpdate(HINT_REFRESH_ALL, nullptr);
        if (m_pStartupBoat) {
            console->SetBoatName(m_pStartupBoat->m_name);
            if (CNavMarkBase* mark = m_pStartupBoat->ActiveMark())
                console->OnUpdate(HINT_OBJECT_ACTIVATED, mark);
        }
        console->SetFixIndicator(frame->m_fixState);
    }
    Trace("RefreshConsole");

    // 18.
    Trace("Started");
    return true;
}

// --- the end of the run --------------------------------------------------------------------

void CCorvexApp::DestroyMainFrame()
{
    // The frame's final destruction: the model goes (its manager ends the boat's threads),
    // then the frame.
    m_pMainWnd->PostNcDestroy();
    delete m_pMainWnd;
    m_pMainWnd = nullptr;
}

void CCorvexApp::ExitInstance()
{
    if (m_pMainWnd) {
        DestroyMainFrame();
        Trace("DestroyMainFrame");
    }
    m_pStartupBoat = nullptr;
    pf::Help::Close();
    pf::Help::SetOwner(nullptr);
    m_pPlanBookTemplate.reset();
    m_pChartTemplate.reset();
    ResetViewHandOver();
    // The chart manager writes its database; a failure is told while there are windows.
    DeleteChartManager();
    Trace("DeleteChartManager");
    pf::ReleaseAppPrinter();
    if (g_pSettings) {
        g_pSettings->Save();
        DeleteAppSettings();
        Trace("DeleteAppSettings");
    }
    pf::InstallDocumentViewsProvider(nullptr);
}
