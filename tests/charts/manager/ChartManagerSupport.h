#pragma once
// What the chart-manager tests share: a settings object whose chart directory is a
// folder of the test's own, the database read back as its record classes and names,
// and a progress window that notes what it is told.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "charts/manager/ChartManager.h"
#include "charts/manager/InstalledChartList.h"
#include "model/core/AppSettings.h"
#include "platform/core/Archive.h"
#include "platform/core/File.h"

namespace chartman_test {

namespace fs = std::filesystem;

// g_pSettings for the test's lifetime, with ChartDirectory = dir (which it creates) and
// ThumbNailDirectory the folder thumbs/ beside the settings file.
class TestSettings {
public:
    TestSettings(const fs::path& iniPath, const std::string& chartDirectory, bool createDirectory = true)
        : m_settings(iniPath.string()), m_previous(g_pSettings)
    {
        if (createDirectory)
            fs::create_directories(chartDirectory);
        m_settings.SetValue(AppSetting::ChartDirectory, chartDirectory);
        // QuickViews beside the settings file.
        const fs::path thumbs = iniPath.parent_path() / "thumbs";
        fs::create_directories(thumbs);
        m_settings.SetValue(AppSetting::ThumbNailDirectory, thumbs.string() + "/");
        g_pSettings = &m_settings;
    }
    ~TestSettings() { g_pSettings = m_previous; }
    TestSettings(const TestSettings&) = delete;
    TestSettings& operator=(const TestSettings&) = delete;

    CAppSettings& Get() { return m_settings; }

private:
    CAppSettings m_settings;
    CAppSettings* m_previous;
};

// "Class name" of every record of a list.
inline std::vector<std::string> Describe(const InstalledChartList& list)
{
    std::vector<std::string> out;
    for (const CInstalledChart* r : list)
        out.push_back(std::string(r->GetRuntimeClass().Name()) + " " + r->m_name);
    return out;
}

// The records of a database file as Describe gives them; a file that does not read gives
// one line saying so.
inline std::vector<std::string> DescribeDatabase(const fs::path& path)
{
    try {
        pf::File file = pf::File::Open(path, pf::File::Mode::Read);
        pf::Archive ar(file, pf::Archive::Mode::Load);
        InstalledChartList list;
        list.Serialize(ar);
        return Describe(list);
    } catch (const std::exception& e) {
        return {std::string("unreadable: ") + e.what()};
    }
}

inline std::vector<std::uint8_t> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline const std::string kGrid = "CInstalledChartEmpty <Grid> - Plotting Grid";

inline std::string NoaaLine(const std::string& number, const std::string& title = "SYNTHETIC TEST CHART")
{
    return "CInstalledChartNOAARaster " + number + " - " + title + " (NOAA Raster)";
}

// The progress window: its messages, and at each step what the database on disk holds.
struct ProgressLog {
    int created = 0;
    int chartCount = -1;
    int secondsPerChart = -1;
    std::vector<std::string> messages;
    std::vector<std::size_t> recordsOnDiskAtStep;
    bool destroyed = false;
};

class RecordingProgress : public IChartInstallProgress {
public:
    RecordingProgress(ProgressLog& log, fs::path database) : m_log(log), m_database(std::move(database)) {}
    ~RecordingProgress() override { m_log.destroyed = true; }
    void SetMessage(const std::string& text) override { m_log.messages.push_back(text); }
    void Step() override
    {
        const std::vector<std::string> onDisk = fs::exists(m_database) ? DescribeDatabase(m_database) : std::vector<std::string>{};
        m_log.recordsOnDiskAtStep.push_back(onDisk.size());
    }

private:
    ProgressLog& m_log;
    fs::path m_database;
};

// An installation's clock on which a second passes between any two readings, so that the
// database is stored after every chart installed.
inline std::function<std::chrono::steady_clock::time_point()> ASecondPerReading()
{
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    return [now] { return *now += std::chrono::seconds(1); };
}

// An installation's clock that stands still until the test moves it.
struct ManualClock {
    std::chrono::steady_clock::time_point now{};
    std::function<std::chrono::steady_clock::time_point()> Reading()
    {
        return [this] { return now; };
    }
};

// The recording progress window, the installation paced by ASecondPerReading.
inline ChartManagerHooks ProgressHooks(ProgressLog& log, const fs::path& database)
{
    ChartManagerHooks hooks;
    hooks.createProgress = [&log, database](int count, int seconds) -> std::unique_ptr<IChartInstallProgress> {
        ++log.created;
        log.chartCount = count;
        log.secondsPerChart = seconds;
        return std::make_unique<RecordingProgress>(log, database);
    };
    hooks.clock = ASecondPerReading();
    return hooks;
}

} // namespace chartman_test
