// Stopping the boat's threads on the GUI thread while an arrival question is open there (a
// modal box with its own event loop, as QMessageBox::exec runs one) and the alarm thread
// waits on a sound played through Qt Multimedia: the real box port and the real sound
// service, under the address checker.
#include <atomic>
#include <chrono>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include "model/core/MessageBox.h"
#include "tests/model/vessel/VesselTestSupport.h"
#include "tests/support/ScriptedMessageBoxes.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using vesseltest::VesselFixture;

class ModalBoxes final : public IMessageBoxBackend {
public:
    int Show(const MessageBoxRequest& request) override
    {
        ++shown;
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (release)
                loop.quit();
        });
        poll.start(5);
        loop.exec();
        return EscapeAnswer(request.type);
    }
    std::atomic<int> shown{0};
    std::atomic<bool> release{false};
};

class VesselShutdown : public VesselFixture {};

TEST_F(VesselShutdown, StoppingWithABoxOpenAndASoundPlayingReturns)
{
    auto qtSound = pf::MakeQtSoundService(false); // the effect is made even without a device
    pf::SetSoundService(qtSound);
    auto boxes = std::make_shared<ModalBoxes>();
    auto previousBoxes = SetMessageBoxBackend(boxes);
    WriteWav("BBOUND.WAV", 20000);

    boat->SetPositionQuiet(LatLon(10, 20));
    boat->SetLogPath("/dev/null");
    boat->SetLogging(true);
    boat->SetSimulation(true, true);
    boat->StartStopTrack(true, false, true, false, 0, 1, 0, false, 0);
    CNavMark* mark = MakeMark(LatLon(10, 20.0001));
    mark->Activate(boat); // reached: its question opens
    boat->m_alarmSound[ALARM_BOUNDARY] = ALARM_SOUND_ONCE;
    boat->StartThreads();

    // Once the question is open (inside its own loop), the boat crosses a boundary (its
    // sound plays once, 20 s), and then the program closes.
    Clock::duration took{};
    bool stopped = false;
    int ticksSinceCrossing = -1;
    QTimer close;
    QObject::connect(&close, &QTimer::timeout, [&] {
        if (boxes->shown.load() == 0 || stopped)
            return;
        if (ticksSinceCrossing < 0) {
            boat->m_alarmObjects.Set(ALARM_BOUNDARY, {1, "Reef", AlarmObjectKind::Boundary});
            boat->m_alarmSignals.Raise(ALARM_BOUNDARY);
        }
        if (++ticksSinceCrossing < 6)
            return;
        const auto start = Clock::now();
        boat->StopThreads();
        took = Clock::now() - start;
        stopped = true;
        boxes->release = true;
    });
    close.start(50);
    EXPECT_TRUE(helmora::test::PumpUntil([&] { return stopped; }, 30s));
    EXPECT_LT(took, 5s);
    EXPECT_FALSE(boat->ThreadsRunning());
    // The question, and the alarm's box too when its sound ended before the close (without
    // an audio device Qt may end it at once).
    EXPECT_GE(boxes->shown.load(), 1);
    EXPECT_LE(boxes->shown.load(), 2);
    EXPECT_EQ(PendingWorkerBoxCount(), 0);
    helmora::test::PumpUntil([] { return false; }, 100ms); // the effect is deleted on this thread

    SetMessageBoxBackend(previousBoxes);
}

} // namespace
