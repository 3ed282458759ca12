// The autopilot dialog (the talker checked before anything is stored, the interval bounded,
// the sentence mask both ways) and the Colors page.
#include "model/nmea/NmeaTables.h"
#include "model/objects/NavObjectManager.h"
#include "platform/widgets/CommonDialogs.h"
#include "sheets/options/AutopilotSettingsDlg.h"
#include "sheets/controls/CheckedListBox.h"
#include "tests/sheets/options/OptionsTestSupport.h"

#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace helmora::test;

namespace {

// Goes through the list's own mouse handling instead of setting the check, so whatever the dialog
// does on a user's click happens here too. The ASSERT leaves only this helper: the calling test is
// marked failed but runs on.
void ToggleItem(CCheckedListBox& list, int index)
{
    // An item outside the view has no square on the viewport to press, so it is scrolled in first.
    list.scrollToItem(list.item(index));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(list.window()));
    // BoxRect gives a usable square only after the item has been painted, so the paint is forced
    // here and not left to a later event.
    list.viewport()->repaint();
    QApplication::processEvents();
    const pf::Rect box = list.BoxRect(index);
    ASSERT_FALSE(box.IsRectEmpty()) << index;
    const QPoint at((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, at);
}

} // namespace

class AutopilotDialog : public OptionsFixture {
protected:
    // Runs the dialog: `steps` on it, then OK; returns whether it closed.
    bool Run(const std::function<void(CAutopilotSettingsDlg&)>& steps)
    {
        // A fresh dialog for each run, built from the boat, so nothing typed in one run reaches
        // the next except through the settings and the boat.
        CAutopilotSettingsDlg dialog(boat);
        bool closed = false;
        ModalDriver driver;
        // The script has to be queued before DoModal, which does not return until the dialog
        // closes; the steps run inside that call.
        driver.Expect("252").Do([&](QWidget*) {
            steps(dialog);
            dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
            // An OK that is refused leaves the dialog on screen, so its visibility right after the
            // click tells acceptance from refusal. Cancel then ends the modal loop, which would
            // otherwise keep DoModal from returning.
            closed = !dialog.isVisible();
            if (!closed)
                dialog.findChild<QPushButton*>(QStringLiteral("2"))->click();
        });
        dialog.DoModal();
        EXPECT_TRUE(driver.Verify());
        return closed;
    }
    // Takes a combo box or a line edit under the same numeric object name, the combo first. An id
    // that matches neither is passed over without a failure.
    static void Type(CAutopilotSettingsDlg& d, int id, const char* text)
    {
        if (auto* combo = d.findChild<QComboBox*>(QString::number(id))) {
            // The selection is dropped first, so the text counts as typed and the old list entry
            // is no longer the current one.
            combo->setCurrentIndex(-1);
            combo->setEditText(QString::fromLatin1(text));
        } else if (auto* edit = d.findChild<QLineEdit*>(QString::number(id))) {
            edit->setText(QString::fromLatin1(text));
        }
    }
};

TEST_F(AutopilotDialog, ShowsTheBoatAndTheSettings)
{
    // Milliseconds on the boat, whole seconds in the dialog: 7000 is shown as 7.
    boat->m_autopilotInterval = 7000;
    boat->m_autopilotWrongBearing = true;
    g_pSettings->SetValue(AppSetting::AutopilotBearingType, "T");
    // Bit n stands for item n of the list: 0x8000003 is 0x8000000 (bit 27) plus 2 (bit 1) plus 1
    // (bit 0), the three checks expected below.
    g_pSettings->SetValue(AppSetting::AutopilotStringsToSend, "0x8000003");
    g_pSettings->SetValue(AppSetting::AutopilotTalkerID, "GP");
    Run([](CAutopilotSettingsDlg& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Configure Autopilot Settings"));
        EXPECT_EQ(d.GetItemText(CAutopilotSettingsDlg::kIdInterval), "7");
        EXPECT_TRUE(d.IsChecked(CAutopilotSettingsDlg::kIdTrue));
        EXPECT_FALSE(d.IsChecked(CAutopilotSettingsDlg::kIdMagnetic));
        EXPECT_TRUE(d.IsChecked(CAutopilotSettingsDlg::kIdWrongBearing));
        CCheckedListBox* list = d.Sentences();
        ASSERT_NE(list, nullptr);
        // Must hold before the texts are indexed up to 27. A failure leaves just the lambda, and
        // Run still closes the dialog.
        ASSERT_EQ(list->count(), kAutopilotSentenceCount);
        EXPECT_EQ(list->Texts()[0], "AAM - Waypoint Arrival Alarm");
        EXPECT_EQ(list->Texts()[27], "ZDA - Time and Date");
        for (int bit = 0; bit < kAutopilotSentenceCount; ++bit)
            EXPECT_EQ(list->GetCheck(bit), bit == 0 || bit == 1 || bit == 27 ? 1 : 0) << bit;
        auto* talker = d.findChild<QComboBox*>(QStringLiteral("1557"));
        EXPECT_EQ(talker->count(), kOutputTalkerCount);
        EXPECT_TRUE(talker->currentText().startsWith(QStringLiteral("GP - ")));
    });
    // OK without an edit must give back what was read: only the two letters are stored, not the
    // "GP - " text of the list, and the mask keeps its spelling. The boat's mask was not set by
    // this test, so its value comes from the dialog's side.
    EXPECT_EQ(g_pSettings->Value(AppSetting::AutopilotTalkerID), "GP");
    EXPECT_EQ(g_pSettings->Value(AppSetting::AutopilotStringsToSend), "0x8000003");
    EXPECT_EQ(boat->m_autopilotSentences.load(), 0x8000003u);
}

TEST_F(AutopilotDialog, TheTalkerMustBeTwoLettersOrDigitsBeforeAnythingIsStored)
{
    struct Case {
        const char* typed;
        const char* stored;  // null: refused
    };
    // An empty box falls back to EC and small letters are raised, so "ab" gives "AB". The refused
    // ones cover a wrong length and two characters of which one is punctuation or a control
    // character. The last is typed as Latin-1, so its two bytes arrive as two characters outside
    // the plain letters and digits.
    const Case cases[] = {{"", "EC"}, {"ab", "AB"}, {"7x", "7X"}, {"x,", nullptr}, {"X", nullptr},
                          {"G\r", nullptr}, {"G*", nullptr}, {"ABC", nullptr}, {"\xc3\xa9", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        boxes.Clear();
        // II is the result of none of the cases, so a value left from the case before cannot pass
        // for a new one.
        g_pSettings->SetValue(AppSetting::AutopilotTalkerID, "II");
        g_pSettings->SetValue(AppSetting::AutopilotStringsToSend, "0x0");
        boat->m_autopilotSentences = 0;
        const bool closed = Run([&](CAutopilotSettingsDlg& d) {
            Type(d, CAutopilotSettingsDlg::kIdTalker, c.typed);
            // A sentence is changed along with the talker in the refused cases too; otherwise an
            // unchanged mask would not show that the check comes before the storing.
            ToggleItem(*d.Sentences(), AP_RMC);
        });
        if (c.stored) {
            EXPECT_TRUE(closed);
            EXPECT_EQ(g_pSettings->Value(AppSetting::AutopilotTalkerID), c.stored);
            // The mask started at 0, so the one toggle leaves exactly the RMC bit.
            EXPECT_EQ(boat->m_autopilotSentences.load(), 1u << AP_RMC);
            EXPECT_EQ(boxes.Count(), 0u);
        } else {
            EXPECT_FALSE(closed);
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Last().caption, "Configure Autopilot Settings");
            EXPECT_EQ(boxes.Last().text, "The talker identification must be exactly two letters or digits.");
            // Settings and boat both still hold the starting values, though the dialog had a new
            // talker and a new check when OK was pressed.
            EXPECT_EQ(g_pSettings->Value(AppSetting::AutopilotTalkerID), "II");
            EXPECT_EQ(g_pSettings->Value(AppSetting::AutopilotStringsToSend), "0x0");
            EXPECT_EQ(boat->m_autopilotSentences.load(), 0u);
        }
    }
}

TEST_F(AutopilotDialog, TheIntervalIsBoundedAndTheMaskStoredInHex)
{
    struct Case {
        const char* typed;
        int ms;
    };
    // Seconds are held between 1 and 600 and stored times 1000: 700 becomes 600 and then 600000.
    // Text that is no number counts as the lowest value. The long number does not fit 32 bits and
    // must end at the upper bound, not wrap round to a small or negative one.
    const Case cases[] = {{"0", 1000}, {"-5", 1000}, {"x", 1000}, {"3", 3000}, {"700", 600000},
                          {"99999999999999", 600000}, {"600", 600000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Closing is expected each time: an interval out of range is corrected silently, unlike a
        // bad talker, which keeps the dialog open.
        EXPECT_TRUE(Run([&](CAutopilotSettingsDlg& d) { Type(d, CAutopilotSettingsDlg::kIdInterval, c.typed); }));
        EXPECT_EQ(boat->m_autopilotInterval.load(), c.ms);
    }
    // AAM and ZDA only.
    g_pSettings->SetValue(AppSetting::AutopilotStringsToSend, "0x0");
    EXPECT_TRUE(Run([&](CAutopilotSettingsDlg& d) {
        ToggleItem(*d.Sentences(), AP_AAM);
        ToggleItem(*d.Sentences(), AP_ZDA);
        d.CheckItem(CAutopilotSettingsDlg::kIdMagnetic, true);
        d.CheckItem(CAutopilotSettingsDlg::kIdWrongBearing, false);
    }));
    // Bit 27 and bit 0 together: 0x8000000 + 0x1 = 0x8000001.
    EXPECT_EQ(g_pSettings->Value(AppSetting::AutopilotStringsToSend), "0x8000001");
    EXPECT_EQ(g_pSettings->Value(AppSetting::AutopilotBearingType), "M");
    EXPECT_EQ(g_pSettings->Value(AppSetting::AutopilotSendWrongBearingOriginToDest), "F");
    // The ini values are looked at as well as the settings object, so the text must have been
    // written out.
    EXPECT_EQ(IniValues().at("AutopilotStringsToSend"), "0x8000001");
    // Read back: the dialog shows what was stored.
    EXPECT_TRUE(Run([&](CAutopilotSettingsDlg& d) {
        EXPECT_EQ(d.Sentences()->GetCheck(AP_AAM), 1);
        EXPECT_EQ(d.Sentences()->GetCheck(AP_ZDA), 1);
        EXPECT_EQ(d.Sentences()->GetCheck(AP_APA), 0);
    }));
}

TEST_F(AutopilotDialog, OpensFromPortsConfigure)
{
    RunSheet([&](CPSOptions& sheet) {
        ModalDriver inner;
        // Click does not return while the inner dialog is open, so its answer, Cancel, is queued
        // beforehand.
        inner.Expect("252").Press(2);
        Click(*sheet.devicesPage, CPPOptionsDevices::kIdConfigureAutopilot);
        EXPECT_TRUE(inner.Verify());
    }, 2);
}

class ColorsPage : public OptionsFixture {
protected:
    // The colour dialog answering `color`, with custom colour 0 set to `custom`.
    static ModalDriver::Script& Choose(ModalDriver& driver, QColor color, QColor custom)
    {
        // The colours are captured by value because the script runs later, when the page opens the
        // dialog and this function has long returned.
        return driver.Expect("ColorDialog").Do([color, custom](QWidget* w) {
            auto* dialog = qobject_cast<QColorDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            // Custom colours belong to QColorDialog as a whole and not to one dialog; this one is
            // set before accept so that the page finds it on return.
            QColorDialog::setCustomColor(0, custom);
            dialog->setCurrentColor(color);
            dialog->accept();
        });
    }
};

TEST_F(ColorsPage, TheSameColourLeavesThePageUnmodifiedAnotherIsAppliedAndStored)
{
    const pf::COLORREF track = g_pNavObjects->m_trackColor;
    // A COLORREF has red in the low byte, then green, then blue: 0x001EC80A splits into 10, 200
    // and 30.
    const QColor same(int(track & 0xFF), int((track >> 8) & 0xFF), int((track >> 16) & 0xFF));
    RunSheet([&](CPSOptions& sheet) {
        sheet.SetActivePage(sheet.colorsPage.get());
        CPPOptionsColors& page = *sheet.colorsPage;
        EXPECT_EQ(page.m_trackColor, track);
        EXPECT_EQ(page.m_activeRouteColor, g_pNavObjects->m_activeRouteColor);
        {
            ModalDriver driver;
            Choose(driver, same, QColor(1, 2, 3));
            Click(page, 1819);
            EXPECT_TRUE(driver.Verify());
        }
        EXPECT_FALSE(page.IsModified());
        // The custom colours are kept even though the chosen colour changed nothing.
        EXPECT_EQ(g_customColors[0], pf::RGB(1, 2, 3));
        {
            ModalDriver driver;
            Choose(driver, QColor(10, 200, 30), QColor(1, 2, 3));
            Click(page, 1819);
            EXPECT_TRUE(driver.Verify());
        }
        EXPECT_TRUE(page.IsModified());
        EXPECT_EQ(page.m_trackColor, pf::RGB(10, 200, 30));
        EXPECT_EQ(g_pNavObjects->m_trackColor, track);  // nothing before Apply
        // The swatch shows it.
        auto* swatch = page.Item(1820);
        ASSERT_NE(swatch, nullptr);
        EXPECT_EQ(swatch->palette().color(QPalette::Window), QColor(10, 200, 30));
    });
    // No Apply was clicked: closing the sheet with OK is what carries the page's colour to the
    // manager.
    EXPECT_EQ(g_pNavObjects->m_trackColor, pf::RGB(10, 200, 30));
    // The manager stores its default itself, as a decimal COLORREF (0x00BBGGRR).
    EXPECT_EQ(IniValues().at("DefaultColorTrack"), std::to_string(pf::RGB(10, 200, 30)));
}
