/*
 * Builds the pieces the main window owns and answers its commands. Create makes the console first,
 * since the fix indicator is set through it, then the property-sheet frame at its stored position
 * and the palettes, and last registers callbacks for the client rectangle and the log entry
 * dialog. A command enters at OnCmdMsg and goes from there to a handler, which works through the
 * settings, the chart manager, the sheet frame or a free function. Those objects can be absent, so
 * the handlers that use them test for null first. The destructor withdraws what was registered
 * before freeing the objects behind it.
 */
#include "app/MainFrame.h"

#include "app/ShellStandIns.h"
#include "app/dialogs/LogEntryDlg.h"
#include "app/dialogs/ToolbarSelectionDlg.h"
#include "charts/core/ChartBase.h"
#include "charts/core/ChartGrid.h"
#include "charts/manager/ChartManager.h"
#include "model/core/AppSettings.h"
#include "model/core/ErrorReport.h"
#include "model/objects/NavMarkBase.h"
#include "model/vessel/NavVesselBase.h"
#include "model/vessel/NavVesselLink.h"
#include "model/vessel/ShipsLog.h"
#include "platform/core/Text.h"
#include "platform/widgets/CommandIds.h"
#include "platform/widgets/Help.h"

#include <cerrno>
#include <new>

#include <QEvent>
#include <QResizeEvent>
#include <QWidget>

CMainFrame* g_pMainFrame = nullptr;

namespace {

CNavObject* BoatObject()
{
    // Loaded once into a local, so the test and the use see the same pointer even if g_pBoat
    // changes in between. The result is null while there is no boat.
    INavVesselLink* boat = g_pBoat.load();
    return boat ? static_cast<CNavObject*>(&boat->VesselObject()) : nullptr;
}

// Puts a setting's text back when the scope ends, whatever ends it.
class SettingRestore {
public:
    SettingRestore(AppSetting id, std::string value) : m_id(id), m_value(std::move(value)) {}
    ~SettingRestore()
    {
        // Tested again here because the settings object is looked up anew when the scope ends, not
        // kept from the constructor.
        if (g_pSettings)
            g_pSettings->SetValue(m_id, m_value);
    }
    SettingRestore(const SettingRestore&) = delete;
    SettingRestore& operator=(const SettingRestore&) = delete;

private:
    AppSetting m_id;
    std::string m_value;
};

} // namespace

// --- PropertySheetPosition ----------------------------------------------------------------

SheetPosition ParseSheetPosition(std::string_view text)
{
    // Starts as the answer for unusable text: not shown, an empty rectangle. Only text without a
    // first comma also sets noSavedPosition, so "5" counts as never saved, while "5,10" counts as
    // saved but unreadable.
    SheetPosition result;
    const std::size_t firstComma = text.find(',');
    if (text.empty() || firstComma == std::string_view::npos) {
        result.noSavedPosition = true;
        return result;
    }
    // Kept in a local until all the fields are read, so that an early return leaves shownAtExit at
    // 0.
    const int shown = pf::AtoI(text.substr(0, firstComma));
    std::array<std::int32_t, 4> fields{};
    std::size_t at = firstComma + 1;
    // Reads the three fields that must end in a comma; the fourth runs to the end of the text.
    // "5,10,20,310,220" gives shown 5 and the rectangle 10, 20, 310, 220. In "5,10,,310,220" the
    // second pass finds a comma at its own start, an empty field, and gives up.
    for (int i = 0; i < 3; ++i) {
        const std::size_t comma = text.find(',', at);
        if (comma == std::string_view::npos || comma == at)
            return result;  // unusable: the empty rectangle and not shown
        fields[std::size_t(i)] = pf::AtoI(text.substr(at, comma - at));
        at = comma + 1;
    }
    fields[3] = pf::AtoI(text.substr(at));
    result.shownAtExit = shown;
    result.rect = {fields[0], fields[1], fields[2], fields[3]};
    return result;
}

// --- creation -------------------------------------------------------------------------------

CMainFrame::CMainFrame(QWidget* parent) : pf::MdiFrame(100, parent)
{
    SetDockBarMenu(kConsoleMenuId);
}

CMainFrame::~CMainFrame()
{
    // Another frame may have become the main window, so the pointer is cleared only when it names
    // this one.
    if (g_pMainFrame == this)
        g_pMainFrame = nullptr;
    SetMainFrameClientRectSource(nullptr);
    // The application palette outlives this window, so the day colours are put back here. The base
    // class is still intact in this body, which the MDI background needs.
    if (m_savedAppPalette) {
        SetNightWindowColors(false);
        g_bNightColors = 0;
    }
    // Both receivers are withdrawn before the objects are deleted; a later broadcast would
    // otherwise reach freed memory.
    SetPropertySheetHintReceiver(nullptr);
    SetConsoleHintReceiver(nullptr);
    m_pPropSheetFrame.reset();
    m_pConsole.reset();
}

bool CMainFrame::Create()
{
    const ShellLinks& links = GetShellLinks();
    m_pConsole = links.makeConsoleManager ? links.makeConsoleManager() : std::make_unique<StandInConsole>();
    if (!m_pConsole)
        return false;
    SetConsoleHintReceiver(m_pConsole.get());

    // Bars dock on every side; floating ones float on their own (Qt has no shared mini frame).
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks | QMainWindow::AllowTabbedDocks);

    if (!CreatePropertySheetFrame())
        return false;

    // "No GPS" until the first fix is counted.
    SetFixState(kFixNoGps);
    CreatePalettes();

    // The callback holds a guarded pointer, which Qt sets to null when the frame is destroyed; it
    // then answers with a fixed 1024 by 768 rectangle.
    QPointer<CMainFrame> self(this);
    SetMainFrameClientRectSource([self]() -> pf::Rect {
        if (!self)
            return {0, 0, 1024, 768};
        const QRect r = self->rect();
        // Width and height serve as exclusive right and bottom edges; QRect's own right() and
        // bottom() would be one less.
        return {0, 0, r.width(), r.height()};
    });

    // The Captain's Log Entry dialog is the shell's; the frame supplies it unless the
    // program installed one.
    VesselHooks hooks = CurrentVesselHooks();
    // The hooks are read, changed in this one member and set again, so the others stay as
    // installed.
    if (!hooks.logEntryDialog) {
        hooks.logEntryDialog = &CMainFrame::RunLogEntryDialog;
        SetVesselHooks(std::move(hooks));
    }
    return true;
}

int CreationFailureCode(int errnoValue)
{
    return errnoValue != 0 ? SystemErrorCode(errnoValue) : kSysErrNoSystemResources;
}

bool CMainFrame::CreatePropertySheetFrame()
{
    const SheetPosition position =
        ParseSheetPosition(g_pSettings ? g_pSettings->Value(AppSetting::PropertySheetPosition) : std::string{});
    m_noSavedSheetPosition = position.noSavedPosition;
    m_sheetShownAtExit = position.shownAtExit;
    const ShellLinks& links = GetShellLinks();
    int code = 0;
    try {
        // Cleared first, so that a value left by some earlier call is not reported as the reason
        // for this failure.
        errno = 0;
        m_pPropSheetFrame = links.makePropertySheetFrame
                                ? links.makePropertySheetFrame(this, position.rect)
                                : std::make_unique<StandInPropertySheetFrame>(this, position.rect);
    } catch (const std::bad_alloc&) {
        // Only running out of memory is turned into a code here; other exceptions pass to the
        // caller. A null frame without an exception leaves code at 0 and is explained from errno
        // below.
        m_pPropSheetFrame.reset();
        code = SYSERR_NOT_ENOUGH_MEMORY;
    }
    if (!m_pPropSheetFrame) {
        if (code == 0)
            code = CreationFailureCode(errno);
        ReportError(code, ERROR_KIND_FATAL, "Out of resources.");  // does not return
        return false;
    }
    SetPropertySheetHintReceiver(m_pPropSheetFrame.get());
    return true;
}

void CMainFrame::SetFixState(int state)
{
    // An unchanged state is still passed on: switching night colours calls this with the current
    // state to repaint the indicator.
    m_fixState = state;
    if (m_pConsole)
        m_pConsole->SetFixIndicator(state);
}

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    pf::MdiFrame::resizeEvent(event);
    if (m_pConsole)
        m_pConsole->OnUpdate(HINT_REFRESH_ALL, BoatObject());
}

void CMainFrame::KeepSheetAtLowerLeft()
{
    QWidget* sheet = m_pPropSheetFrame ? m_pPropSheetFrame->Window() : nullptr;
    if (!sheet)
        return;
    PutSheetAtLowerLeft(*sheet);
    // m_sheetFollows is true exactly while the event filter is on the sheet, so a repeated call
    // moves the sheet again but installs nothing.
    if (!m_sheetFollows)
        sheet->installEventFilter(this);
    m_sheetFollows = true;
}

void CMainFrame::PutSheetAtLowerLeft(QWidget& sheet)
{
    const QRect main = frameGeometry();
    const QRect own = sheet.frameGeometry();
    // Both sizes include the window frame, as move() expects. With the main window's top at 100
    // and height 800, a sheet 300 high goes to 600, and both end at 900.
    sheet.move(main.left(), main.top() + main.height() - own.height());
}

void CMainFrame::SheetToLowerLeftOnce()
{
    if (!m_sheetFollows)
        return;
    // Cleared before the move, so events caused by it cannot start this again. The first showing
    // and DestroyWindow both call here, and whichever comes first does the work.
    m_sheetFollows = false;
    if (QWidget* sheet = m_pPropSheetFrame ? m_pPropSheetFrame->Window() : nullptr) {
        sheet->removeEventFilter(this);
        PutSheetAtLowerLeft(*sheet);
    }
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    // The sheet frame's first showing: the main window has its final place and size now.
    if (m_sheetFollows && event->type() == QEvent::Show && m_pPropSheetFrame &&
        watched == m_pPropSheetFrame->Window())
        SheetToLowerLeftOnce();
    // The show event is passed on, so the sheet still receives it.
    return pf::MdiFrame::eventFilter(watched, event);
}

// --- the dialogs of the shell ---------------------------------------------------------------

bool CMainFrame::RunToolbarSelectionDialog(ToolbarSelection& selection)
{
    CToolbarSelectionDlg dlg(this);
    dlg.m_showSystem = selection.visible[kSystemToolbar] ? 1 : 0;
    dlg.m_showObject = selection.visible[kObjectToolbar] ? 1 : 0;
    dlg.m_showChart = selection.visible[kChartToolbar] ? 1 : 0;
    // The radio index: 0 large buttons, 1 small.
    dlg.m_systemSize = selection.small[kSystemToolbar] ? 1 : 0;
    dlg.m_objectSize = selection.small[kObjectToolbar] ? 1 : 0;
    dlg.m_chartSize = selection.small[kChartToolbar] ? 1 : 0;
    // On cancel the function leaves before any write, and the caller's selection stays as it was.
    if (dlg.DoModal() != pf::kIdOk)
        return false;
    selection.visible[kSystemToolbar] = dlg.m_showSystem != 0;
    selection.visible[kObjectToolbar] = dlg.m_showObject != 0;
    selection.visible[kChartToolbar] = dlg.m_showChart != 0;
    // An index other than 1 counts as large buttons.
    selection.small[kSystemToolbar] = dlg.m_systemSize == 1;
    selection.small[kObjectToolbar] = dlg.m_objectSize == 1;
    selection.small[kChartToolbar] = dlg.m_chartSize == 1;
    return true;
}

std::optional<std::string> CMainFrame::RunLogEntryDialog(const std::string& text)
{
    // The leading colons pick the free function; without them the name would find this member and
    // call itself without end.
    return ::RunLogEntryDialog(text);
}

// --- commands -------------------------------------------------------------------------------

bool CMainFrame::OnCmdMsg(std::uint32_t id, pf::CommandCall& call)
{
    // Built once, at the first command, and shared by all frames: it holds member pointers, and
    // Route supplies the object.
    static const pf::CommandMap<CMainFrame> map{
        pf::Command(ID_TOOLS_TOOLBARS, &CMainFrame::OnToolbars),
        pf::Command(ID_WINDOW_NIGHT_COLORS, &CMainFrame::OnToggleNightColors),
        pf::UpdateUI(ID_WINDOW_NIGHT_COLORS, &CMainFrame::OnUpdateNightColors),
        pf::Command(ID_WINDOW_TOGGLE_CONSOLE, &CMainFrame::OnToggleConsole),
        pf::UpdateUI(ID_WINDOW_TOGGLE_CONSOLE, &CMainFrame::OnUpdateToggleConsole),
        pf::CommandRange(ID_OTHER_TOOL_FIRST, ID_OTHER_TOOL_LAST, &CMainFrame::OnOtherTool),
        pf::UpdateUIRange(ID_OTHER_TOOL_FIRST, ID_OTHER_TOOL_LAST, &CMainFrame::OnUpdateOtherTool),
        pf::Command(ID_EDIT_BOAT_PROPERTIES, &CMainFrame::OnBoatProperties),
        pf::Command(ID_TOOLS_CENTER_ON_BOAT, &CMainFrame::OnCenterOnBoat),
        pf::Command(ID_EDIT_NEW_LOG_ENTRY, &CMainFrame::OnNewLogEntry),
        pf::Command(ID_EDIT_VIEW_SHIPS_LOG, &CMainFrame::OnViewShipsLog),
        pf::Command(ID_TOOLS_OPTIONS, &CMainFrame::OnOptions),
        pf::UpdateUI(ID_TOOLS_OPTIONS, &CMainFrame::OnUpdateOptions),
        pf::Command(ID_HELP_TOPICS, &CMainFrame::OnHelpTopics),
        pf::Command(pf::kCmdDefaultHelp, &CMainFrame::OnHelpTopics),
        pf::Command(pf::kCmdHelpUsing, &CMainFrame::OnHelpUsing),
    };
    // The first to handle the command ends the search: this map, then the object commands, then
    // the base class.
    return map.Route(*this, id, call) || OnObjectCommand(id, call) || pf::MdiFrame::OnCmdMsg(id, call);
}

void CMainFrame::OnBoatProperties()
{
    if (CNavObject* boat = BoatObject(); boat && m_pPropSheetFrame)
        m_pPropSheetFrame->ShowProperties(boat, nullptr, true);
}

void CMainFrame::OnCenterOnBoat()
{
    if (!g_pSettings || !g_pChartManager)
        return;
    // The Open Chart dialog lists every chart at the boat; the user's choice of list comes
    // back afterwards, also after a cancel or a failure.
    const std::string old = g_pSettings->Value(AppSetting::OpenChartListAllCharts);
    // Only the first character is kept, so a stored "True" would come back as "T"; an empty value
    // stays empty. The object must exist before the setting is changed, and it lives until the
    // dialog has returned.
    SettingRestore restore(AppSetting::OpenChartListAllCharts, old.substr(0, 1));
    g_pSettings->SetValue(AppSetting::OpenChartListAllCharts, "F");
    INavVesselLink* boat = g_pBoat.load();
    // Without a boat the dialog gets a default-constructed position.
    g_pChartManager->OpenChartDialog(boat ? boat->VesselPosition() : LatLon{});
}

void CMainFrame::OnNewLogEntry()
{
    AppendCaptainsLogEntry();
}

void CMainFrame::OnViewShipsLog()
{
    OpenBoatLogInNotepad();
}

void CMainFrame::OnOptions()
{
    if (const ShellLinks& links = GetShellLinks(); links.runOptionsSheet)
        links.runOptionsSheet(*this);
}

void CMainFrame::OnUpdateOptions(pf::CommandUI& ui)
{
    // The same test OnOptions makes, so the item is disabled when choosing it would do nothing.
    ui.Enable(bool(GetShellLinks().runOptionsSheet));
}

void CMainFrame::OnHelpTopics()
{
    pf::Help::ShowContents();
}

void CMainFrame::OnHelpUsing()
{
    pf::Help::ShowContext(pf::kHelpContextCommandBase + pf::kCmdHelpUsing);
}

void CMainFrame::OnInitMenuPopup(QMenu* popup)
{
    FillOtherTools(popup);
    InitConsoleMenu(popup);
}
