// Ports: Prioritize and the device dialog: the rows the boat's list gives, Add with its
// duplicates, Edit, Delete and the arrows, the order kept across two openings, the rows
// read back by Apply, and the device dialog's checks.
#include "model/nmea/DevicePrecedence.h"
#include "sheets/options/DeviceEntryDlg.h"
#include "tests/sheets/options/OptionsTestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <ctime>

using namespace helmora::test;

namespace {

// What the device dialog is given: the port's index, the device text, the time-out.
struct Entry {
    int port;              // 1-32
    std::string device;    // typed into the device combo
    std::string timeout;
};

// Prepares the driver to fill in the device dialog and press OK; nothing happens until the dialog
// opens. The entry is captured by value, because the lambda runs after this call has returned.
ModalDriver::Script& Enter(ModalDriver& driver, const Entry& e)
{
    return driver.Expect("213")
        .Do([e](QWidget* w) {
            auto* ports = w->findChild<QComboBox*>(QStringLiteral("1316"));
            ASSERT_NE(ports, nullptr);
            // The ports start at COM1 in row 0, so port 10 is row 9.
            ports->setCurrentIndex(e.port - 1);
            auto* devices = w->findChild<QComboBox*>(QStringLiteral("1315"));
            ASSERT_NE(devices, nullptr);
            // The text is typed rather than picked from the list, which also allows an empty
            // device. Such an entry becomes a row with "-" as its talker.
            devices->setEditText(QString::fromStdString(e.device));
            auto* timeout = w->findChild<QLineEdit*>(QStringLiteral("1317"));
            ASSERT_NE(timeout, nullptr);
            timeout->setText(QString::fromStdString(e.timeout));
        })
        .Press(1);
}

} // namespace

// Helpers for the prioritize page, meant to be used inside RunSheet's steps while the sheet is
// open. Page activates the page first, because its list and buttons exist only with its window.
// Add uses a fresh driver for each dialog; a message box that the new entry causes is answered by
// the fixture's boxes, so a test that expects a question has to script the answer beforehand.
class PrecedencePage : public OptionsFixture {
protected:
    CPPOptionsPrecedence& Page(CPSOptions& sheet)
    {
        sheet.SetActivePage(sheet.precedencePage.get());
        return *sheet.precedencePage;
    }
    void Add(CPPOptionsPrecedence& page, const Entry& e)
    {
        ModalDriver driver;
        Enter(driver, e);
        Click(page, CPPOptionsPrecedence::kIdAdd);
        EXPECT_TRUE(driver.Verify());
    }
};

// These functions turn rows into values and back without any window, so the test does without the
// fixture and its frame.
TEST(DeviceRows, ReadBackAsApplyTakesThem)
{
    struct Case {
        const char* row;
        const char* talker;
        int port, timeout;
    };
    // The rows cover one-digit and two-digit ports, "-" read as an empty talker, and an empty row,
    // which gives port 1 and time-out 10. Time-outs of 4 and 0 come back unchanged, so parsing
    // does not enforce the dialog's range.
    const Case cases[] = {
        {"GP : COM1 : Time Out 15", "GP", 1, 15},
        {"GP : COM9 : Time Out 15", "GP", 9, 15},
        {"LC : COM10 : Time Out 20", "LC", 10, 20},
        {"II : COM12 : Time Out 600", "II", 12, 600},
        {"SN : COM32 : Time Out 5", "SN", 32, 5},
        {"- : COM12 : Time Out 30", "", 12, 30},
        {"", "", 1, 10},
        {"GP : COM3 : Time Out 4", "GP", 3, 4},  // a stored entry's time-out, as it stands
        {"GP : COM3 : Time Out 0", "GP", 3, 0},
        {"GP : COM3 4: Time Out 20", "GP", 3, 20},  // a blank after the first digit ends it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const DeviceRow r = ParseDeviceRow(c.row);
        EXPECT_EQ(r.talker, c.talker);
        EXPECT_EQ(r.port, c.port);
        EXPECT_EQ(r.timeoutS, c.timeout);
    }
    // The opposite direction: an empty talker is written as "-", the form the parser above reads
    // as empty.
    EXPECT_EQ(DeviceRowText("GP", 10, 15), "GP : COM10 : Time Out 15");
    EXPECT_EQ(DeviceRowText("", 1, 15), "- : COM1 : Time Out 15");
}

TEST_F(PrecedencePage, AddFindsDuplicatesByTalkerAndPortAndAppendsNewDevices)
{
    // One answer is enough, because just the third step's box asks something. Yes there puts the
    // new time-out 20 in place of 15.
    boxes.Script({IDYES});
    RunSheet([&](CPSOptions& sheet) {
        CPPOptionsPrecedence& page = Page(sheet);
        // The boat's empty list: no row, the row buttons off.
        EXPECT_TRUE(page.Rows().empty());
        EXPECT_FALSE(page.Item(CPPOptionsPrecedence::kIdEdit)->isEnabled());
        EXPECT_FALSE(page.Item(CPPOptionsPrecedence::kIdUp)->isEnabled());

        // The steps build on one another: rows is the whole list after the step, and boxes is the
        // running total since the test began, not the number for that step.
        struct Step {
            Entry entry;
            std::vector<std::string> rows;
            std::size_t boxes;
            const char* boxText;  // the start of the last box's text
        };
        const Step steps[] = {
            {{1, "GP - GPS", "15"}, {"GP : COM1 : Time Out 15"}, 0, nullptr},
            {{10, "GP - GPS", "15"}, {"GP : COM1 : Time Out 15", "GP : COM10 : Time Out 15"}, 0, nullptr},
            {{1, "GP - GPS", "20"}, {"GP : COM1 : Time Out 20", "GP : COM10 : Time Out 15"}, 1,
             "This device has already been added.\n\tNew selection = GP : COM1 : Time Out 20\n\tOld selection = "
             "GP : COM1 : Time Out 15\nPress <Yes> to use the new Time Out period or <No> to use the old Time Out "
             "period"},
            {{1, "GP - GPS", "20"}, {"GP : COM1 : Time Out 20", "GP : COM10 : Time Out 15"}, 2,
             "This device has already been added."},
            {{3, "", "15"}, {"GP : COM1 : Time Out 20", "GP : COM10 : Time Out 15", "- : COM3 : Time Out 15"}, 2, nullptr},
        };
        // COM1 and COM10 with the same talker are two devices, so the second step appends. The
        // third matches talker and port of the first row and changes its time-out in place. The
        // fourth is equal in all three parts and changes nothing, and the fifth adds a device
        // without a talker.
        for (const Step& s : steps) {
            SCOPED_TRACE(s.entry.port);
            Add(page, s.entry);
            EXPECT_EQ(page.Rows(), s.rows);
            ASSERT_EQ(boxes.Count(), s.boxes);
            if (s.boxText) {
                EXPECT_EQ(boxes.Last().caption, "Duplicate Entry");
                // The whole text is compared. With 20 against 20 there is nothing to choose, so
                // the fourth step's box has the first sentence alone.
                EXPECT_EQ(boxes.Last().text, s.boxText);
            }
        }
        // The device added last is the selected row, index 2 of three.
        EXPECT_EQ(page.List()->currentRow(), 2);
        EXPECT_TRUE(page.Item(CPPOptionsPrecedence::kIdEdit)->isEnabled());
        EXPECT_TRUE(page.IsModified());
    });
    // Applied: three devices, already timed out.
    const std::vector<CDevicePrecedence> devices = boat->DevicePrecedence();
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(std::string(devices[0].m_talker), "GP");
    EXPECT_EQ(devices[0].m_timeout, 20);
    EXPECT_EQ(devices[1].m_port, 10);
    EXPECT_TRUE(devices[2].AnyTalker());
    EXPECT_EQ(devices[2].m_port, 3);
    EXPECT_EQ(devices[2].m_timeout, 15);
    // The new entry's stamp lies at least its own 15 seconds back. The clock can only have moved
    // on since OK, so comparing with the present time still holds on a slow run.
    EXPECT_LE(devices[2].m_lastHeard, std::int64_t(std::time(nullptr)) - 15);
}

TEST_F(PrecedencePage, ArrowsDeleteAndEditKeepTheirRowSelectedAndTheOrderSurvivesASecondOpening)
{
    boat->SetDevicePrecedence({CDevicePrecedence("GP", 1, 10, 0), CDevicePrecedence("LC", 2, 20, 0),
                               CDevicePrecedence("", 12, 30, 0)});
    RunSheet([&](CPSOptions& sheet) {
        CPPOptionsPrecedence& page = Page(sheet);
        ASSERT_EQ(page.Rows(), (std::vector<std::string>{"GP : COM1 : Time Out 10", "LC : COM2 : Time Out 20",
                                                         "- : COM12 : Time Out 30"}));
        EXPECT_EQ(page.List()->currentRow(), 0);
        page.List()->setCurrentRow(2);
        // From GP, LC, "-" with the last row selected, the first click gives GP, "-", LC and the
        // second "-", GP, LC. The third has nowhere to go, and Down then gives GP, "-", LC with
        // row 1 selected.
        Click(page, CPPOptionsPrecedence::kIdUp);
        Click(page, CPPOptionsPrecedence::kIdUp);
        Click(page, CPPOptionsPrecedence::kIdUp);  // the first row stays first
        EXPECT_EQ(page.List()->currentRow(), 0);
        Click(page, CPPOptionsPrecedence::kIdDown);
        EXPECT_EQ(page.List()->currentRow(), 1);
        EXPECT_EQ(page.Rows(), (std::vector<std::string>{"GP : COM1 : Time Out 10", "- : COM12 : Time Out 30",
                                                         "LC : COM2 : Time Out 20"}));
        // Edit shows the row and replaces it in place.
        ModalDriver driver;
        driver.Expect("213")
            .Do([](QWidget* w) {
                EXPECT_EQ(w->windowTitle(), QStringLiteral("Edit Device"));
                EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("1316"))->currentText(), QStringLiteral("COM12"));
                EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("1317"))->text(), QStringLiteral("30"));
                w->findChild<QLineEdit*>(QStringLiteral("1317"))->setText(QStringLiteral("45"));
            })
            .Press(1);
        // Row 1 is still selected from the Down click, so this edits the COM12 device. The driver
        // above had to be ready first, since the dialog runs inside the click.
        Click(page, CPPOptionsPrecedence::kIdEdit);
        EXPECT_TRUE(driver.Verify());
        EXPECT_EQ(page.Rows()[1], "- : COM12 : Time Out 45");
        EXPECT_EQ(page.List()->currentRow(), 1);
        // Delete the last: the selection moves to the new last row.
        page.List()->setCurrentRow(2);
        Click(page, CPPOptionsPrecedence::kIdDelete);
        // Deleting index 2 of three rows leaves indexes 0 and 1, so the selection has to step back
        // to 1.
        EXPECT_EQ(page.List()->currentRow(), 1);
        EXPECT_EQ(page.Rows().size(), 2u);
    });
    RunSheet([&](CPSOptions& sheet) {
        // These rows are built anew from the boat's list, so they show that the first OK stored
        // both the new order and the edited 45.
        EXPECT_EQ(Page(sheet).Rows(),
                  (std::vector<std::string>{"GP : COM1 : Time Out 10", "- : COM12 : Time Out 45"}));
        CPPOptionsPrecedence& page = Page(sheet);
        // No row is selected by hand: the opening selects one, and after the first delete the
        // remaining row is selected, so the second click has something to remove.
        Click(page, CPPOptionsPrecedence::kIdDelete);
        Click(page, CPPOptionsPrecedence::kIdDelete);
        EXPECT_TRUE(page.Rows().empty());
        EXPECT_FALSE(page.Item(CPPOptionsPrecedence::kIdDelete)->isEnabled());
        EXPECT_FALSE(page.Item(CPPOptionsPrecedence::kIdDown)->isEnabled());
    }, 2);
    EXPECT_EQ(boat->DevicePrecedence().size(), 2u);  // Cancel kept the list
}

// A port above 32 and a time-out above 600 are set to 32 and 600 in the boat's entry itself
// when the page opens (kept by Cancel, with the entry's stamps); a time-out below 5 that an
// entry holds is shown and applied as it stands, never replaced without a word.
TEST_F(PrecedencePage, AStoredPortOrTimeOutAboveItsRangeIsClampedInTheEntryWhenThePageOpens)
{
    // Port 40 and time-out 900 both lie above their limits. The stamps are set so that the test
    // can tell a changed entry from one made anew.
    CDevicePrecedence stored("GP", 40, 900, 1000);
    stored.m_lastHeardByKind[std::size_t(NmeaDataKind::Depth)] = 1234;
    boat->SetDevicePrecedence({stored, CDevicePrecedence("SD", 3, 4, 1000)});
    RunSheet(
        [&](CPSOptions& sheet) {
            EXPECT_EQ(Page(sheet).Rows(),
                      (std::vector<std::string>{"GP : COM32 : Time Out 600", "SD : COM3 : Time Out 4"}));
            // Read while the sheet is still open, before any button has ended it, so the clamping
            // can't come from OK.
            ASSERT_EQ(boat->DevicePrecedence().size(), 2u);
            EXPECT_EQ(boat->DevicePrecedence()[0].m_port, 32);
            EXPECT_EQ(boat->DevicePrecedence()[0].m_timeout, 600);
        },
        2);
    const std::vector<CDevicePrecedence> kept = boat->DevicePrecedence();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].m_port, 32);
    EXPECT_EQ(kept[0].m_timeout, 600);
    // A row's text holds no stamps, so an entry rebuilt from its row would have lost them. Both
    // are still there, so the entry itself was changed.
    EXPECT_EQ(kept[0].m_lastHeard, stored.m_lastHeard);
    EXPECT_EQ(kept[0].m_lastHeardByKind[std::size_t(NmeaDataKind::Depth)], 1234);
    EXPECT_EQ(kept[1].m_timeout, 4);

    // The call to Page matters although its result is unused: without a window the page would not
    // be written by OK.
    RunSheet([&](CPSOptions& sheet) { Page(sheet); });  // OK applies the rows as they read
    const std::vector<CDevicePrecedence> applied = boat->DevicePrecedence();
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(applied[0].m_port, 32);
    EXPECT_EQ(applied[0].m_timeout, 600);
    EXPECT_EQ(applied[1].m_port, 3);
    // OK applies the 4 as well, although the device dialog would refuse it as typed input.
    EXPECT_EQ(applied[1].m_timeout, 4);
}

TEST_F(PrecedencePage, TheDeviceDialogRefusesATimeOutOutside5To600AndStaysOpen)
{
    struct Case {
        const char* typed;
        bool accepted;
    };
    // The cases sit on both sides of each limit: 4 is refused and 5 taken, 600 is taken and 601
    // refused. A text that isn't a number is refused like a value out of range.
    const Case cases[] = {{"0", false}, {"4", false}, {"601", false}, {"x", false}, {"5", true}, {"600", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Cleared for each case, so that the count below is 0 or 1 for this dialog alone.
        boxes.Clear();
        CDeviceEntryDlg dialog;
        dialog.m_caption = "Add Device";
        ModalDriver driver;
        driver.Expect("213")
            .Do([&](QWidget* w) {
                EXPECT_EQ(w->windowTitle(), QStringLiteral("Add Device"));
                EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("1316"))->currentText(), QStringLiteral("COM1"));
                EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("1315"))->currentText(), QStringLiteral("GP - GPS"));
                EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("1315"))->count(), 8);
                EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("1317"))->text(), QStringLiteral("15"));
                w->findChild<QLineEdit*>(QStringLiteral("1317"))->setText(QString::fromLatin1(c.typed));
                // The steps press OK themselves instead of leaving it to the driver, because the
                // dialog has to be looked at after a refusal. A refused value brings one box and
                // leaves the dialog visible, so Cancel must then close it or DoModal would not
                // return. An accepted value has already closed it.
                w->findChild<QPushButton*>(QStringLiteral("1"))->click();
                EXPECT_EQ(w->isVisible(), !c.accepted);
                EXPECT_EQ(boxes.Count(), c.accepted ? 0u : 1u);
                if (w->isVisible())
                    w->findChild<QPushButton*>(QStringLiteral("2"))->click();
            });
        const int answer = dialog.DoModal();
        EXPECT_TRUE(driver.Verify());
        // A refused case ends through Cancel, so the answer also shows that the earlier OK did not
        // count.
        EXPECT_EQ(answer, c.accepted ? IDOK : IDCANCEL);
        if (c.accepted) {
            // The dialog hands back just the talker code of "GP - GPS", and the port as its
            // number, 1 for COM1.
            EXPECT_EQ(dialog.m_talker, "GP");
            EXPECT_EQ(dialog.m_port, 1);
            EXPECT_EQ(dialog.m_timeOut, std::stoi(c.typed));
        }
    }
}
