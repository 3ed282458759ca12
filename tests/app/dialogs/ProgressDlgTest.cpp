// The progress dialog: the estimate of the time left, the refresh every m_refreshEvery
// steps, the bar, and when it shows.
#include "app/dialogs/ProgressDlg.h"

#include "model/core/NavClock.h"
#include "tests/support/GuiFixture.h"

#include <map>

#include <gtest/gtest.h>

#include <QEvent>
#include <QProgressBar>
#include <QWidget>

namespace {

using helmora::test::GuiFixture;

// Installs a hook that stands in for the navigation clock while the object lives. Tests declare it
// before the dialog, so it is destroyed after it and the dialog can still ask for the time until
// its own end.
class FakeClock {
public:
    explicit FakeClock(std::time_t start) : m_now(start)
    {
        // The lambda captures this and reads m_now on each call, so Set takes effect without
        // installing the hook again. The object has to stay at the same address meanwhile.
        SetNavClock([this] { return NavTime(std::chrono::seconds(m_now)); });
    }
    // Replaces the hook that holds this, so that a later reading of the clock can't reach an m_now
    // that is gone.
    ~FakeClock() { SetNavClock({}); }
    void Set(std::time_t now) { m_now = now; }

private:
    std::time_t m_now;
};

// Counts the texts put into each control.
class SpiedProgress : public CProgressDlg {
public:
    // Keyed by control id. Reading an id that has had no text yet creates it with a count of 0, so
    // the tests need no setup.
    std::map<int, int> shown;

protected:
    // Counts first and then forwards to the base, so the dialog under test behaves as it would
    // without the spy.
    void ShowText(int id, const std::string& text) override
    {
        ++shown[id];
        CProgressDlg::ShowText(id, text);
    }
};

TEST(ProgressDlg, StartsWithTheDocumentedMembersAndTexts)
{
    FakeClock clock(5000);
    CProgressDlg dialog;
    EXPECT_EQ(dialog.m_step, 10);
    EXPECT_EQ(dialog.m_rangeLow, 0);
    EXPECT_EQ(dialog.m_rangeHigh, 100);
    EXPECT_EQ(dialog.m_position, 0);
    EXPECT_EQ(dialog.m_secondsPerItem, 10.0);
    EXPECT_EQ(dialog.m_refreshEvery, 10);
    EXPECT_EQ(dialog.m_stepsToRefresh, 1);
    EXPECT_EQ(dialog.GetItemText(1982), "Est. Time Left: 00:00:00");
    EXPECT_EQ(dialog.GetItemText(1984), "0");
    ASSERT_TRUE(dialog.CreateModeless(nullptr));
    // The start time is taken from the clock during creation, which is why the clock is set up
    // before the dialog.
    EXPECT_EQ(dialog.m_startTime, 5000);
    EXPECT_EQ(dialog.GetItemText(1982), "") << "emptied on initialisation";
    EXPECT_FALSE(dialog.isVisible()) << "no parent: created hidden";
}

TEST(ProgressDlg, EstimatesTheTimeLeft)
{
    struct Case {
        const char* name;
        int low, high, position;
        double preset;
        int elapsed;  // seconds since the dialog initialised
        const char* itemsLeft;
        const char* timeLeft;
    };
    // Items left are the high end minus the position, and not below 0. The seconds per item are
    // the elapsed time divided by the position, or the preset while the position is 0. With 40
    // seconds for 20 items, each takes 2 seconds, so the 80 left need 160 seconds, shown as
    // 00:02:40. In the rounding case, 1 second for 2 items leaves 0.5 seconds for the last one,
    // shown as 1.
    const Case cases[] = {
        {"before any item the preset is used", 0, 100, 0, 2.5, 40, "100", "Est. Time Left: 00:04:10"},
        {"no items left", 0, 50, 50, 10.0, 100, "0", "Est. Time Left: 00:00:00"},
        {"3725 seconds", 0, 3726, 1, 10.0, 1, "3725", "Est. Time Left: 01:02:05"},
        {"100 hours", 0, 3601, 1, 10.0, 100, "3600", "Est. Time Left: 100:00:00"},
        {"half a second rounds up", 0, 3, 2, 10.0, 1, "1", "Est. Time Left: 00:00:01"},
        {"measured, not the preset", 0, 100, 20, 10.0, 40, "80", "Est. Time Left: 00:02:40"},
        {"past the top no items are left", 0, 10, 15, 10.0, 30, "0", "Est. Time Left: 00:00:00"},
        // The range does not start at 0 and no item is done yet: the position differs from
        // the range's low end but nothing can be measured.
        {"a range from 5 keeps the preset", 5, 20, 0, 3.0, 10, "20", "Est. Time Left: 00:01:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh clock for each case puts the start at 100000, so the Set below makes the elapsed
        // time exactly c.elapsed.
        FakeClock clock(100000);
        CProgressDlg dialog;
        ASSERT_TRUE(dialog.CreateModeless(nullptr));
        dialog.m_secondsPerItem = c.preset;
        dialog.SetRange(c.low, c.high);
        // Written directly instead of by stepping, so UpdateEstimate is called once, with exactly
        // the state of the case.
        dialog.m_position = c.position;
        clock.Set(100000 + c.elapsed);
        dialog.UpdateEstimate();
        EXPECT_EQ(dialog.GetItemText(1984), c.itemsLeft);
        EXPECT_EQ(dialog.GetItemText(1982), c.timeLeft);
    }
}

TEST(ProgressDlg, RefreshesTheTextsEveryRefreshStepsTheFirstAtOnce)
{
    FakeClock clock(0);
    SpiedProgress dialog;
    ASSERT_TRUE(dialog.CreateModeless(nullptr));
    dialog.SetRange(0, 250);
    dialog.SetStep(1);
    dialog.m_refreshEvery = 10;
    std::vector<int> refreshedAt;
    for (int step = 1; step <= 25; ++step) {
        const int before = dialog.shown[1984];
        dialog.StepIt();
        // Holds after every step, refreshing or not: the two texts are written together or not at
        // all.
        EXPECT_EQ(dialog.shown[1984], dialog.shown[1982]);
        if (dialog.shown[1984] != before)
            refreshedAt.push_back(step);
    }
    // m_stepsToRefresh starts at 1, so the first step refreshes, and the next refreshes follow 10
    // steps apart.
    EXPECT_EQ(refreshedAt, (std::vector<int>{1, 11, 21}));
    EXPECT_EQ(dialog.m_position, 25);
    // 250 - 21 = 229. The position is already 25, but the text waits for the refresh at step 31.
    EXPECT_EQ(dialog.GetItemText(1984), "229") << "the texts of step 21";
    auto* bar = dialog.ItemAs<QProgressBar>(1510);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->value(), 25) << "the bar follows every step";
    EXPECT_EQ(bar->maximum(), 250);
}

TEST(ProgressDlg, PaintsAtMostAtItsPaceWhileTheTextsFollowEveryRefresh)
{
    FakeClock clock(0);
    SpiedProgress dialog;
    ASSERT_TRUE(dialog.CreateModeless(nullptr));
    dialog.SetRange(0, 100);
    dialog.SetStep(1);
    dialog.m_refreshEvery = 1;
    // Far more than the steps take: only the first refresh paints.
    dialog.m_paintEverySeconds = 3600.0;
    for (int step = 1; step <= 5; ++step)
        dialog.StepIt();
    // The spy counts calls of ShowText, and here they stand for painting. Five refreshes lead to
    // one call, yet GetItemText below gives the newest text, 100 - 5 = 95, so the stored text
    // doesn't depend on ShowText.
    EXPECT_EQ(dialog.shown[1984], 1);
    EXPECT_EQ(dialog.shown[1982], 1);
    EXPECT_EQ(dialog.GetItemText(1984), "95") << "the texts of the last step";
    // Without a pace every refresh paints.
    dialog.m_paintEverySeconds = 0.0;
    dialog.StepIt();
    EXPECT_EQ(dialog.shown[1984], 2);
    EXPECT_EQ(dialog.GetItemText(1984), "94");
}

TEST(ProgressDlg, StepsAsTheSaveProgressOfTheObjectManager)
{
    CProgressDlg dialog;
    ASSERT_TRUE(dialog.CreateModeless(nullptr));
    dialog.SetStep(3);
    // Stepping through the interface has to move the dialog by its own step size: two calls of 3
    // give 6.
    INavSaveProgress& progress = dialog;
    progress.Step();
    progress.Step();
    EXPECT_EQ(dialog.m_position, 6);
}

class ProgressShown : public GuiFixture {};

TEST_F(ProgressShown, ShowsOnlyOverAVisibleWindowThatIsNotMinimised)
{
    struct Case {
        const char* name;
        int state;  // 0 hidden, 1 shown, 2 minimised
        bool shown;
    };
    const Case cases[] = {{"hidden parent", 0, false}, {"visible parent", 1, true}, {"minimised parent", 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the dialog so that it is destroyed after it. A QWidget deletes the
        // children it still has, and the dialog is on the stack.
        QWidget parent;
        parent.setGeometry(50, 50, 600, 400);
        if (c.state == 1)
            parent.show();
        else if (c.state == 2)
            parent.showMinimized();
        // Lets the window events be handled before CreateModeless looks at the state of the
        // parent.
        Pump(20);
        CProgressDlg dialog;
        ASSERT_TRUE(dialog.CreateModeless(&parent));
        EXPECT_EQ(dialog.isVisible(), c.shown);
        EXPECT_EQ(dialog.parentWidget(), &parent);
        EXPECT_FALSE(dialog.isModal());
        dialog.SetRange(0, 5);
        dialog.SetStep(1);
        dialog.StepIt();  // the work goes on either way
        EXPECT_EQ(dialog.GetItemText(1984), "4");
    }
}

class PaintCounter : public QObject {
public:
    int paints = 0;
    // Returning false lets the event go on to the control, so counting doesn't stop the painting.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST_F(ProgressShown, PaintsTheTextsBeforeStepItReturns)
{
    CProgressDlg dialog;
    ASSERT_TRUE(dialog.CreateModeless(&Frame()));
    ASSERT_TRUE(dialog.isVisible());
    PaintCounter items, time;
    // The filters go in after creation, so paints from showing the dialog up to here aren't
    // counted.
    dialog.Item(1984)->installEventFilter(&items);
    dialog.Item(1982)->installEventFilter(&time);
    dialog.SetStep(1);
    dialog.StepIt();  // no event loop runs between this and the checks
    // At least one, because Qt may deliver more than one paint event for a single change.
    EXPECT_GE(items.paints, 1);
    EXPECT_GE(time.paints, 1);
    // With the default of 10 steps between refreshes, the next one after the first step comes at
    // step 11, so the second step must leave the count alone.
    const int before = items.paints;
    dialog.StepIt();  // no refresh on the second step
    EXPECT_EQ(items.paints, before);
}

TEST(ProgressTimeLeft, FormatsHoursMinutesSeconds)
{
    EXPECT_EQ(FormatTimeLeft(0), "Est. Time Left: 00:00:00");
    EXPECT_EQ(FormatTimeLeft(59), "Est. Time Left: 00:00:59");
    EXPECT_EQ(FormatTimeLeft(3600), "Est. Time Left: 01:00:00");
    EXPECT_EQ(FormatTimeLeft(3725), "Est. Time Left: 01:02:05");
    // Hours are padded to two digits but neither wrap at 24 nor get cut: 3600061 seconds are 1000
    // hours and 61 seconds, the latter shown as 01:01.
    EXPECT_EQ(FormatTimeLeft(1000 * 3600 + 61), "Est. Time Left: 1000:01:01");
}

} // namespace
