// The program's end in a child process, as main runs it: the frame closes, PostNcDestroy
// tears the model down and the frame is deleted, with the boat's threads running, a
// worker's box waiting for its answer, an alarm sound playing and the ship's log writing
// a line every pass. The child must return from all of it (the parent's time-out catches a
// hang) and exit cleanly under the address sanitizer.
#include "tests/app/frame/ModelFrameFixture.h"
#include "tests/model/support/SelfRun.h"

#include "app/MainFrame.h"
#include "app/ShellStandIns.h"
#include "model/core/AppSettings.h"
#include "model/core/MessageBox.h"
#include "model/core/UnitSettings.h"
#include "model/objects/NavObjectManager.h"
#include "model/vessel/BoatAlarms.h"
#include "model/vessel/NavBoat.h"
#include "model/vessel/NavVesselBase.h"
#include "platform/services/SoundFake.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <QApplication>
#include <QPalette>

namespace helmora::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kChildVariable = "HELMORA_FRAME_TEARDOWN_CHILD";

bool InChild()
{
    const char* v = std::getenv(kChildVariable);
    return v && *v;
}

bool NightInChild()
{
    const char* v = std::getenv(kChildVariable);
    return v && std::string(v) == "night";
}

std::uintmax_t FileSize(const std::filesystem::path& path)
{
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

// The child: the whole program's end over the running model.
TEST(FrameTeardownChild, EndsWithEverythingRunning)
{
    if (!InChild())
        GTEST_SKIP() << "run by FrameTeardown in a child process";
    InitFrameSymbolResources();
    ScriptedMessageBoxes boxes;
    auto sound = std::make_shared<pf::FakeSoundService>();
    const std::shared_ptr<pf::SoundService> previousSound = pf::SetSoundService(sound);
    ASSERT_NE(CreateAppSettings(), nullptr);
    ASSERT_NE(CreateUnitSettings(), nullptr);
    ASSERT_NE(CreateNavObjectManager(), nullptr);
    CNavVesselBase* boat = CreateOrFindBoat();
    ASSERT_NE(boat, nullptr);

    auto* frame = new CMainFrame;
    ASSERT_TRUE(frame->Create());
    ASSERT_TRUE(frame->Console()->CreatePanes(*frame));
    frame->Console()->SetDefaultLayout(*frame);
    frame->resize(900, 600);
    frame->show();
    g_pMainFrame = frame;
    const QPalette dayPalette = QApplication::palette();
    if (NightInChild())
        frame->OnToggleNightColors();
    frame->StartMainTimer();

    // The log writes a line at every pass of its thread (with the speed in the user's units).
    const std::filesystem::path log = std::filesystem::path(std::getenv("HOME")) / "ShipsLog.txt";
    boat->SetLogPath(log.string());
    boat->m_logInterval = 0;
    boat->SetLogging(true);
    boat->SetSimulation(true, true);
    boat->StartThreads();
    ASSERT_TRUE(boat->ThreadsRunning());
    ASSERT_TRUE(PumpUntil([&] { return FileSize(log) > 0; }, 10s)) << "the log writes";

    // An alarm sound played once, held by the sound service until it is stopped.
    const std::string dir = CAppSettings::DefaultValue(AppSetting::LoadSaveDirectory);
    std::filesystem::create_directories(dir);
    std::ofstream(dir + g_alarmWavNames[ALARM_BOUNDARY]) << "RIFF";
    boat->m_currentAlarm = ALARM_BOUNDARY;
    sound->Hold(true);
    std::thread alarm([boat] { boat->PlayAlarmSound(ALARM_SOUND_ONCE); });
    ASSERT_TRUE(sound->WaitUntilWaiting(10s)) << "the sound plays";

    // A worker's box that the GUI thread has not shown yet (no event is handled from here
    // on until the teardown has answered it).
    int workerAnswer = 0;
    std::thread worker([&] { workerAnswer = FormattedMessageBox("Worker", MB_OKCANCEL, "%s", "waiting"); });
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (PendingWorkerBoxCount() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(2ms);
    ASSERT_EQ(PendingWorkerBoxCount(), 1);

    // Alt+F4 as main sees it: the close, the end of the loop, the teardown, the frame gone.
    EXPECT_TRUE(frame->close());
    frame->PostNcDestroy();
    worker.join();
    EXPECT_EQ(workerAnswer, IDCANCEL);
    EXPECT_EQ(g_pBoat.load(), nullptr);
    EXPECT_EQ(g_pNavObjects, nullptr);
    EXPECT_EQ(g_pUnits, nullptr);
    sound->Release();
    alarm.join();
    delete frame;
    EXPECT_EQ(g_pMainFrame, nullptr);
    EXPECT_EQ(QApplication::palette(), dayPalette);
    DeleteAppSettings();
    pf::SetSoundService(previousSound);
}

TEST(FrameTeardown, EndsWithTheBoatsThreadsABoxAndASoundUnderway)
{
    if (InChild())
        GTEST_SKIP() << "the child itself";
    for (const char* mode : {"day", "night"}) {
        SCOPED_TRACE(mode);
        const ProcessResult r =
            RunTestInChild("FrameTeardownChild.EndsWithEverythingRunning", {{kChildVariable, mode}});
        EXPECT_FALSE(r.timedOut);
        EXPECT_TRUE(ChildPassed(r, "FrameTeardownChild.EndsWithEverythingRunning"));
        EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
    }
}

} // namespace
} // namespace helmora::test
