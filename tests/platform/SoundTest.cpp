// The sound service: WAV files found without regard to case, their playing time from the
// header, and the Qt service over QSoundEffect, whose every wait ends (no audio device here,
// a missing file, a stop from another thread). WAV files are made by sox.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "platform/services/Sound.h"
#include "platform/services/SoundFake.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::filesystem::path Sox(const std::string& name, const std::string& seconds)
{
    const std::filesystem::path path = helmora::test::TestDir() / name;
    const auto r = helmora::test::RunProcess({"sox", "-n", "-r", "8000", "-b", "16", "-c", "1", path.string(), "synth",
                                              seconds, "sine", "880"});
    EXPECT_EQ(r.exitCode, 0) << "sox: " << r.err;
    return path;
}

// Runs the Qt event loop of this (the GUI) thread until done or the time passes.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = Clock::now() + limit;
    while (!done() && Clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

TEST(SoundFiles, NamesAreFoundWithoutRegardToCase)
{
    const auto dir = helmora::test::TestDir();
    std::ofstream(dir / "XTE.WAV") << "x";
    std::filesystem::create_directory(dir / "bbound.wav");
    EXPECT_EQ(pf::FindSoundFile(dir.string(), "xte.wav"), (dir / "XTE.WAV").string());
    EXPECT_EQ(pf::FindSoundFile(dir.string(), "XTE.WAV"), (dir / "XTE.WAV").string());
    EXPECT_FALSE(pf::FindSoundFile(dir.string(), "WDEPTH.WAV"));
    EXPECT_FALSE(pf::FindSoundFile(dir.string(), "BBOUND.WAV")) << "a directory is no sound";
    EXPECT_FALSE(pf::FindSoundFile((dir / "missing").string(), "XTE.WAV"));
    EXPECT_FALSE(pf::FindSoundFile("", "XTE.WAV"));
}

TEST(SoundFiles, ThePlayingTimeComesFromTheHeader)
{
    EXPECT_EQ(pf::WavDuration(Sox("a.wav", "0.3").string()), 300ms);
    EXPECT_EQ(pf::WavDuration(Sox("b.wav", "2").string()), 2000ms);
    const auto dir = helmora::test::TestDir();
    std::ofstream(dir / "text.wav") << "not a sound at all";
    EXPECT_FALSE(pf::WavDuration((dir / "text.wav").string()));
    // Cut inside its header.
    {
        std::ifstream in(dir / "a.wav", std::ios::binary);
        std::string head(30, '\0');
        in.read(head.data(), 30);
        std::ofstream(dir / "cut.wav", std::ios::binary) << head;
    }
    EXPECT_FALSE(pf::WavDuration((dir / "cut.wav").string()));
    EXPECT_FALSE(pf::WavDuration((dir / "missing.wav").string()));
}

// Without an audio device the effects are made all the same: their loading, their errors
// and their waits are the paths under test.
TEST(QtSound, PlayingOnceReturnsWithinItsTimeOutFromAnyThread)
{
    const std::string wav = Sox("XTE.WAV", "0.3").string();
    auto sound = pf::MakeQtSoundService(false);

    // On the GUI thread.
    auto start = Clock::now();
    sound->Play(wav, pf::SoundMode::Once, 1s);
    EXPECT_LT(Clock::now() - start, 1500ms);
    start = Clock::now();
    sound->Play("/nonexistent/XTE.WAV", pf::SoundMode::Once, 1s);
    EXPECT_LT(Clock::now() - start, 1500ms);

    // On a worker, while the GUI thread runs its loop.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        sound->Play(wav, pf::SoundMode::Once, 1s);
        done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }, 10s));
    worker.join();
}

TEST(QtSound, StopEndsAWaitAndALoop)
{
    const std::string wav = Sox("long.wav", "20").string();
    auto sound = pf::MakeQtSoundService(false);
    std::atomic<bool> done{false};
    const auto start = Clock::now();
    std::thread worker([&] {
        sound->Play(wav, pf::SoundMode::Once, 30s);
        done = true;
    });
    PumpUntil([] { return false; }, 200ms);
    sound->Stop();
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }, 5s));
    EXPECT_LT(Clock::now() - start, 10s);
    worker.join();

    sound->Play(wav, pf::SoundMode::Loop, 1s); // returns at once
    PumpUntil([] { return false; }, 100ms);
    sound->Stop();
    PumpUntil([] { return false; }, 100ms);
}

TEST(QtSound, WithoutAnAudioDeviceNothingIsWaitedFor)
{
    const std::string wav = Sox("XTE.WAV", "2").string();
    auto sound = pf::MakeQtSoundService();
    const auto start = Clock::now();
    std::thread worker([&] { sound->Play(wav, pf::SoundMode::Once, 30s); });
    PumpUntil([] { return false; }, 300ms);
    worker.join();
    EXPECT_LT(Clock::now() - start, 5s);
}

TEST(QtSound, TheInstalledServiceIsFoundAndASilentOneStandsInForNone)
{
    auto previous = pf::SetSoundService(nullptr);
    auto silent = pf::CurrentSoundService();
    ASSERT_NE(silent, nullptr);
    const auto start = Clock::now();
    silent->Play("/x.wav", pf::SoundMode::Once, 10s);
    EXPECT_LT(Clock::now() - start, 1s);
    auto fake = std::make_shared<pf::FakeSoundService>();
    pf::SetSoundService(fake);
    EXPECT_EQ(pf::CurrentSoundService(), fake);
    pf::SetSoundService(previous);
}

TEST(FakeSound, AHeldSoundWaitsUntilReleasedStoppedOrTimedOut)
{
    pf::FakeSoundService fake;
    fake.Hold(true);
    std::thread worker([&] { fake.Play("a.wav", pf::SoundMode::Once, 30s); });
    ASSERT_TRUE(fake.WaitUntilWaiting(5s));
    fake.Stop();
    worker.join();
    EXPECT_FALSE(fake.Waiting());
    const auto start = Clock::now();
    fake.Play("b.wav", pf::SoundMode::Once, 50ms);
    EXPECT_GE(Clock::now() - start, 50ms);
    EXPECT_EQ(fake.PlayCount(), 2u);
}

} // namespace
