// Worker threads read settings and units while the user-interface thread replaces them.
#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "model/core/AppSettings.h"
#include "model/core/UnitSettings.h"
#include "tests/support/TestEnv.h"

// The worker accepts only the two complete texts, so a mixture of both, or a partly written one,
// counts as torn.
TEST(AppSettingsThreads, WorkerReadsWhileTheValueIsReplaced)
{
    CAppSettings settings((helmora::test::TestDir() / "helmora.ini").string());
    // Long texts, so that every assignment allocates and releases storage.
    const std::string a = "/home/sailor/.local/share/helmora/sounds-and-logs-first-place/";
    const std::string b = "/media/usb/helmora/sounds-and-logs-second-place-with-a-longer-name/";
    // Set before the worker starts, so that its first read already finds one of the two accepted
    // texts.
    settings.SetValue(AppSetting::LoadSaveDirectory, a);

    std::atomic<bool> stop{false};
    std::atomic<long> reads{0};
    std::atomic<long> torn{0};
    std::thread worker([&] {
        while (!stop.load()) {
            std::string v = settings.Value(AppSetting::LoadSaveDirectory);
            if (v != a && v != b)
                ++torn;
            // The results don't matter: these calls add concurrent reads, the first of a setting
            // that the other thread is rewriting.
            settings.IsOn(AppSetting::PlaceHelmoraOnTopWhenAlarmTriggered);
            settings.IsOn(AppSetting::AutopilotTurnWithoutPrompting);
            ++reads;
        }
    });
    std::thread ui([&] {
        for (int i = 0; i < 20000; ++i) {
            // Starts with b and alternates, so each assignment changes the stored text.
            settings.SetValue(AppSetting::LoadSaveDirectory, i % 2 ? a : b);
            settings.SetValue(AppSetting::PlaceHelmoraOnTopWhenAlarmTriggered, i % 2 ? "T" : "F");
        }
    });
    ui.join();
    // The writer may finish before the worker has run much; waiting for 1000 reads keeps the test
    // from passing with hardly any.
    while (reads.load() < 1000)
        std::this_thread::yield();
    stop = true;
    worker.join();
    EXPECT_EQ(torn.load(), 0);
}

TEST(AppSettingsThreads, UnitsReadWhileTheCodeIsReread)
{
    CAppSettings settings((helmora::test::TestDir() / "helmora.ini").string());
    CUnitSettings units(settings);
    std::atomic<bool> stop{false};
    std::atomic<long> reads{0};
    std::atomic<long> wrong{0};
    std::thread worker([&] {
        while (!stop.load()) {
            std::string text = units.FormatDistance(1.852);
            // 1.852 km is exactly one nautical mile, or 1.852 / 1.609344 = 1.151 statute miles. A
            // number paired with the other unit's suffix would match neither text.
            if (text != "1.000 nm" && text != "1.151 mi")
                ++wrong;
            units.DepthFromMeters(10);
            ++reads;
        }
    });
    for (int i = 0; i < 20000; ++i) {
        settings.SetValue(AppSetting::StandardUnits, i % 2 ? "NNN" : "UUU");
        // The new code is read from the settings here, while the worker may be in the middle of
        // formatting.
        units.ReadCode();
    }
    while (reads.load() < 1000)
        std::this_thread::yield();
    stop = true;
    worker.join();
    EXPECT_EQ(wrong.load(), 0);
}
