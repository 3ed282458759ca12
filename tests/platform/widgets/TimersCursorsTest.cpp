// Window timers, cursors, the wait-cursor guard and the beep counter.
#include "platform/widgets/Beep.h"
#include "platform/widgets/Cursors.h"
#include "platform/widgets/WindowTimers.h"
#include "tests/support/GuiFixture.h"

#include <cerrno>
#include <thread>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

using namespace helmora::test;

class TimersCursors : public GuiFixture {};

TEST_F(TimersCursors, TimersTickByIdUntilKilledAndKeepTickingInAModalLoop)
{
    std::map<std::uint32_t, int> ticks;
    pf::WindowTimers timers([&](std::uint32_t id) { ++ticks[id]; });
    EXPECT_FALSE(timers.Kill(17)) << "killing a timer that does not run is harmless";
    EXPECT_FALSE(timers.Set(17, 0));
    ASSERT_TRUE(timers.Set(17, 10));
    ASSERT_TRUE(timers.Set(0, 15));
    EXPECT_EQ(timers.PeriodMs(17), 10);

    // A modal dialog's own loop runs for a while: the timers go on.
    QDialog dialog;
    QTimer::singleShot(120, &dialog, &QDialog::accept);
    dialog.exec();
    EXPECT_GE(ticks[17], 4);
    EXPECT_GE(ticks[0], 3);

    EXPECT_TRUE(timers.Kill(17));
    const int at = ticks[17];
    Pump(60);
    EXPECT_EQ(ticks[17], at);
    EXPECT_GT(ticks[0], 3);
    EXPECT_TRUE(timers.Set(0, 1000));  // a running id restarts with the new period
    EXPECT_EQ(timers.PeriodMs(0), 1000);
}

// A timer the system cannot give says why: where the failed call left no errno, the failure
// says so with 0; a period that is not positive is EINVAL; a start that works clears it.
TEST_F(TimersCursors, ASetThatFailsKeepsTheErrnoItLeft)
{
    pf::WindowTimers timers([](std::uint32_t) {});
    EXPECT_FALSE(timers.Set(3, -5));
    EXPECT_EQ(timers.LastErrno(), EINVAL);
    ASSERT_TRUE(timers.Set(3, 1000));
    EXPECT_EQ(timers.LastErrno(), 0);
    // A thread without an event loop has no timers: the set fails without a stale errno.
    bool set = true;
    int error = -1;
    std::thread worker([&] {
        pf::WindowTimers elsewhere([](std::uint32_t) {});
        errno = ENOENT;  // left over from an earlier call
        set = elsewhere.Set(0, 1000);
        error = elsewhere.LastErrno();
    });
    worker.join();
    EXPECT_FALSE(set);
    EXPECT_EQ(error, 0);
}

TEST_F(TimersCursors, AWindowDestroyedByItsOwnTimerTickIsSafe)
{
    struct Owner {
        std::unique_ptr<pf::WindowTimers> timers;
    };
    auto owner = std::make_unique<Owner>();
    int ticks = 0;
    owner->timers = std::make_unique<pf::WindowTimers>([&](std::uint32_t) {
        ++ticks;
        owner.reset();  // the splash window closes itself from its tick
    });
    owner->timers->Set(12345, 5);
    Pump(60);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(owner, nullptr);
}

TEST_F(TimersCursors, ViewTimersReachOnTimerAndStopWhenTheDocumentCloses)
{
    StandInView* view = OpenChart("A");
    view->SetTimer(17, 10);
    const std::string tick = view->Name() + " timer 17";
    const auto ticks = [&] { return std::count(Journal().begin(), Journal().end(), tick); };
    // Two ticks of 10 ms, however long a loaded machine takes to give them.
    QElapsedTimer waited;
    waited.start();
    while (ticks() < 2 && waited.elapsed() < 10000)
        Pump(10);
    EXPECT_GE(ticks(), 2);
    view->GetDocument()->OnCloseDocument();
    Journal().clear();
    Pump(50);
    EXPECT_EQ(ticks(), 0);
}

TEST_F(TimersCursors, CursorsComeWithTheirHotspots)
{
    struct Case {
        std::uint32_t id;
        QPoint hotspot;
    };
    for (const Case& c : {Case{138, {15, 15}}, Case{243, {15, 1}}, Case{248, {30, 30}}, Case{281, {15, 15}}}) {
        SCOPED_TRACE(c.id);
        const QCursor cursor = pf::LoadCursor(c.id);
        EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
        EXPECT_EQ(cursor.hotSpot(), c.hotspot);
        EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32));
    }
    EXPECT_FALSE(pf::HasCursor(999));
    EXPECT_EQ(pf::LoadCursor(999).shape(), Qt::ArrowCursor);
    EXPECT_EQ(pf::LoadStandardCursor(pf::StandardCursor::SizeAll).shape(), Qt::SizeAllCursor);
    EXPECT_EQ(pf::LoadStandardCursor(pf::StandardCursor::Wait).shape(), Qt::WaitCursor);
}

TEST_F(TimersCursors, TheWaitCursorIsRestoredOnEveryPathAndNests)
{
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    {
        pf::WaitCursor outer;
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        try {
            pf::WaitCursor inner;
            throw std::runtime_error("a failure while loading");
        } catch (const std::runtime_error&) {
        }
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(TimersCursors, BeepsAreCountedByKind)
{
    pf::MessageBeep(pf::BeepKind::Information);
    pf::MessageBeep(pf::BeepKind::Information);
    pf::MessageBeep(pf::BeepKind::Warning);
    EXPECT_EQ(pf::BeepCount(pf::BeepKind::Information), 2);
    EXPECT_EQ(pf::BeepCount(pf::BeepKind::Warning), 1);
    EXPECT_EQ(pf::BeepCount(pf::BeepKind::Simple), 0);
    EXPECT_EQ(pf::TotalBeepCount(), 3);
    pf::ResetBeepCounts();
    EXPECT_EQ(pf::TotalBeepCount(), 0);
}
