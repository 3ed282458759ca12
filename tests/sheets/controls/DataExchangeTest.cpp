// Data exchange of a dialog: whole numbers and their ranges refused with their messages,
// texts, checks and radio buttons.
#include "model/core/MessageBox.h"
#include "platform/widgets/CommandIds.h"
#include "sheets/controls/DataExchange.h"
#include "tests/sheets/controls/ControlsTestSupport.h"
#include "tests/support/GuiFixture.h"
#include "tests/support/GuiModalDriver.h"

#include <QLineEdit>

using namespace helmora::test;

namespace {

// The members are both the values loaded into the controls and the place where an accepted OK
// stores them.
class TimerDialog : public CDataDialog {
public:
    explicit TimerDialog(QWidget* parent) : CDataDialog(ControlsTable(9201), parent, EditFactory) {}
    int minutes = 5;
    int count = 0;
    std::string name = "Timer";
    bool show = true;
    int choice = 1;

protected:
    // One list of fields serves both directions: UpdateData(false) loads the controls from the
    // members, and UpdateData(true) checks the controls and stores them.
    void DoDataExchange(DataExchange& dx) override
    {
        // Both ends belong to the range: 0 and 59 are accepted below, -1 and 70 refused.
        dx.IntRange(600, minutes, 0, 59);
        dx.Int(601, count);
        dx.Text(606, name);
        dx.Check(602, show);
        // The choice is the index within the group that starts at 603, so 1 stands for 604.
        dx.Radio(603, choice);
    }
};

} // namespace

class DataExchanges : public GuiFixture {};

TEST_F(DataExchanges, BadWholeNumbersAreRefusedWithTheirMessageAndTheFieldKeepsTheFocus)
{
    struct Case {
        const char* minutes;
        const char* count;
        const char* message;  // null: accepted
        int field;
        // Read just for accepted input; the zeros in the refused rows are not compared.
        int minutesStored, countStored;
    };
    // Text that is no whole number gets the plain message even in the field with a range, as "1.5"
    // shows. A number too large for an int counts as no integer either, while spaces around a
    // number are ignored. The smallest int is written as -2147483647 - 1 because 2147483648 alone
    // does not fit an int.
    const Case cases[] = {
        {"70", "1", "Please enter an integer between 0 and 59.", 600, 0, 0},
        {"-1", "1", "Please enter an integer between 0 and 59.", 600, 0, 0},
        {"5", "12x", "Please enter an integer.", 601, 0, 0},
        {"5", "nan", "Please enter an integer.", 601, 0, 0},
        {"5", "inf", "Please enter an integer.", 601, 0, 0},
        {"5", "99999999999", "Please enter an integer.", 601, 0, 0},
        {"5", "", "Please enter an integer.", 601, 0, 0},
        {"1.5", "1", "Please enter an integer.", 600, 0, 0},
        {"59", " 7 ", nullptr, 0, 59, 7},
        {"0", "-2147483648", nullptr, 0, 0, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minutes << " / " << c.count);
        m_boxes.Clear();
        TimerDialog dialog(&Frame());
        ModalDriver driver;
        auto& script = driver.Expect("9201");
        // The script is laid down before DoModal, which returns only once the dialog has closed,
        // so checks on the open dialog must run as steps of the script.
        script.Do([&](QWidget*) {
            EXPECT_EQ(dialog.GetItemText(600), "5");  // loaded before it shows
            EXPECT_EQ(dialog.GetItemText(601), "0");
        });
        script.Type(600, c.minutes).Type(601, c.count).Press(1);
        if (c.message) {
            script
                .Do([&](QWidget*) {
                    EXPECT_TRUE(dialog.isVisible());
                    // An assert, because the lines below read the last box, which must exist.
                    ASSERT_EQ(m_boxes.Count(), 1u);
                    EXPECT_EQ(m_boxes.Last().text, c.message);
                    EXPECT_EQ(m_boxes.Last().caption, "Helmora");
                    EXPECT_EQ(m_boxes.Last().type, MB_OK | MB_ICONEXCLAMATION);
                    auto* field = dialog.ItemAs<QLineEdit>(c.field);
                    EXPECT_EQ(dialog.focusWidget(), field);
                    // The refused text is selected whole, so typing replaces it.
                    EXPECT_EQ(field->selectedText(), field->text());
                })
                .Press(2);
            // A refused OK leaves the dialog open, so the script has to press Cancel before
            // DoModal can return.
            EXPECT_EQ(dialog.DoModal(), pf::kIdCancel);
            EXPECT_EQ(dialog.minutes, 5);  // nothing stored by a refused OK or by Cancel
        } else {
            EXPECT_EQ(dialog.DoModal(), pf::kIdOk);
            EXPECT_EQ(m_boxes.Count(), 0u);
            EXPECT_EQ(dialog.minutes, c.minutesStored);
            EXPECT_EQ(dialog.count, c.countStored);
        }
        EXPECT_TRUE(driver.Verify());
    }
}

TEST_F(DataExchanges, TextsChecksAndRadiosLoadAndSave)
{
    TimerDialog dialog(&Frame());
    ASSERT_TRUE(dialog.UpdateData(false));
    EXPECT_EQ(dialog.GetItemText(606), "Timer");
    EXPECT_TRUE(dialog.IsChecked(602));
    EXPECT_FALSE(dialog.IsChecked(603));
    EXPECT_TRUE(dialog.IsChecked(604));
    dialog.SetItemText(606, "Race start");
    dialog.CheckItem(602, false);
    // Checking 605 unchecks 604 in the same group, and 605 is the third button, which gives index
    // 2 on saving.
    dialog.CheckItem(605, true);
    ASSERT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(dialog.name, "Race start");
    EXPECT_FALSE(dialog.show);
    EXPECT_EQ(dialog.choice, 2);
    // An index of none unchecks the whole group.
    dialog.choice = -1;
    ASSERT_TRUE(dialog.UpdateData(false));
    for (int id : {603, 604, 605})
        EXPECT_FALSE(dialog.IsChecked(id));
    // With no button checked, saving gives -1 back, so the value survives the round trip.
    ASSERT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(dialog.choice, -1);
}
