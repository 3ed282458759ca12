// The Options sheet as a whole: its pages and their order, which pages are written (only
// those with a window), OK with nothing changed, the Units and Misc. pages, Help.
#include "sheets/options/IconComboBox.h"
#include "sheets/options/OptionsColors.h"
#include "sheets/options/OptionsConfirmation.h"
#include "sheets/options/OptionsDevices.h"
#include "sheets/options/OptionsInfoPanel.h"
#include "sheets/options/OptionsPrecedence.h"
#include "sheets/options/OptionsUnits.h"
#include "console/TextDockPane.h"
#include "model/core/UnitSettings.h"
#include "platform/widgets/Help.h"
#include "tests/sheets/options/OptionsTestSupport.h"

#include <QPushButton>
#include <QTabBar>

using namespace helmora::test;

// Opens the options sheet through the frame's own command and checks what its pages show, then
// what has reached the settings, the units, the boat and the console. A test stores its starting
// values first, because the pages read them when they open. Its steps then run inside RunSheet on
// the open sheet, and checks of stored values follow after RunSheet has returned. A page has to be
// made active before its controls are clicked, since that is what gives it a window. Without a
// second argument RunSheet ends with OK; a 2 ends it with Cancel.
class OptionsSheet : public OptionsFixture {};

TEST_F(OptionsSheet, OpensAsHelmoraOptionsWithItsSixPagesInTabOrderOnPortsConfigure)
{
    RunSheet([&](CPSOptions& sheet) {
        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Helmora Options"));
        EXPECT_EQ(sheet.objectName(), QStringLiteral("CPSOptions"));
        ASSERT_EQ(sheet.GetPageCount(), 6);
        const char* captions[] = {"Ports: Configure", "Ports: Prioritize", "Console", "Units", "Misc.", "Colors"};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(sheet.GetPage(i)->Caption(), captions[i]);
        EXPECT_EQ(sheet.GetActivePage(), sheet.devicesPage.get());
        EXPECT_TRUE(sheet.devicesPage->HasWindow());
        // The three pointers have different page classes. Without the casts to the common base no
        // single list type could be deduced for the loop.
        for (pf::PropertyPage* page : {static_cast<pf::PropertyPage*>(sheet.consolePage.get()),
                                       static_cast<pf::PropertyPage*>(sheet.unitsPage.get()),
                                       static_cast<pf::PropertyPage*>(sheet.miscPage.get())})
            EXPECT_FALSE(page->HasWindow()) << page->Caption();
    }, 2);
    EXPECT_FALSE(frame->m_optionsOnConsolePage);
}

TEST_F(OptionsSheet, OpenedOnConsoleLeavesPortsConfigureUnwrittenWithTheirExactText)
{
    // None of these values has the form that writing the page would leave: five characters instead
    // of 32, an empty text, and a letter that is neither T nor F. If the page were written after
    // all, the comparison at the end would show it.
    g_pSettings->SetValue(AppSetting::InputCommPorts, "FTFTT");
    g_pSettings->SetValue(AppSetting::RepeaterCommPorts, "");
    g_pSettings->SetValue(AppSetting::LogAllNMEAInput, "x");
    // The flag counts for one opening. It picks the console as the first page and is false again
    // once the sheet has closed.
    frame->m_optionsOnConsolePage = true;
    RunSheet([&](CPSOptions& sheet) {
        EXPECT_EQ(sheet.GetActivePage(), sheet.consolePage.get());
        EXPECT_FALSE(sheet.devicesPage->HasWindow());
    });
    EXPECT_FALSE(frame->m_optionsOnConsolePage);
    const auto ini = IniValues();
    EXPECT_EQ(ini.at("InputCommPorts"), "FTFTT");
    EXPECT_EQ(ini.at("RepeaterCommPorts"), "");
    EXPECT_EQ(ini.at("LogAllNMEAInput"), "x");
}

TEST_F(OptionsSheet, OkWithOnlyUnitsVisitedKeepsThePortsMeaningAndWritesThemWhole)
{
    g_pSettings->SetValue(AppSetting::InputCommPorts, "FT");
    g_pSettings->SetValue(AppSetting::AutopilotCommPorts, "");
    // While the spy is the receiver it records the hints in place of the frame's console. It is a
    // local of this test, so the console is put back as receiver before the spy goes out of scope.
    HintSpy spy;
    SetConsoleHintReceiver(&spy);
    RunSheet([&](CPSOptions& sheet) { sheet.SetActivePage(sheet.unitsPage.get()); });
    SetConsoleHintReceiver(frame->Console());
    const auto ini = IniValues();
    // A port list is written with one letter for each of 32 ports, and ports the stored text
    // didn't reach count as F. "FT" thus gains 30 letters, and the empty text becomes 32 of them.
    EXPECT_EQ(ini.at("InputCommPorts"), "FT" + std::string(30, 'F'));
    EXPECT_EQ(ini.at("AutopilotCommPorts"), std::string(32, 'F'));
    EXPECT_EQ(ini.at("StandardUnits"), "NNN");
    // OK with nothing changed still announces the change once, from no sender.
    int refreshes = 0;
    // Other hints may arrive as well. Just the refresh with neither sender nor object is counted,
    // and two of them would fail the test as surely as none.
    for (const auto& h : spy.hints)
        if (h.code == HINT_REFRESH_ALL && h.sender == nullptr && h.object == nullptr)
            ++refreshes;
    EXPECT_EQ(refreshes, 1);
}

TEST_F(OptionsSheet, MetricSpeedAppliedShowsKphOnTheSogPaneAndInTheSetting)
{
    SetItem(NavItem::Sog, 10.0, NAV_DATA_DEVICE);  // km/h
    RunSheet([&](CPSOptions& sheet) {
        sheet.SetActivePage(sheet.unitsPage.get());
        CPPOptionsUnits& page = *sheet.unitsPage;
        EXPECT_TRUE(page.IsChecked(CPPOptionsUnits::kSpeed[1]));  // NNN: knots
        EXPECT_FALSE(page.IsModified());
        // The modified state follows a comparison with the stored unit, not the mere fact of a
        // click: metric differs from the stored N, knots matches it again, and the third click
        // leaves a real change for Apply to write.
        Click(page, CPPOptionsUnits::kSpeed[0]);
        EXPECT_TRUE(page.IsModified());
        Click(page, CPPOptionsUnits::kSpeed[1]);
        EXPECT_FALSE(page.IsModified());  // back to what is stored
        Click(page, CPPOptionsUnits::kSpeed[0]);
        ASSERT_TRUE(sheet.Button(pf::PropertySheet::kIdApply));
        sheet.Button(pf::PropertySheet::kIdApply)->click();
        // Apply has stored the metric choice, so the same selection now equals what is stored and
        // the page counts as unmodified.
        EXPECT_FALSE(page.IsModified());
        // Apply turned Cancel into a closing-only state.
        EXPECT_FALSE(sheet.Button(2)->isEnabled());
        // RunSheet still ends the sheet with button 1, which carries this new text after Apply.
        EXPECT_EQ(sheet.Button(1)->text(), QStringLiteral("Close"));
    });
    // The first letter of the setting is the speed unit, so "NNN" now begins with M. The other two
    // letters are left out of the check.
    EXPECT_EQ(g_pSettings->Value(AppSetting::StandardUnits).substr(0, 1), "M");
    EXPECT_EQ(g_pUnits->m_speedUnit.load(), UNIT_METRIC);
    EXPECT_NE(Console().TextPane(kPaneSog)->m_valueItem.Text().find("kph"), std::string::npos)
        << Console().TextPane(kPaneSog)->m_valueItem.Text();
}

TEST_F(OptionsSheet, CancelWritesNothing)
{
    RunSheet([&](CPSOptions& sheet) {
        sheet.SetActivePage(sheet.unitsPage.get());
        // Both pages are visited and changed, so both have windows and would be written by OK.
        // That leaves Cancel as the reason the settings stay as they were.
        Click(*sheet.unitsPage, CPPOptionsUnits::kDepth[2]);
        sheet.SetActivePage(sheet.miscPage.get());
        Click(*sheet.miscPage, CPPOptionsConfirmation::kIdDeletion);
    }, 2);
    EXPECT_EQ(g_pSettings->Value(AppSetting::StandardUnits), "NNN");
    EXPECT_EQ(g_pSettings->Value(AppSetting::DeletionConfirmation), "T");
}

TEST_F(OptionsSheet, MiscBoxesAndIconsReadAndWriteTheirSettings)
{
    struct Case {
        const char* name;
        const char* markIndex;
        int selected;
    };
    // The list has 18 icons, indexes 0 to 17. A stored 25 is therefore pulled down to 17 and -3 up
    // to 0, while a text without a number selects 0.
    const Case cases[] = {{"beyond the last", "25", 17}, {"below the first", "-3", 0}, {"in range", "5", 5},
                          {"no number", "x", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_pSettings->SetValue(AppSetting::DefaultMarkIconIndex, c.markIndex);
        g_pSettings->SetValue(AppSetting::DefaultEventMarkIconIndex, "0");
        g_pSettings->SetValue(AppSetting::PlaceHelmoraOnTopWhenAlarmTriggered, "F");
        g_pSettings->SetValue(AppSetting::StartDRIfNoGPS, "x");  // not "F": checked
        RunSheet([&](CPSOptions& sheet) {
            sheet.SetActivePage(sheet.miscPage.get());
            CPPOptionsConfirmation& page = *sheet.miscPage;
            ASSERT_NE(page.MarkIcons(), nullptr);
            EXPECT_EQ(page.MarkIcons()->count(), 18);
            EXPECT_EQ(page.MarkIcons()->ItemData(17), 272u);
            EXPECT_EQ(page.MarkIcons()->currentIndex(), c.selected);
            EXPECT_TRUE(page.IsChecked(CPPOptionsConfirmation::kIdStartDr));
            EXPECT_FALSE(page.IsChecked(CPPOptionsConfirmation::kIdOnTop));
            EXPECT_FALSE(page.IsModified());
            // Two clicks bring the box back to its stored state, so the page must be unmodified
            // again before the icon change below is tested by itself.
            Click(page, CPPOptionsConfirmation::kIdOnTop);
            EXPECT_TRUE(page.IsModified());
            Click(page, CPPOptionsConfirmation::kIdOnTop);
            EXPECT_FALSE(page.IsModified());
            page.EventMarkIcons()->setCurrentIndex(3);
            EXPECT_TRUE(page.IsModified());
        });
        // OK writes the selection, not the text that was read: a stored "25" comes back as "17"
        // and "x" as "0".
        EXPECT_EQ(g_pSettings->Value(AppSetting::DefaultMarkIconIndex), std::to_string(c.selected));
        EXPECT_EQ(g_pSettings->Value(AppSetting::DefaultEventMarkIconIndex), "3");
        // The box was shown checked for the stored "x", so writing it turns the setting into a
        // plain T.
        EXPECT_EQ(g_pSettings->Value(AppSetting::StartDRIfNoGPS), "T");
        EXPECT_EQ(g_pSettings->Value(AppSetting::PlaceHelmoraOnTopWhenAlarmTriggered), "F");
    }
}

TEST_F(OptionsSheet, TheAutopilotTurnBoxAsksFirstAndNoLeavesItUnchecked)
{
    // The answers are used in order: the first click on the box gets No, the second gets Yes.
    boxes.Script({IDNO, IDYES});
    RunSheet([&](CPSOptions& sheet) {
        sheet.SetActivePage(sheet.miscPage.get());
        CPPOptionsConfirmation& page = *sheet.miscPage;
        Click(page, CPPOptionsConfirmation::kIdAutopilotTurn);
        EXPECT_FALSE(page.IsChecked(CPPOptionsConfirmation::kIdAutopilotTurn));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().caption, "Are You Really Sure You Want To Do This?");
        // The low four bits of a message box type hold its button set. The mask drops the icon and
        // default button flags, which are not under test.
        EXPECT_EQ(boxes.Last().type & 0xF, unsigned(MB_YESNO));
        EXPECT_NE(boxes.Last().text.find("WITHOUT ANY PROMPTING OR DIRECTION FROM YOU."), std::string::npos);
        Click(page, CPPOptionsConfirmation::kIdAutopilotTurn);
        EXPECT_TRUE(page.IsChecked(CPPOptionsConfirmation::kIdAutopilotTurn));
        EXPECT_TRUE(page.IsModified());
    });
    // One question for each click; the refused one is asked again the next time.
    EXPECT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(g_pSettings->Value(AppSetting::AutopilotTurnWithoutPrompting), "T");
}

TEST_F(OptionsSheet, ArrivalDistanceWithTheAlarmOffTellsSoThenOpensTheDialog)
{
    boat->m_alarmOn[ALARM_ARRIVAL] = false;
    RunSheet([&](CPSOptions& sheet) {
        sheet.SetActivePage(sheet.miscPage.get());
        // This driver is for the dialog that opens on top of the sheet, while RunSheet's own
        // driver is still at work. It has to be ready before the click, because the dialog runs
        // inside that click.
        ModalDriver inner;
        inner.Expect("185").Press(2);
        Click(*sheet.miscPage, CPPOptionsConfirmation::kIdArrivalDistance);
        EXPECT_TRUE(inner.Verify());
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().caption, "Waypoint Arrival Alarm Not Set");
        EXPECT_NE(boxes.Last().text.find("check the \"Waypoint Arrival\" box."), std::string::npos) << boxes.Last().text;
        // With the alarm on, the dialog alone.
        boat->m_alarmOn[ALARM_ARRIVAL] = true;
        ModalDriver again;
        again.Expect("185").Press(2);
        Click(*sheet.miscPage, CPPOptionsConfirmation::kIdArrivalDistance);
        EXPECT_TRUE(again.Verify());
        // The count is still 1 from the first click, so the second one brought no message box.
        EXPECT_EQ(boxes.Count(), 1u);
    }, 2);
}

TEST_F(OptionsSheet, HelpOnAnyPageOpensTheSheetsContext)
{
    RunSheet([&](CPSOptions& sheet) {
        // Page 0 has had its window since the sheet opened, page 3 gets one here. Both must lead
        // to the same help anchor.
        for (int page : {0, 3}) {
            SCOPED_TRACE(page);
            sheet.SetActivePage(page);
            sheet.Button(pf::PropertySheet::kIdHelp)->click();
            EXPECT_NE(pf::Help::CurrentAddress().find(pf::HelpAnchor(0x10067)), std::string::npos)
                << pf::Help::CurrentAddress();
        }
    }, 2);
    // Help is closed here explicitly, so that it doesn't stay open into the next test.
    pf::Help::Close();
}
