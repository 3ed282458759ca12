/*
 * Runs the modal options dialog and carries what its pages hold into the settings table and the
 * running program. RunOptionsSheet builds the sheet and its pages, publishes the sheet in
 * g_pOptionsSheet and runs it. OK and Apply both go through ApplySettings, which calls one writer
 * for each page that has a window, then broadcasts a refresh and saves the table. The writers
 * count on that window test and do not repeat it. DeviceRowText and ParseDeviceRow are the two
 * directions of the text row in which the precedence page holds a device.
 */
#include "sheets/options/OptionsSheet.h"

#include "app/MainFrame.h"
#include "console/ConsoleManager.h"
#include "console/ConsolePane.h"
#include "console/TextDockPane.h"
#include "model/core/AppSettings.h"
#include "model/core/ErrorReport.h"
#include "model/core/MessageBox.h"
#include "model/core/UnitSettings.h"
#include "model/core/UpdateHints.h"
#include "model/nmea/DevicePrecedence.h"
#include "model/nmea/NmeaInput.h"
#include "model/objects/NavObjectManager.h"
#include "model/ports/PortDevices.h"
#include "model/ports/PortTable.h"
#include "model/vessel/NavVesselBase.h"
#include "model/vessel/NavVesselLink.h"
#include "platform/core/Text.h"
#include "platform/widgets/Cursors.h"
#include "platform/widgets/CommandIds.h"
#include "platform/widgets/Help.h"
#include "sheets/options/IconComboBox.h"
#include "sheets/options/OptionsColors.h"
#include "sheets/options/OptionsConfirmation.h"
#include "sheets/options/OptionsDevices.h"
#include "sheets/options/OptionsInfoPanel.h"
#include "sheets/options/OptionsPrecedence.h"
#include "sheets/options/OptionsUnits.h"

#include <QDockWidget>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

#include <cctype>
#include <ctime>
#include <new>
#include <vector>

CPSOptions* g_pOptionsSheet = nullptr;

ConsoleFontChoice DefaultConsoleFontChoice()
{
    ConsoleFontChoice choice;
    choice.font.faceName = "Arial";
    // As in a Windows LOGFONT, a negative height asks for the height of the characters rather than
    // of the cell, and a width of zero leaves the width to the font.
    choice.font.height = -15;
    choice.font.width = 0;
    choice.font.weight = 400;
    choice.font.quality = 2;
    choice.font.pitchAndFamily = 0x31;
    choice.color = 0;
    return choice;
}

// These three are filled by a call at program start, so the initialiser of a global in another
// source file must not rely on them.
ConsoleFontChoice titleFont = DefaultConsoleFontChoice();
ConsoleFontChoice labelFont = DefaultConsoleFontChoice();
ConsoleFontChoice valueFont = DefaultConsoleFontChoice();

namespace {


const char* TF(bool on)
{
    return on ? "T" : "F";
}

// "T" for every checked item of the list, 32 characters.
std::string PortSetOf(const CCheckedListBox* list)
{
    // Character 0 stands for COM1: with COM1 and COM3 checked the set begins "TFTF". A null list
    // gives 32 times "F".
    std::string set(kPortCount, 'F');
    for (int i = 0; list && i < kPortCount; ++i)
        if (list->GetCheck(i))
            set[std::size_t(i)] = 'T';
    return set;
}

} // namespace

// --- rows of Ports: Prioritize -----------------------------------------------------------

std::string DeviceRowText(std::string_view talker, int port, int timeoutS)
{
    // A longer talker is cut to two characters: "GPS", 3 and 10 give "GP : COM3 : Time Out 10".
    // ParseDeviceRow looks for "COM" and "Time Out " in this text, so a change of wording must be
    // made there too.
    if (talker.empty())
        return pf::Format("- : COM%d : Time Out %i", port, timeoutS);
    return pf::Format("%s : COM%d : Time Out %i", std::string(talker.substr(0, 2)).c_str(), port, timeoutS);
}

DeviceRow ParseDeviceRow(std::string_view row)
{
    DeviceRow parsed;
    if (row.empty())
        return parsed;
    // A leading "-" leaves the talker empty, which means any talker.
    if (row[0] != '-')
        parsed.talker = std::string(row.substr(0, 2));
    // The defaults of DeviceRow hold for an empty row only. In any other row a port or time-out
    // that can't be found reads as 0.
    parsed.port = 0;
    if (const std::size_t com = row.find("COM"); com != std::string_view::npos) {
        std::size_t at = com + 3;
        if (at < row.size() && std::isdigit(static_cast<unsigned char>(row[at]))) {
            // At most two digits are taken: "COM12" gives 1, then 1 * 10 + 2 = 12, while in "COM3
            // :" the blank ends the number at 3.
            parsed.port = row[at] - '0';
            ++at;
            if (at < row.size() && std::isdigit(static_cast<unsigned char>(row[at])))
                parsed.port = parsed.port * 10 + (row[at] - '0');
        }
    }
    parsed.timeoutS = 0;
    // The blank at the end belongs to the key, so the number starts right after it.
    constexpr std::string_view kTimeOut = "Time Out ";
    if (const std::size_t t = row.find(kTimeOut); t != std::string_view::npos)
        parsed.timeoutS = pf::AtoI(row.substr(t + kTimeOut.size()));
    return parsed;
}

// --- the sheet ---------------------------------------------------------------------------

CNavVesselBase* OptionsBoat()
{
    // The cast gives null both when there is no boat and when the boat is of another class, so
    // callers need a single test.
    return dynamic_cast<CNavVesselBase*>(g_pBoat.load());
}

void OptionsPageChanged(pf::PropertyPage& page, bool modified)
{
    page.SetModified(modified);
    // The pointer is null while no sheet is running; the page is then marked and nothing more.
    if (g_pOptionsSheet)
        g_pOptionsSheet->EnableCancel(true);
}

CPSOptions::CPSOptions(CMainFrame* frame)
    : pf::PropertySheet(Form::Modal, "Helmora Options", nullptr, 0), m_frame(frame)
{
    setObjectName(QStringLiteral("CPSOptions"));
}

// The page members are destroyed before the base class is, so a page left in the sheet would leave
// the base with a dangling pointer. A page that was never built or never added is passed over.
CPSOptions::~CPSOptions()
{
    // The pages go with the sheet; they leave it first.
    for (pf::PropertyPage* page : std::initializer_list<pf::PropertyPage*>{
             devicesPage.get(), precedencePage.get(), consolePage.get(), unitsPage.get(), miscPage.get(),
             colorsPage.get()})
        if (page && page->Sheet() == this)
            RemovePage(page);
}

CConsoleManager* CPSOptions::Console() const
{
    // Looked up at each call. Don't keep the result across Default Configuration, which puts
    // another console in its place.
    return m_frame ? dynamic_cast<CConsoleManager*>(m_frame->Console()) : nullptr;
}

void CPSOptions::OnOK()
{
    // The settings are written before the dialog ends, while the pages still have the windows that
    // ApplySettings tests for.
    ApplySettings();
    EndDialog(pf::kIdOk);
}

bool CPSOptions::OnApply()
{
    ApplySettings();
    bool anyWindow = false;
    for (int i = 0; i < GetPageCount(); ++i)
        anyWindow = anyWindow || GetPage(i)->HasWindow();
    // With no page window nothing has been written from a page, so Cancel keeps its meaning.
    if (anyWindow)
        CancelToClose();
    // Cleared after the writing, so a change that a page reports during it does not leave the page
    // marked.
    for (int i = 0; i < GetPageCount(); ++i)
        GetPage(i)->SetModified(false);
    return true;
}

void CPSOptions::OnHelp(int /*activeIndex*/)
{
    // The same help topic opens whichever tab is active.
    pf::Help::ShowContext(kOptionsHelpContext);
}

void CPSOptions::ApplySettings()
{
    // The wait cursor lasts to the end of the function, the save included.
    pf::WaitCursor wait;
    // The window tests keep a page that was never opened from writing blanks over good settings: a
    // null port list, for one, would read as no port checked.
    if (devicesPage && devicesPage->HasWindow())
        ApplyPorts();
    if (consolePage && consolePage->HasWindow())
        ApplyConsole();
    if (precedencePage && precedencePage->HasWindow())
        ApplyPrecedence();
    if (unitsPage && unitsPage->HasWindow())
        ApplyUnits();
    if (miscPage && miscPage->HasWindow())
        ApplyMisc();
    if (colorsPage && colorsPage->HasWindow())
        ApplyColors();
    // Sent after all the writers, so whoever listens sees the new state as a whole.
    BroadcastUpdateHint(nullptr, HINT_REFRESH_ALL, nullptr);
    if (g_pSettings)
        g_pSettings->Save();
}

void CPSOptions::ApplyPorts()
{
    CPPOptionsDevices& page = *devicesPage;
    if (!g_pSettings)
        return;
    // A path typed but not yet taken is taken now (or refused, keeping the old one).
    page.TakeDeviceText();
    g_pSettings->SetValue(AppSetting::LogAllNMEAInput, TF(page.IsChecked(CPPOptionsDevices::kIdLogInput)));
    g_pSettings->SetValue(AppSetting::LogAllNMEAOutput, TF(page.IsChecked(CPPOptionsDevices::kIdLogOutput)));
    // The three port sets go into the table before NotifyPortSettingsChanged is called and before
    // the autopilot test below, which reads its set back from there.
    g_pSettings->SetValue(AppSetting::InputCommPorts, PortSetOf(page.List(CPPOptionsDevices::kIdInput)));
    g_pSettings->SetValue(AppSetting::RepeaterCommPorts, PortSetOf(page.List(CPPOptionsDevices::kIdRepeater)));
    g_pSettings->SetValue(AppSetting::AutopilotCommPorts, PortSetOf(page.List(CPPOptionsDevices::kIdAutopilot)));

    // The COM map first, so that a port whose device, speed or frame changed is opened
    // anew with them.
    bool mapChanged = false;
    // Ports count from 1 and the page's arrays from 0, so COM1 is at index 0.
    for (int com = 1; com <= kPortCount; ++com) {
        const std::size_t i = std::size_t(com - 1);
        const std::string& path = page.DevicePaths()[i];
        // An empty path keeps the port's present device. Speed and frame have no such exception.
        if (!path.empty() && path != g_portDevices.DevicePath(com)) {
            g_portDevices.SetDevicePath(com, path);
            mapChanged = true;
        }
        if (page.Speeds()[i] != g_portDevices.SpeedText(com)) {
            g_portDevices.SetSpeed(com, page.Speeds()[i]);
            mapChanged = true;
        }
        if (page.Frames()[i] != g_portDevices.FrameText(com)) {
            g_portDevices.SetFrame(com, page.Frames()[i]);
            mapChanged = true;
        }
    }
    // The COM map is saved by its own call, into the same ini file as the settings.
    if (mapChanged)
        g_portDevices.Save(g_pSettings->IniPath());
    // Called even when the map is unchanged, because the port sets written above may differ.
    NotifyPortSettingsChanged();
    page.FillLists();

    if (CNavVesselBase* boat = OptionsBoat()) {
        const bool anyAutopilot = PortSetBits(g_pSettings->Value(AppSetting::AutopilotCommPorts)) != 0;
        // Only a change of state does anything, so a second Apply does not reset the last send
        // time of a running autopilot. The flag changes last in both directions: the gate is open
        // before it goes on and shut before it goes off.
        if (anyAutopilot && !boat->m_autopilot) {
            boat->m_autopilotLastSend = 0;
            boat->m_autopilotGate.Open();
            boat->m_autopilot = true;
        } else if (!anyAutopilot && boat->m_autopilot) {
            boat->m_autopilotGate.Shut();
            boat->m_autopilot = false;
        }
    }
}

void CPSOptions::ApplyConsole()
{
    CPPOptionsInfoPanel& page = *consolePage;
    CConsoleManager* console = Console();
    if (!console)
        return;
    // -1 means no radio is checked, and the console keeps its style.
    if (const int style = page.CheckedBorderStyle(); style >= 0)
        console->SetBorderStyle(style);
    console->SetConsoleShown(page.showConsole);
    const CCheckedListBox* list = page.List();
    // Row i of the page's list stands for panes[i], so both must keep the console's order. A null
    // pane is skipped but still uses up its index.
    const std::vector<CConsolePane*> panes = console->AllPanes();
    // Hidden here, the console is shown again by Toggle Console with the panes listed (their
    // visible flags).
    for (std::size_t i = 0; i < panes.size(); ++i) {
        CConsolePane* pane = panes[i];
        if (!pane)
            continue;
        // A pane beyond the end of the list keeps the flag it had.
        if (list && int(i) < list->count())
            pane->m_visible = list->GetCheck(int(i)) != 0;
        pane->ShowPane(page.showConsole && pane->m_visible);
        pane->repaint();
    }
    if (page.showConsole) {
        console->OnUpdate(HINT_REFRESH_ALL, nullptr);
        // The indicator takes the frame's present fix state, and only when the fix pane is there
        // and visible.
        if (CConsolePane* fix = console->TextPane(kPaneFix); fix && fix->m_visible && m_frame)
            console->SetFixIndicator(m_frame->m_fixState);
    }
}

void CPSOptions::ApplyPrecedence()
{
    const std::vector<std::string> rows = precedencePage->Rows();
    // One time for the whole list, so no device looks newer than another.
    const std::int64_t now = std::int64_t(std::time(nullptr));
    std::vector<CDevicePrecedence> devices;
    // The new list is built in full before the boat is touched. If memory runs out, the boat keeps
    // its old list.
    try {
        devices.reserve(rows.size());
        for (const std::string& row : rows) {
            // As the row reads: the page's rows come from the entries it clamped and from
            // the device dialog, which takes ports 1 to 32 and time-outs 5 to 600 only.
            const DeviceRow parsed = ParseDeviceRow(row);
            devices.emplace_back(parsed.talker, parsed.port, parsed.timeoutS, now);
        }
    } catch (const std::bad_alloc&) {
        FormattedMessageBox("Error", MB_OK | MB_ICONERROR, "%s", "Could not allocate memory.");
        ReportError(SYSERR_NOT_ENOUGH_MEMORY, ERROR_KIND_FATAL, "");
        return;
    }
    if (CNavVesselBase* boat = OptionsBoat()) {
        // Swapped whole under the lock the input layer takes.
        boat->SetDevicePrecedence(std::move(devices));
        // Reset after the swap, so the input layer starts afresh on the new list and not on the
        // old one.
        if (CNmeaInput* input = boat->NmeaInput())
            input->ResetPrecedence();
    }
}

void CPSOptions::ApplyUnits()
{
    if (!g_pSettings)
        return;
    const std::string current = g_pSettings->Value(AppSetting::StandardUnits);
    // The page supplies the leading letters; what follows the third character of the stored code
    // is carried over. With "ABCDE" stored, "DE" is put after the page's letters.
    std::string code = unitsPage->Letters(current);
    if (current.size() > 3)
        code += current.substr(3);
    // The code must be in the table before ReadCode is called.
    g_pSettings->SetValue(AppSetting::StandardUnits, code);
    if (g_pUnits)
        g_pUnits->ReadCode();
}

void CPSOptions::ApplyMisc()
{
    if (!g_pSettings)
        return;
    CPPOptionsConfirmation& page = *miscPage;
    using P = CPPOptionsConfirmation;
    g_pSettings->SetValue(AppSetting::DeletionConfirmation, TF(page.IsChecked(P::kIdDeletion)));
    g_pSettings->SetValue(AppSetting::PromptForNameOfNewObject, TF(page.IsChecked(P::kIdPromptName)));
    g_pSettings->SetValue(AppSetting::StartDRIfNoGPS, TF(page.IsChecked(P::kIdStartDr)));
    g_pSettings->SetValue(AppSetting::AutoSelectNextChart, TF(page.IsChecked(P::kIdAutoChart)));
    g_pSettings->SetValue(AppSetting::AutopilotTurnWithoutPrompting, TF(page.IsChecked(P::kIdAutopilotTurn)));
    g_pSettings->SetValue(AppSetting::PlaceHelmoraOnTopWhenAlarmTriggered, TF(page.IsChecked(P::kIdOnTop)));
    // The icon is stored as its decimal index in the list, so reordering the icons would change
    // what a saved setting means. Without the control the old value stays.
    if (CIconComboBox* icons = page.MarkIcons())
        g_pSettings->SetValue(AppSetting::DefaultMarkIconIndex, pf::Format("%d", icons->currentIndex()));
    if (CIconComboBox* icons = page.EventMarkIcons())
        g_pSettings->SetValue(AppSetting::DefaultEventMarkIconIndex, pf::Format("%d", icons->currentIndex()));
}

void CPSOptions::ApplyColors()
{
    if (!g_pNavObjects)
        return;
    const CPPOptionsColors& page = *colorsPage;
    // The colours come from the page's members and go to the object manager; this function puts
    // nothing into the settings table.
    g_pNavObjects->SetActiveRouteColor(page.m_activeRouteColor);
    g_pNavObjects->SetRouteColor(page.m_inactiveRouteColor);
    g_pNavObjects->SetTrackColor(page.m_trackColor);
    g_pNavObjects->SetBoundaryColor(page.m_boundaryColor);
    g_pNavObjects->SetRangeBearingColor(page.m_rangeBearingColor);
}

// --- running it --------------------------------------------------------------------------

void RunOptionsSheet(CMainFrame& frame)
{
    std::unique_ptr<CPSOptions> sheet;
    // The sheet and all six pages are made before the sheet is published. If one fails, the
    // unique_ptr frees what was built and no dialog opens.
    try {
        sheet = std::make_unique<CPSOptions>(&frame);
        sheet->devicesPage = std::make_unique<CPPOptionsDevices>();
        sheet->consolePage = std::make_unique<CPPOptionsInfoPanel>();
        sheet->unitsPage = std::make_unique<CPPOptionsUnits>();
        sheet->precedencePage = std::make_unique<CPPOptionsPrecedence>();
        sheet->miscPage = std::make_unique<CPPOptionsConfirmation>();
        sheet->colorsPage = std::make_unique<CPPOptionsColors>();
    } catch (const std::bad_alloc&) {
        ReportError(SYSERR_NOT_ENOUGH_MEMORY, ERROR_KIND_FATAL, "");
        return;
    }
    // Set before the pages are added and run, because OptionsPageChanged reaches the Cancel button
    // through it.
    g_pOptionsSheet = sheet.get();
    // The order of these calls is the order of the tabs; it is not the order in which the pages
    // were made.
    sheet->AddPage(sheet->devicesPage.get());
    sheet->AddPage(sheet->precedencePage.get());
    sheet->AddPage(sheet->consolePage.get());
    sheet->AddPage(sheet->unitsPage.get());
    sheet->AddPage(sheet->miscPage.get());
    sheet->AddPage(sheet->colorsPage.get());
    // The page must already be in the sheet before it can be made the active one.
    if (frame.m_optionsOnConsolePage)
        sheet->SetActivePage(sheet->consolePage.get());
    sheet->DoModal();
    sheet.reset();
    g_pOptionsSheet = nullptr;
    frame.m_optionsOnConsolePage = false;
}

void InstallOptionsSheetLink()
{
    // The current links are fetched, one is set and the whole set is put back, so links installed
    // earlier are kept.
    ShellLinks links = GetShellLinks();
    links.runOptionsSheet = [](CMainFrame& frame) { RunOptionsSheet(frame); };
    SetShellLinks(std::move(links));
}
