/*
 * Controls the console's visibility, border, fonts and panes. Fonts and the default configuration
 * act on the console at once, while the border, the show box and the pane checks only mark the
 * page as changed here. OnInitDialog and OnDefaultConfiguration both fill the pane list through
 * FillPaneList, which depends on showConsole being set first. The console is looked up again for
 * each use, since the default configuration replaces it.
 */
#include "sheets/options/OptionsInfoPanel.h"

#include "app/MainFrame.h"
#include "console/ConsoleManager.h"
#include "console/ConsolePane.h"
#include "model/core/ErrorReport.h"
#include "model/core/UpdateHints.h"
#include "platform/widgets/CommonDialogs.h"
#include "platform/widgets/DockState.h"
#include "sheets/options/OptionsSheet.h"

#include <cstdlib>
#include <new>

namespace {

// The position is the border style: OnInitDialog indexes by style and CheckedBorderStyle returns
// the index, so the order must match the style values.
constexpr int kBorderRadios[] = {CPPOptionsInfoPanel::kIdRaised, CPPOptionsInfoPanel::kIdSunken,
                                 CPPOptionsInfoPanel::kIdFlat, CPPOptionsInfoPanel::kIdNoBorder};

CConsoleManager* CurrentConsole()
{
    // Null when the options sheet is not there; callers test for it, and a kept pointer could
    // outlive a replaced console.
    return g_pOptionsSheet ? g_pOptionsSheet->Console() : nullptr;
}

} // namespace

CPPOptionsInfoPanel::CPPOptionsInfoPanel() : pf::PropertyPage(kResourceId, CCheckedListBox::ForList(kIdList)) {}

CPPOptionsInfoPanel::~CPPOptionsInfoPanel() = default;

bool CPPOptionsInfoPanel::OnInitDialog()
{
    CCheckedListBox* list = List();
    if (!list)
        return false;
    list->m_consolePage = this;
    CConsoleManager* console = CurrentConsole();
    // With no console the page shows the box checked and the sunken border.
    showConsole = console ? console->ConsoleShown() : true;
    CheckItem(kIdShowConsole, showConsole);
    FillPaneList();
    const int style = console ? console->BorderStyle() : BORDER_SUNKEN;
    // A style outside 0 to 3 leaves the radios as they are and keeps the array from being read out
    // of range.
    if (style >= 0 && style < 4)
        CheckItem(kBorderRadios[style], true);
    return true;
}

void CPPOptionsInfoPanel::FillPaneList()
{
    CCheckedListBox* list = List();
    if (!list)
        return;
    list->ResetContent();
    CConsoleManager* console = CurrentConsole();
    if (!console)
        return;
    const std::vector<CConsolePane*> panes = console->AllPanes();
    for (std::size_t i = 0; i < panes.size(); ++i) {
        CConsolePane* pane = panes[i];
        if (!pane)
            continue;
        // The panes' real state is read only while the console is shown. Otherwise m_visible keeps
        // what it held, since panes hidden along with the console would all lose their checks.
        if (showConsole)
            pane->m_visible = !pane->isHidden();
        std::string title = pane->Title();
        // The last two panes get fixed names in the list; the others use their own titles.
        if (i == std::size_t(kConsolePaneCount - 2))
            title = "Clock";
        else if (i == std::size_t(kConsolePaneCount - 1))
            title = "Count Down Timer";
        list->AddItem(title, pane->m_visible);
    }
}

int CPPOptionsInfoPanel::CheckedBorderStyle() const
{
    for (int style = 0; style < 4; ++style)
        if (IsChecked(kBorderRadios[style]))
            return style;
    // No style is -1, so with no radio checked the result differs from all four.
    return -1;
}

void CPPOptionsInfoPanel::OnCheckChanged()
{
    // A change in the pane list always marks the page, with no comparison, so checking a pane and
    // unchecking it again still counts.
    OptionsPageChanged(*this, true);
}

void CPPOptionsInfoPanel::OnCommand(int id)
{
    switch (id) {
    case kIdRaised:
    case kIdSunken:
    case kIdFlat:
    case kIdNoBorder: {
        CConsoleManager* console = CurrentConsole();
        const int style = CheckedBorderStyle();
        OptionsPageChanged(*this, !console || style != console->BorderStyle());
        break;
    }
    case kIdShowConsole:
        showConsole = IsChecked(kIdShowConsole);
        OptionsPageChanged(*this, true);
        break;
    case kIdTitleFont:
    case kIdLabelFont:
    case kIdValueFont:
        EditFont(id);
        break;
    case kIdDefaultConfiguration:
        OnDefaultConfiguration();
        break;
    default:
        break;
    }
}

void CPPOptionsInfoPanel::EditFont(int id)
{
    ConsoleFontChoice& choice = id == kIdTitleFont ? titleFont : id == kIdLabelFont ? labelFont : valueFont;
    // The dialog works on copies, so cancelling leaves the stored choice and the console
    // unchanged.
    pf::LogFont font = choice.font;
    pf::COLORREF color = choice.color;
    if (!pf::ChooseFont(Window(), font, color))
        return;
    // In a Windows-style font a negative height is a character height. Only its size is kept: -12
    // becomes 12.
    font.height = std::abs(font.height);
    // Stored even without a console, so the next dialog starts from this choice.
    choice.font = font;
    choice.color = color;
    CConsoleManager* console = CurrentConsole();
    if (!console)
        return;
    if (id == kIdTitleFont)
        console->SetAllTitleFonts(font, color);
    else if (id == kIdLabelFont)
        console->SetAllLabelFonts(font, color);
    else
        console->SetAllValueFonts(font, color);
}

void CPPOptionsInfoPanel::OnDefaultConfiguration()
{
    CMainFrame* frame = g_pOptionsSheet ? g_pOptionsSheet->Frame() : nullptr;
    if (!frame)
        return;
    std::unique_ptr<IConsoleManager> fresh;
    const ShellLinks& links = GetShellLinks();
    // The new console is made before the old one is touched, so a failure here reports the error
    // and leaves the present console in use.
    try {
        fresh = links.makeConsoleManager ? links.makeConsoleManager() : nullptr;
    } catch (const std::bad_alloc&) {
        fresh.reset();
    }
    if (!fresh) {
        ReportError(SYSERR_OUT_OF_MEMORY, ERROR_KIND_FATAL, "");
        return;
    }
    // The old console (its panes and toolbars) goes before the new one makes its own.
    frame->ReplaceConsole(std::move(fresh));
    // Set before FillPaneList runs, so that the list reads the new panes' real visibility and not
    // their initial flags.
    showConsole = true;
    CheckItem(kIdShowConsole, true);
    IConsoleManager* console = frame->Console();
    // The order counts: panes must exist before they are laid out, and the dock state is saved
    // only after the default layout, since that state becomes the default record.
    console->CreatePanes(*frame);
    console->SetDefaultLayout(*frame);
    console->SetDefaultLayoutRecord(pf::SaveDockState(*frame));
    // The list still described the old console's panes, so it is rebuilt once the new ones are in
    // place.
    FillPaneList();
    console->SetUpdatesEnabled(true);
    console->OnUpdate(HINT_REFRESH_ALL, nullptr);
    if (g_pOptionsSheet)
        g_pOptionsSheet->CancelToClose();
}
