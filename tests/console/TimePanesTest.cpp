// The clock and the count-down timer: the local time in both forms, the count-down on a
// steady clock (ticks a little early or late, hidden time, the wall clock set back), the
// time dialog's checks and up-down controls, the single item's fit, the border lines and
// the records read by an independent decoder.
#include "console/ClockDockPane.h"
#include "console/TimeSpinDlg.h"
#include "console/TimerDockPane.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>

#include <QLineEdit>
#include <QMainWindow>
#include <QMetaObject>
#include <QToolButton>

#include "console/PaneClocks.h"
#include "console/TextDockPane.h"
#include "model/core/MessageBox.h"
#include "platform/core/Archive.h"
#include "platform/widgets/ContextMenu.h"
#include "platform/widgets/UpDown.h"
#include "tests/support/GuiFixture.h"
#include "tests/support/GuiModalDriver.h"
#include "tests/support/GuiPixels.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

using namespace helmora::test;
using namespace std::chrono_literals;

namespace {

pf::Size FakeExtent(const pf::LogFont& f, std::string_view t)
{
    const std::int32_t per = f.width != 0 ? std::abs(f.width) : std::abs(f.height) / 2;
    return {std::int32_t(t.size()) * per, std::abs(f.height)};
}

constexpr std::uint32_t kStyle = 0x50000000;
// The pane ids are also the first integer of each saved record, where the decoder prints them as
// e8e0 and e8e1.
constexpr std::uint32_t kClockId = 0xE8E0;
constexpr std::uint32_t kTimerId = 0xE8E1;

// 2026-12-24 14:05:09 UTC.
constexpr std::int64_t kAfternoon = 1798121109;

// Fixture that puts both time sources in the test's hands. A test moves m_wall or m_steady and
// then calls UpdateTime or UpdateCountdown itself as the tick, so elapsed time and number of ticks
// can be varied separately.
class TimePanes : public GuiFixture {
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        // The clock shows local time, so the zone is pinned before anything is formatted; tzset
        // makes the C library take up the changed variable. Without it kAfternoon would read
        // 14:05:09 only on a machine set to UTC.
        setenv("TZ", "UTC", 1);
        tzset();
        // The AM/PM marker comes from the locale; the C locale gives the plain "AM" and "PM" that
        // the expected texts contain.
        QLocale::setDefault(QLocale::c());
        // Set before any pane exists, because a pane is already measured by the time Clock() or
        // Timer() returns it.
        CTextDockPane::SetMeasurer(FakeExtent);
        CConsolePane::SetBorderStyle(BORDER_SUNKEN);
        m_wall = std::chrono::system_clock::time_point(std::chrono::seconds(kAfternoon));
        m_steady = pf::BootClock::time_point(1000h);
        // The lambdas read the members at each call, so changing a member is enough to move time.
        // They hold `this`, which is why TearDown has to take them out before the fixture is gone.
        console::SetPaneClocks({[this] { return m_wall; }, [this] { return m_steady; }});
        Frame().setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
        Frame().resize(800, 600);
        Frame().show();
        Pump(20);
    }
    void TearDown() override
    {
        // The panes go first, while the clocks, the measurer and the frame they were created on
        // are still in place. The process-wide settings are then put back for the next test.
        m_clock.reset();
        m_timer.reset();
        console::SetPaneClocks({});
        CTextDockPane::SetMeasurer({});
        QLocale::setDefault(QLocale::system());
        GuiFixture::TearDown();
    }
    // Makes the clock pane and keeps ownership; the returned pointer is valid until m_clock is
    // reset or Clock() is called again. EXPECT is used because a googletest ASSERT cannot appear
    // in a function that returns a value.
    CClockDockPane* Clock()
    {
        m_clock = std::make_unique<CClockDockPane>();
        EXPECT_TRUE(m_clock->CreatePane(&Frame(), kStyle, kClockId));
        m_clock->m_visible = true;
        Pump(20);
        return m_clock.get();
    }
    CTimerDockPane* Timer()
    {
        m_timer = std::make_unique<CTimerDockPane>();
        EXPECT_TRUE(m_timer->CreatePane(&Frame(), kStyle, kTimerId));
        m_timer->m_visible = true;
        Pump(20);
        return m_timer.get();
    }
    // Sends a menu command the way the frame would and requires the pane to report it as handled.
    // The command's effects are complete when this returns, including a modal dialog it opens.
    void Run(CConsolePane* pane, std::uint32_t command)
    {
        pf::CommandCall call = pf::CommandCall::Run();
        EXPECT_TRUE(pane->OnCmdMsg(command, call)) << command;
    }
    // Time of day, read by the clock pane; changing it must not disturb the count-down.
    std::chrono::system_clock::time_point m_wall;
    // Elapsed time for the count-down; only differences between readings matter, so the starting
    // value of 1000 hours has no meaning of its own.
    pf::BootClock::time_point m_steady;
    std::unique_ptr<CClockDockPane> m_clock;
    std::unique_ptr<CTimerDockPane> m_timer;
};

// Serializes a pane into memory. The archive writes through a pointer to the local vector, so it
// is closed before the vector is returned.
template <class Pane>
std::vector<std::uint8_t> Record(Pane& p)
{
    std::vector<std::uint8_t> bytes;
    pf::Archive ar(&bytes);
    p.Serialize(ar);
    ar.Close();
    return bytes;
}

} // namespace

TEST(ClockFormat, TwelveHourAndMilitaryForms)
{
    struct Case {
        int hour, minute, second;
        const char* regular;
        const char* military;
    };
    // The rows sit on the edges of the twelve-hour form: hour 0 is 12 AM, hour 12 is already PM,
    // 11:59:59 is the last AM second, and 23 becomes 11 with its leading zeros kept in the other
    // fields.
    const Case cases[] = {
        {14, 5, 9, "02:05:09 PM", "14:05:09"},
        {0, 0, 0, "12:00:00 AM", "00:00:00"},
        {12, 30, 59, "12:30:59 PM", "12:30:59"},
        {11, 59, 59, "11:59:59 AM", "11:59:59"},
        {23, 1, 2, "11:01:02 PM", "23:01:02"},
    };
    for (const Case& c : cases) {
        std::tm t{};
        t.tm_hour = c.hour;
        t.tm_min = c.minute;
        t.tm_sec = c.second;
        EXPECT_EQ(FormatClockTime(t, false, QLocale::c()), c.regular);
        EXPECT_EQ(FormatClockTime(t, true, QLocale::c()), c.military);
    }
    // The marker is the locale's own.
    std::tm t{};
    t.tm_hour = 14;
    const QLocale german(QLocale::German, QLocale::Germany);
    // The expected marker is asked of Qt instead of written out, so the check does not depend on
    // the locale data of the installed Qt.
    EXPECT_EQ(FormatClockTime(t, false, german), "02:00:00 " + german.pmText().toStdString());
}

TEST(CountdownFormat, FullHoursBeyondADay)
{
    EXPECT_EQ(FormatCountdown(0), "00:00:00");
    EXPECT_EQ(FormatCountdown(299), "00:04:59");
    EXPECT_EQ(FormatCountdown(30 * 3600), "30:00:00");
    EXPECT_EQ(FormatCountdown(100 * 3600 + 61), "100:01:01");
    // A negative count is shown as zero, not with a minus sign; the negative-hour test below
    // relies on this.
    EXPECT_EQ(FormatCountdown(-5), "00:00:00");
    // A count too large for 32 bits: 2^40 = 1099511627776 seconds is 305419896 hours with 2176
    // seconds over, which is 36 minutes and 16 seconds.
    EXPECT_EQ(FormatCountdown(std::int64_t(1) << 40), "305419896:36:16");
}

TEST(SingleItemFit, WidthFromHalfTheHeightAndHeightFromTwiceTheWidth)
{
    // The measurer is static state shared by all text panes. This test has no fixture to restore
    // it, so it is cleared again at the end.
    CTextDockPane::SetMeasurer(FakeExtent);
    // "00:00:00" in the default font: 56 + 16 by 15 + 8. Twice as wide: the width field
    // starts from -15 / 2 and steps to the widest that fits 144.
    pf::LogFont f = DefaultPaneFont();
    // Only the width differs from the present 72 x 23, so only the width field may change. At -15
    // the text needs 8 x 15 + 16 = 136; at -16 it needs 8 x 16 + 16 = 144, which does not count as
    // fitting.
    FitSingleItemFont(f, "00:00:00", pf::Size{144, 23}, pf::Size{72, 23}, 0);
    EXPECT_EQ(f.width, -15) << "-16 reaches 144 exactly: one step back";
    EXPECT_EQ(f.height, -15);
    // Half as high with a height field of 0: it starts from twice the width.
    pf::LogFont g = DefaultPaneFont();
    g.width = -7;
    g.height = 0;
    // Only the height differs here. The start is 2 x -7 = -14, scaled to -14 x 15 / 22 = -9; -9
    // needs 17 and -8 needs 16, while -7 needs 7 + 8 = 15. Unlike the width, a height that meets
    // the target exactly is accepted.
    FitSingleItemFont(g, "00:00:00", pf::Size{72, 15}, pf::Size{72, 22}, 0);
    EXPECT_EQ(g.width, -7);
    EXPECT_EQ(g.height, -7) << "from -14 x 15 / 22, stepped toward zero until it fits";
    CTextDockPane::SetMeasurer({});
}

TEST_F(TimePanes, ClockShowsDashesThenTheTimeInBothForms)
{
    CClockDockPane* c = Clock();
    EXPECT_EQ(c->windowTitle(), "Clock");
    EXPECT_EQ(c->Surface()->toolTip(), "Clock");
    EXPECT_EQ(c->m_timeItem.Text(), "-------");
    EXPECT_EQ(c->m_timeItem.Capacity(), 8);
    // The first layout has room for eight characters although only seven dashes are shown, so the
    // pane is as wide as the military form from the start. The 16 is a margin of 8 on each side,
    // the 8 below a margin of 4 above and under the text.
    EXPECT_EQ(c->m_width, 8 * 7 + 16);
    EXPECT_EQ(c->m_height, 15 + 8);
    EXPECT_EQ(c->m_timeItem.m_x, 8);
    EXPECT_EQ(c->m_timeItem.m_y, 4);

    c->UpdateTime();
    EXPECT_EQ(c->m_timeItem.Text(), "02:05:09 PM");
    EXPECT_EQ(c->m_timeItem.Capacity(), 12) << "the formatted length and its terminator";
    // Eleven characters, not the capacity of twelve: the terminator takes storage but must not
    // widen the pane.
    EXPECT_EQ(c->m_width, 11 * 7 + 16) << "measured over the visible characters";
    EXPECT_EQ(c->BarSize().width(), c->m_width);

    Run(c, CClockDockPane::ID_CLOCK_MILITARY);
    EXPECT_EQ(c->m_timeItem.Text(), "14:05:09") << "at once";
    EXPECT_TRUE(c->m_military);
    // The flags and m_military describe the same choice and must change together: 8 with military
    // time, 0 without. Both are saved in the record.
    EXPECT_EQ(c->m_timeFormatFlags, 8);
    EXPECT_EQ(c->m_width, 8 * 7 + 16);

    // The using-declaration makes PrepareMenu nameable here. The member pointer taken through
    // Probe still belongs to the pane's own classes, so it can be called on a plain CClockDockPane
    // without creating a Probe.
    struct Probe : CClockDockPane {
        using CClockDockPane::PrepareMenu;
    };
    pf::ContextMenu menu(CClockDockPane::kMenuId);
    ASSERT_TRUE(menu.IsValid());
    (c->*(&Probe::PrepareMenu))(menu);
    // The item names the form the command would switch to, not the one being shown, so it reads
    // "Regular" while military time is on.
    EXPECT_EQ(menu.Item(CClockDockPane::ID_CLOCK_MILITARY)->text(), "&Regular Time");
    Run(c, CClockDockPane::ID_CLOCK_MILITARY);
    (c->*(&Probe::PrepareMenu))(menu);
    EXPECT_EQ(menu.Item(CClockDockPane::ID_CLOCK_MILITARY)->text(), "&Military Time");
    EXPECT_EQ(c->m_timeFormatFlags, 0);
    EXPECT_EQ(c->m_timeItem.Text(), "02:05:09 PM");
}

TEST_F(TimePanes, HiddenClockKeepsItsTextThroughTicks)
{
    CClockDockPane* c = Clock();
    c->UpdateTime();
    // The same command hides and shows the pane, so sending it a second time below brings the
    // clock back.
    Run(c, CClockDockPane::ID_PANE_HIDE);
    EXPECT_FALSE(c->isVisible());
    for (int i = 0; i < 3; ++i) {
        m_wall += 1s;
        c->UpdateTime();
    }
    EXPECT_EQ(c->m_timeItem.Text(), "02:05:09 PM");
    Run(c, CClockDockPane::ID_PANE_HIDE);
    c->UpdateTime();
    // The first tick after showing jumps from :09 to :12, because the text is taken from the clock
    // and not advanced by one second a tick.
    EXPECT_EQ(c->m_timeItem.Text(), "02:05:12 PM");
    // The window timer drives it.
    EXPECT_TRUE(c->Timers().Set(1, 20));
    // The time is moved once, so the text settles at :13 however many timer ticks arrive; the five
    // seconds are only an upper limit for a slow machine.
    m_wall += 1s;
    PumpUntil([&] { return c->m_timeItem.Text() == "02:05:13 PM"; }, std::chrono::seconds(5));
    EXPECT_EQ(c->m_timeItem.Text(), "02:05:13 PM");
}

TEST_F(TimePanes, TimerCountsDownOnTheSteadyClock)
{
    // Unless a test puts its own in, the count-down reads the boot clock.
    console::SetPaneClocks({});
    // The two clocks are read one after the other, so they can differ slightly; a second of
    // tolerance covers that and still tells the boot clock from the fixture's fixed value.
    EXPECT_LT(std::chrono::abs(console::SteadyNow() - pf::BootClock::now()), 1s);
    // The controlled clocks must be back before the pane is started, or the exact texts below
    // would depend on real time.
    console::SetPaneClocks({[this] { return m_wall; }, [this] { return m_steady; }});

    CTimerDockPane* t = Timer();
    EXPECT_EQ(t->windowTitle(), "Timer");
    EXPECT_EQ(t->Surface()->toolTip(), "Count-Down Timer");
    EXPECT_EQ(t->m_timeItem.Text(), "00:00:00");
    EXPECT_EQ(t->m_timeItem.Capacity(), 8);
    EXPECT_FALSE(t->m_running);

    Run(t, CTimerDockPane::ID_TIMER_5);
    EXPECT_EQ(t->m_timeItem.Text(), "00:05:00");
    EXPECT_FALSE(t->m_running);
    // One command starts and stops the count-down. Choosing five minutes above only set the time
    // and left it stopped.
    Run(t, CTimerDockPane::ID_TIMER_START);
    EXPECT_TRUE(t->m_running);
    m_steady += 1s;
    t->UpdateCountdown();
    EXPECT_EQ(t->m_timeItem.Text(), "00:04:59");

    // The wall clock set back an hour changes nothing.
    m_wall -= 1h;
    m_steady += 1s;
    t->UpdateCountdown();
    EXPECT_EQ(t->m_timeItem.Text(), "00:04:58");

    // A laptop asleep for two minutes: no tick came, the boot clock went on.
    m_steady += 2min;
    t->UpdateCountdown();
    EXPECT_EQ(t->m_timeItem.Text(), "00:02:58");
    m_steady += 2min;
    // A second long gap checks that the first was charged exactly once: 2:58 less two minutes is
    // 0:58.
    t->UpdateCountdown();
    EXPECT_EQ(t->m_timeItem.Text(), "00:00:58");

    // Stop keeps what is left; ten minutes leave it stopped.
    Run(t, CTimerDockPane::ID_TIMER_START);
    EXPECT_FALSE(t->m_running);
    // Time passing while stopped must not be taken off, so the ten seconds leave 0:58 as it was.
    m_steady += 10s;
    t->UpdateCountdown();
    EXPECT_EQ(t->m_timeItem.Text(), "00:00:58");
    Run(t, CTimerDockPane::ID_TIMER_10);
    EXPECT_EQ(t->m_timeItem.Text(), "00:10:00");
    EXPECT_FALSE(t->m_running);
}

TEST_F(TimePanes, TicksEarlyAndLateReachZeroAtThreeHundredSecondsAndStopSilently)
{
    CTimerDockPane* t = Timer();
    Run(t, CTimerDockPane::ID_TIMER_5);
    const auto start = m_steady;
    Run(t, CTimerDockPane::ID_TIMER_START);
    // -1 means zero has not been seen yet; the first tick that shows it records the elapsed time,
    // and later ticks leave it alone.
    std::chrono::milliseconds zeroAt{-1};
    // The limit of 400 ends the loop if the count-down never stops by itself; about 301 ticks are
    // expected.
    for (int i = 0; i < 400 && t->m_running; ++i) {
        // Each pair of ticks adds exactly two seconds, but the first of a pair falls 1 ms short of
        // a full one. After 999 ms 300 are left, after 2000 ms 298, after 2999 ms still 298.
        // Taking one off per tick, or dropping the fraction at each tick, would fail here.
        m_steady += (i % 2 == 0) ? 999ms : 1001ms;
        t->UpdateCountdown();
        if (zeroAt.count() < 0 && t->m_timeItem.Text() == "00:00:00")
            zeroAt = std::chrono::duration_cast<std::chrono::milliseconds>(m_steady - start);
        if (zeroAt.count() < 0) {
            const auto passed = std::chrono::duration_cast<std::chrono::seconds>(m_steady - start).count();
            ASSERT_EQ(t->m_remaining, 300 - passed) << "after " << i + 1 << " ticks";
        }
    }
    EXPECT_EQ(zeroAt, 300000ms) << "neither sooner nor later";
    // Reaching zero and stopping are separate ticks: tick 300 shows 00:00:00 with the count-down
    // still running, and tick 301 ends it.
    EXPECT_FALSE(t->m_running) << "the tick after zero stops it";
    EXPECT_EQ(t->m_timeItem.Text(), "00:00:00");
    EXPECT_EQ(m_boxes.Count(), 0u) << "no box at zero";
}

TEST_F(TimePanes, HiddenLongerThanTheTimeLeftReadsZeroWhenShownThenStops)
{
    CTimerDockPane* t = Timer();
    Run(t, CTimerDockPane::ID_TIMER_5);
    Run(t, CTimerDockPane::ID_TIMER_START);
    // OnHidePanel toggles, so this call hides the pane and the next one shows it.
    t->OnHidePanel();
    m_steady += 400s;
    t->UpdateCountdown();
    EXPECT_EQ(t->m_timeItem.Text(), "00:05:00") << "nothing while hidden";
    t->OnHidePanel();
    m_steady += 200ms;
    t->UpdateCountdown();
    // 400.2 seconds have passed against 300, so the remainder is cut off at zero instead of going
    // negative. It is still running, as zero has to be shown for one tick before it stops.
    EXPECT_EQ(t->m_timeItem.Text(), "00:00:00");
    EXPECT_TRUE(t->m_running);
    m_steady += 1s;
    t->UpdateCountdown();
    EXPECT_FALSE(t->m_running);
}

TEST_F(TimePanes, SetThirtyHoursShowsFullHours)
{
    CTimerDockPane* t = Timer();
    ModalDriver driver;
    // The steps are queued before Run, since Run blocks in the dialog until it closes. Press(1)
    // accepts and Press(2) cancels. The typed 30 is beyond the up-down control's limit of 23,
    // which does not bind typed text.
    driver.Expect("273").Type(CTimeSpinDlg::IDC_HOURS, "30").Press(1);
    Run(t, CTimerDockPane::ID_TIMER_SET);
    EXPECT_TRUE(driver.Verify());
    EXPECT_EQ(t->m_remaining, 30 * 3600);
    EXPECT_EQ(t->m_timeItem.Text(), "30:00:00");
    // Cancel changes nothing.
    driver.Expect("273").Type(CTimeSpinDlg::IDC_MINUTES, "5").Press(2);
    Run(t, CTimerDockPane::ID_TIMER_SET);
    EXPECT_TRUE(driver.Verify());
    EXPECT_EQ(t->m_remaining, 30 * 3600);
    // 100 hours: a longer text lays the pane out again.
    driver.Expect("273").Type(CTimeSpinDlg::IDC_HOURS, "100").Type(CTimeSpinDlg::IDC_SECONDS, "7").Press(1);
    Run(t, CTimerDockPane::ID_TIMER_SET);
    EXPECT_TRUE(driver.Verify());
    // The minutes are 00 because the dialog opens with zeros and not with the 30 hours still set.
    EXPECT_EQ(t->m_timeItem.Text(), "100:00:07");
    // Nine characters need 9 x 7 + 16 = 79 instead of 72.
    EXPECT_EQ(t->m_width, 9 * 7 + 16);
}

TEST_F(TimePanes, TimeDialogRefusesOutOfRangeFieldsAndStaysOpen)
{
    struct Case {
        const char *hours, *minutes, *seconds;
        int refusedId;
        const char* message;
    };
    // Each row has a single bad field, so the message and the focus can only come from that one.
    // 60 is the first minute refused, and text that is no number gets the message without a range.
    const Case cases[] = {
        {"0", "25", "70", CTimeSpinDlg::IDC_SECONDS, "Please enter an integer between 0 and 59."},
        {"0", "60", "0", CTimeSpinDlg::IDC_MINUTES, "Please enter an integer between 0 and 59."},
        {"x", "0", "0", CTimeSpinDlg::IDC_HOURS, "Please enter an integer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        m_boxes.Clear();
        // Queues the answer to the message box the refusal raises; the dialog's own steps continue
        // after it.
        m_boxes.Script({IDOK});
        CTimeSpinDlg dialog;
        bool stillOpen = false;
        QWidget* focused = nullptr;
        ModalDriver driver;
        driver.Expect("273")
            .Type(CTimeSpinDlg::IDC_HOURS, c.hours)
            .Type(CTimeSpinDlg::IDC_MINUTES, c.minutes)
            .Type(CTimeSpinDlg::IDC_SECONDS, c.seconds)
            .Press(1)
            .Do([&](QWidget* w) {
                // Visibility and focus are noted while the dialog is up, because both are lost
                // once DoModal returns. The dialog is then cancelled, since the refused input
                // never closes it.
                stillOpen = w->isVisible();
                focused = w->focusWidget();
            })
            .Press(2);
        EXPECT_EQ(dialog.DoModal(), 2);
        EXPECT_TRUE(driver.Verify());
        EXPECT_TRUE(stillOpen);
        ASSERT_EQ(m_boxes.Count(), 1u);
        EXPECT_EQ(m_boxes.Last().text, c.message);
        EXPECT_EQ(focused, dialog.Item(c.refusedId));
    }
    // All three start at 0; 30 hours, 25 minutes, 5 seconds are taken.
    CTimeSpinDlg dialog;
    std::string start[3];
    ModalDriver driver;
    driver.Expect("273")
        .Do([&](QWidget*) {
            start[0] = dialog.GetItemText(CTimeSpinDlg::IDC_HOURS);
            start[1] = dialog.GetItemText(CTimeSpinDlg::IDC_MINUTES);
            start[2] = dialog.GetItemText(CTimeSpinDlg::IDC_SECONDS);
        })
        .Type(CTimeSpinDlg::IDC_HOURS, "30")
        .Type(CTimeSpinDlg::IDC_MINUTES, "25")
        .Type(CTimeSpinDlg::IDC_SECONDS, "5")
        .Press(1);
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_TRUE(driver.Verify());
    EXPECT_EQ(start[0], "0");
    EXPECT_EQ(start[1], "0");
    EXPECT_EQ(start[2], "0");
    // 108000 + 1500 + 5 = 109505 seconds.
    EXPECT_EQ(dialog.TotalSeconds(), 30 * 3600 + 25 * 60 + 5);
    EXPECT_TRUE(dialog.windowTitle().isEmpty());
}

// Hours have no range check: a negative hour is taken, and a total below 0 is a count-down
// with no time left.
TEST_F(TimePanes, ANegativeHourIsTakenAndLeavesNoTimeToCount)
{
    CTimerDockPane* t = Timer();
    ModalDriver driver;
    driver.Expect("273")
        .Type(CTimeSpinDlg::IDC_HOURS, "-1")
        .Type(CTimeSpinDlg::IDC_MINUTES, "30")
        .Type(CTimeSpinDlg::IDC_SECONDS, "5")
        .Press(1)
        .Do([](QWidget* w) {
            // The rejection is queued, so the dialog closes only after this step has returned to
            // the driver.
            if (w->isVisible())  // refused: cancelled, so that the test ends
                QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection);
        });
    Run(t, CTimerDockPane::ID_TIMER_SET);
    EXPECT_TRUE(driver.Verify());
    EXPECT_EQ(m_boxes.Count(), 0u) << "no validation message";
    // The sum is stored as it is, -3600 + 1800 + 5 = -1795; only the text is held at zero.
    EXPECT_EQ(t->m_remaining, -3600 + 30 * 60 + 5);
    EXPECT_EQ(t->m_timeItem.Text(), "00:00:00");
    Run(t, CTimerDockPane::ID_TIMER_START);
    // No time has passed since the start, yet this tick stops the count-down and replaces the
    // negative remainder with 0.
    t->UpdateCountdown();
    EXPECT_FALSE(t->m_running);
    EXPECT_EQ(t->m_remaining, 0);
    EXPECT_EQ(t->m_timeItem.Text(), "00:00:00");
}

TEST_F(TimePanes, SpinStepsItsEditWithinItsRange)
{
    CTimeSpinDlg dialog;
    // Values are copied out while the dialog runs and compared afterwards; a -1 left in place
    // shows that the step did not get that far.
    struct Seen {
        int lo = -1, hi = -1;
        QLineEdit* buddy = nullptr;
    } spins[3];
    std::string hours[3];
    ModalDriver driver;
    driver.Expect("273")
        .Do([&](QWidget*) {
            const int ids[3][2] = {{CTimeSpinDlg::IDC_HOURS_SPIN, CTimeSpinDlg::IDC_HOURS},
                                   {CTimeSpinDlg::IDC_MINUTES_SPIN, CTimeSpinDlg::IDC_MINUTES},
                                   {CTimeSpinDlg::IDC_SECONDS_SPIN, CTimeSpinDlg::IDC_SECONDS}};
            for (int i = 0; i < 3; ++i) {
                auto* spin = dialog.ItemAs<pf::UpDown>(ids[i][0]);
                // Inside the lambda a failed ASSERT leaves only the lambda, so the driver still
                // cancels the dialog and DoModal returns.
                ASSERT_NE(spin, nullptr);
                spins[i] = {spin->Lower(), spin->Upper(), spin->Buddy()};
                EXPECT_EQ(static_cast<QWidget*>(spin->Buddy()), dialog.Item(ids[i][1]));
            }
            auto* up = dialog.ItemAs<pf::UpDown>(CTimeSpinDlg::IDC_HOURS_SPIN);
            // Writing the edit directly and then clicking shows that the control steps from the
            // edit's present text: 22 goes to 23, and the next click stays there instead of
            // wrapping to 0.
            dialog.SetItemText(CTimeSpinDlg::IDC_HOURS, "22");
            up->UpButton()->click();
            hours[0] = dialog.GetItemText(CTimeSpinDlg::IDC_HOURS);
            up->UpButton()->click();
            hours[1] = dialog.GetItemText(CTimeSpinDlg::IDC_HOURS);
            dialog.SetItemText(CTimeSpinDlg::IDC_HOURS, "0");
            up->DownButton()->click();
            hours[2] = dialog.GetItemText(CTimeSpinDlg::IDC_HOURS);
        })
        .Press(2);
    dialog.DoModal();
    EXPECT_TRUE(driver.Verify());
    EXPECT_EQ(spins[0].lo, 0);
    EXPECT_EQ(spins[0].hi, 23);
    EXPECT_EQ(spins[1].hi, 59);
    EXPECT_EQ(spins[2].hi, 59);
    EXPECT_EQ(hours[0], "23");
    EXPECT_EQ(hours[1], "23") << "no further than 23";
    EXPECT_EQ(hours[2], "0");
}

// Floating, the clock and the timer never get less high than their text (a border dragged
// up stops there): in the default font, or in a smaller one the user chose; one made larger
// goes back down to the default.
TEST_F(TimePanes, AFloatingClockOrTimerKeepsAtLeastTheHeightOfItsText)
{
    for (int which = 0; which < 2; ++which) {
        // The cast gives both branches of the conditional a common type; the two pane classes are
        // otherwise unrelated pointers to the compiler.
        CSingleItemPane* pane = which == 0 ? static_cast<CSingleItemPane*>(Clock()) : Timer();
        SCOPED_TRACE(pane->Title());
        pane->FloatAt(QPoint(300, 300));
        pane->ShowNow(true);
        Pump(500);
        // The least height follows the widest text the item allows for, so the expectation
        // measures that and not just what is shown now.
        const std::string text = pane->m_timeItem.WidestText();
        // 15 for the default font plus the margins of 8 gives 23. The later steps compare with
        // this value, hence the ASSERT that the pane starts at it.
        const int natural = FakeExtent(DefaultPaneFont(), text).cy + 8;
        ASSERT_EQ(pane->ShownSize().height(), natural);
        EXPECT_EQ(pane->Surface()->minimumSize().height(), natural);
        EXPECT_GE(pane->minimumSize().height(), natural) << "what the window manager is told";

        // Dragged (as the window manager would) to 2 pixels: it stays at its text's height.
        pane->resize(pane->width(), 2);
        Pump(50);
        EXPECT_EQ(pane->ShownSize().height(), natural);

        // Made three times as high by the user: the font follows, and it may go back down.
        pane->resize(pane->width(), pane->height() + 2 * natural);
        Pump(50);
        pane->RepaintContent();
        Pump(50);
        // Font heights are negative, so sizes are compared without their sign. The grown font must
        // not raise the minimum, or the user could never shrink the pane again.
        EXPECT_GT(std::abs(pane->m_timeItem.m_logFont.height), std::abs(DefaultPaneFont().height));
        EXPECT_EQ(pane->Surface()->minimumSize().height(), natural);

        // A smaller font chosen for it: the least height follows it.
        pf::LogFont small = DefaultPaneFont();
        // -15 / 2 = -7, so the minimum falls from 23 to 7 + 8 = 15. The width of 0 leaves the
        // character width to follow the height.
        small.height = small.height / 2;
        small.width = 0;
        pane->m_timeItem.SetFont(small, 0);
        pane->Relayout(false);
        Pump(50);
        EXPECT_EQ(pane->Surface()->minimumSize().height(), FakeExtent(small, text).cy + 8);
    }
}

TEST_F(TimePanes, BorderLinesOfClockAndTimer)
{
    CClockDockPane* c = Clock();
    CTimerDockPane* t = Timer();
    Pump(20);
    const QImage ci = Grab(c->Surface());
    const QImage ti = Grab(t->Surface());
    const pf::COLORREF shadow = c->Look().shadow, highlight = c->Look().highlight, frame = c->Look().frame;
    // Sunken: the first lines in the shadow, the second in the highlight.
    const int cw = c->m_width, ch = c->m_height, tw = t->m_width, th = t->m_height;
    // Lines are sampled at the middle of their length, away from the corners, where the two panes
    // end their lines differently.
    EXPECT_EQ(PixelAt(ci, cw / 2, 2), shadow) << "the clock's top line at y = 2";
    EXPECT_EQ(PixelAt(ti, tw / 2, 4), shadow) << "the timer's top line at y = 4";
    EXPECT_NE(PixelAt(ti, tw / 2, 2), shadow);
    EXPECT_EQ(PixelAt(ti, 5, 4), shadow);
    // One pixel above the corner is free of shadow, so the timer's left line at x = 5 starts at y
    // = 4 and does not run up to the pane's edge.
    EXPECT_NE(PixelAt(ti, 5, 3), shadow);
    EXPECT_EQ(PixelAt(ci, cw / 2, ch - 3), highlight);
    EXPECT_EQ(PixelAt(ti, tw / 2, th - 3), highlight);
    // The clock's bottom line stops at x = 5; the timer's reaches x = 4.
    EXPECT_EQ(PixelAt(ci, 5, ch - 3), highlight);
    EXPECT_EQ(PixelAt(ci, 4, ch - 3), frame);
    EXPECT_EQ(PixelAt(ti, 4, th - 3), highlight);
    EXPECT_EQ(PixelAt(ti, 3, th - 3), frame);
    EXPECT_EQ(PixelAt(ti, 5, th / 2), shadow);
}

TEST_F(TimePanes, RecordsReadByAnIndependentDecoder)
{
    CClockDockPane* c = Clock();
    CTimerDockPane* t = Timer();
    c->UpdateTime();
    Run(c, CClockDockPane::ID_CLOCK_MILITARY);
    Run(t, CTimerDockPane::ID_TIMER_10);
    Run(t, CTimerDockPane::ID_TIMER_START);
    const std::vector<std::uint8_t> clock = Record(*c);
    const std::vector<std::uint8_t> timer = Record(*t);
    // The item takes 108 bytes in both records and the pane's size 8. The clock puts four integers
    // in front, 16 + 108 + 8 = 132; the timer only two, 8 + 108 + 8 = 124.
    ASSERT_EQ(clock.size(), 132u);
    ASSERT_EQ(timer.size(), 124u);
    const auto clockPath = TestDir() / "clock.bin";
    const auto timerPath = TestDir() / "timer.bin";
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the decoder opens it.
    std::ofstream(clockPath, std::ios::binary).write(reinterpret_cast<const char*>(clock.data()), std::streamsize(clock.size()));
    std::ofstream(timerPath, std::ios::binary).write(reinterpret_cast<const char*>(timer.data()), std::streamsize(timer.size()));
    // Unpacks by fixed little-endian offsets without using the archive code, so a mistake made
    // alike in writing and reading still shows up.
    const char* decoder = R"(
import struct, sys
def item(data, at):
    x, y, cx, cy, height, width = struct.unpack_from("<6i", data, at)
    face = data[at + 68:at + 100].rstrip(b"\0").decode()
    return "%d,%d %dx%d %d %s" % (x, y, cx, cy, height, face)
clock = open(sys.argv[1], "rb").read()
ident, visible, flags, military = struct.unpack_from("<4i", clock, 0)
w, h = struct.unpack_from("<2i", clock, 124)
print("clock %x %d %d %d %s %d %d" % (ident, visible, flags, military, item(clock, 16), w, h))
timer = open(sys.argv[2], "rb").read()
ident, visible = struct.unpack_from("<2i", timer, 0)
w, h = struct.unpack_from("<2i", timer, 116)
print("timer %x %d %s %d %d" % (ident, visible, item(timer, 8), w, h))
)";
    const ProcessResult r = RunProcess({Python(), "-c", decoder, clockPath.string(), timerPath.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The clock was switched to military before saving, so its item is 8 x 7 = 56 wide and matches
    // the timer's.
    EXPECT_EQ(r.out, "clock e8e0 1 8 1 8,4 56x15 -15 Arial 72 23\n"
                     "timer e8e1 1 8,4 56x15 -15 Arial 72 23\n");

    // Read back: military 1 with flags 0 reads as military; the timer is stopped at zero.
    std::vector<std::uint8_t> older = clock;
    // Offset 8 holds the low byte of the little-endian flags; clearing it turns the stored 8 into
    // 0 and leaves the military field at 1.
    older[8] = 0;
    // The old pane is destroyed before its successor is created, since both use the same id on the
    // same frame.
    m_clock.reset();
    CClockDockPane* c2 = Clock();
    {
        pf::Archive ar{std::span<const std::uint8_t>(older)};
        c2->Serialize(ar);
        // Nothing may be left over: reading has to consume exactly what writing produced, or
        // whatever follows in a shared archive would be read from the wrong place.
        EXPECT_EQ(ar.RemainingBytes(), 0u);
    }
    EXPECT_TRUE(c2->m_military);
    // The flags are brought back in line with the military field on reading, despite the stored 0.
    EXPECT_EQ(c2->m_timeFormatFlags, 8);
    c2->UpdateTime();
    EXPECT_EQ(c2->m_timeItem.Text(), "14:05:09");
    m_timer.reset();
    CTimerDockPane* t2 = Timer();
    {
        pf::Archive ar{std::span<const std::uint8_t>(timer)};
        t2->Serialize(ar);
        EXPECT_EQ(ar.RemainingBytes(), 0u);
    }
    EXPECT_FALSE(t2->m_running);
    // The record was written while ten minutes were running, but it carries only the pane's id,
    // visibility, item layout and size, so no time left comes back with it.
    EXPECT_EQ(t2->m_remaining, 0);
    EXPECT_EQ(t2->m_timeItem.Text(), "00:00:00");
}
