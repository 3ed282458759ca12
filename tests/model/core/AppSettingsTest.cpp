#include "model/core/AppSettings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/model/support/SelfRun.h"
#include "tests/support/FileFaults.h"
#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;
using helmora::test::TestDir;

namespace {

std::string DataDir()
{
    return (TestDir() / ".local/share/helmora/").string();
}

std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& p, const std::string& bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// Texts that an INI file could mangle: list separators, escapes, quoting, QSettings'
// '@' prefix, blanks at the ends, line ends, non-ASCII text, bytes that are not UTF-8.
const std::vector<std::string> kAwkward = {
    "a,b",
    "0,-20,30,1044,800",
    "@String(x)",
    "@",
    "C:\\Program Files\\Quarvane\\",
    "\\\\server\\share\\",
    "semi;colon",
    "key=value",
    "  leading blanks",
    "trailing blanks  ",
    " ",
    "",
    "\"quoted\"",
    "'single'",
    "#not a comment",
    ";not a comment",
    "[NotASection]",
    "line\nfeed\r\nand tab\t",
    "Größe ÷ 日本 ⚓",
    std::string("\xff\xfe\x80 not utf-8", 14),
    std::string("nul\0inside", 10),
    "%41 percent",
    "/home/user/.local/share/helmora/",
    "0x1f",
};

std::string Awkward(int i)
{
    return kAwkward[std::size_t(i) % kAwkward.size()];
}

// Every value and three tools set to awkward texts, each value to a different one.
void FillAwkward(CAppSettings& s)
{
    for (int i = 0; i < kAppSettingCount; ++i)
        if (AppSetting(i) != AppSetting::NumberOfMenuItems)
            s.SetValue(AppSetting(i), Awkward(i + 3));
    s.SetTools({{Awkward(0), Awkward(1), Awkward(2)},
                {Awkward(17), "/usr/bin/xcalc", "/tmp/"},
                {"", Awkward(19), Awkward(20)}});
}

void ExpectAwkward(const CAppSettings& s)
{
    for (int i = 0; i < kAppSettingCount; ++i) {
        SCOPED_TRACE(std::string(CAppSettings::Name(AppSetting(i))));
        if (AppSetting(i) == AppSetting::NumberOfMenuItems)
            EXPECT_EQ(s.Value(AppSetting(i)), "3");
        else
            EXPECT_EQ(s.Value(AppSetting(i)), Awkward(i + 3));
    }
    std::vector<OtherTool> expected = {{Awkward(0), Awkward(1), Awkward(2)},
                                       {Awkward(17), "/usr/bin/xcalc", "/tmp/"},
                                       {"", Awkward(19), Awkward(20)}};
    EXPECT_EQ(s.Tools(), expected);
    EXPECT_EQ(s.ToolCount(), 3);
}

} // namespace

TEST(AppSettings, NewTableHoldsTheDefaultsInIndexOrder)
{
    struct Row {
        const char* name;
        std::string value;
    };
    const std::string data = DataDir();
    const Row rows[kAppSettingCount] = {
        {"ChartDirectory", data + "Charts/"},
        {"LoadSaveDirectory", data},
        {"DatabaseDirectory", data + "Database/"},
        {"ThumbNailDirectory", data + "ThumbNail/"},
        {"InputCommPorts", ""},
        {"RepeaterCommPorts", ""},
        {"AutopilotCommPorts", ""},
        {"LogAllNMEAInput", "F"},
        {"LogAllNMEAOutput", "F"},
        {"NoNMEAChecksumTesting", "F"},
        {"StartupTipsEnabled", "T"},
        {"StartupTipsNextId", ""},
        {"WindowPosition", ""},
        {"MainToolbarSize", "S"},
        {"ChartToolbarSize", "S"},
        {"NavObjToolbarSize", "S"},
        {"PropertySheetPosition", ""},
        {"StandardUnits", "NNN"},
        {"DeletionConfirmation", "T"},
        {"PromptForNameOfNewObject", "T"},
        {"StartDRIfNoGPS", "F"},
        {"AutoSelectNextChart", "T"},
        {"PlaceHelmoraOnTopWhenAlarmTriggered", "T"},
        {"AutopilotStringsToSend", ""},
        {"AutopilotTurnWithoutPrompting", "F"},
        {"AutopilotTalkerID", "EC"},
        {"AutopilotBearingType", "M"},
        {"AutopilotSendWrongBearingOriginToDest", "F"},
        {"DefaultColorInactiveRoute", ""},
        {"DefaultColorActiveRoute", ""},
        {"DefaultColorRB", ""},
        {"DefaultColorBoundary", ""},
        {"DefaultColorTrack", ""},
        {"DefaultMarkIconIndex", "0"},
        {"DefaultEventMarkIconIndex", "2"},
        {"JetEngineVersion", ""},
        {"OIDSequenceNumber", "0"},
        {"RunCount", "0"},
        {"NumberOfMenuItems", "0"},
        {"OpenChartListAllCharts", "T"},
        {"AutoSaveTimeIntervalMinutes", "60"},
    };
    CAppSettings s;
    for (int i = 0; i < kAppSettingCount; ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(CAppSettings::Name(AppSetting(i)), rows[i].name);
        EXPECT_EQ(s.Value(AppSetting(i)), rows[i].value);
        EXPECT_EQ(CAppSettings::DefaultValue(AppSetting(i)), rows[i].value);
    }
    EXPECT_EQ(s.ToolCount(), 0);
    EXPECT_TRUE(s.Tools().empty());
    EXPECT_LT(s.m_osVersion, 0xC0000000u);
    EXPECT_EQ(s.IniPath(), (TestDir() / ".config/helmora/helmora.ini").string());
}

TEST(AppSettings, DirectoryDefaultsFollowTheDataDirectoryOfTheMoment)
{
    ::setenv("XDG_DATA_HOME", "/srv/nav/data", 1);
    CAppSettings s;
    EXPECT_EQ(s.Value(AppSetting::ChartDirectory), "/srv/nav/data/helmora/Charts/");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(CAppSettings::DefaultValue(AppSetting::ThumbNailDirectory),
              (TestDir() / ".local/share/helmora/ThumbNail/").string());
    s.SetValue(AppSetting::ChartDirectory, "/x/");
    s.SetDefaults();
    EXPECT_EQ(s.Value(AppSetting::ChartDirectory), (TestDir() / ".local/share/helmora/Charts/").string());
    for (AppSetting id : {AppSetting::ChartDirectory, AppSetting::LoadSaveDirectory, AppSetting::DatabaseDirectory,
                          AppSetting::ThumbNailDirectory})
        EXPECT_EQ(s.Value(id).back(), '/');
}

// Each switch as its readers take it: some test for "T" only, others for "F" only, so any
// other text falls on the side the reader's letter gives.
TEST(AppSettings, SwitchesReadAsTheirReadersDo)
{
    enum Rule { OnlyT, NotF, OnlyL, NoSwitch };
    struct Case {
        AppSetting id;
        Rule rule;
    };
    const Case cases[] = {
        {AppSetting::LogAllNMEAInput, OnlyT},
        {AppSetting::LogAllNMEAOutput, OnlyT},
        {AppSetting::NoNMEAChecksumTesting, OnlyT},
        {AppSetting::StartupTipsEnabled, NotF},
        {AppSetting::MainToolbarSize, OnlyL},
        {AppSetting::ChartToolbarSize, OnlyL},
        {AppSetting::NavObjToolbarSize, OnlyL},
        {AppSetting::DeletionConfirmation, NotF},
        {AppSetting::PromptForNameOfNewObject, NotF},
        {AppSetting::StartDRIfNoGPS, NotF},
        {AppSetting::AutoSelectNextChart, NotF},
        {AppSetting::PlaceHelmoraOnTopWhenAlarmTriggered, OnlyT},
        {AppSetting::AutopilotTurnWithoutPrompting, OnlyT},
        {AppSetting::AutopilotBearingType, OnlyT},
        {AppSetting::AutopilotSendWrongBearingOriginToDest, OnlyT},
        {AppSetting::OpenChartListAllCharts, OnlyT},
        {AppSetting::StandardUnits, NoSwitch},
        {AppSetting::RunCount, NoSwitch},
    };
    CAppSettings s;
    for (const Case& c : cases) {
        for (const char* text : {"T", "F", "L", "S", "t", "f", "", "X", "TRUE"}) {
            SCOPED_TRACE(std::string(CAppSettings::Name(c.id)) + " = '" + text + "'");
            s.SetValue(c.id, text);
            std::string t = text;
            bool expected = c.rule == OnlyT ? t == "T" : c.rule == NotF ? t != "F" : c.rule == OnlyL ? t == "L" : false;
            EXPECT_EQ(s.IsOn(c.id), expected);
        }
    }
}

TEST(AppSettings, EveryValueReadsBackExactly)
{
    fs::path ini = TestDir() / "cfg" / "helmora.ini";
    {
        CAppSettings s(ini.string());
        FillAwkward(s);
        ASSERT_TRUE(s.Save());
        ExpectAwkward(s);
    }
    CAppSettings back(ini.string());
    EXPECT_TRUE(back.Load());
    ExpectAwkward(back);
}

// A second process, which finds the file through the XDG config directory alone.
TEST(AppSettings, ValuesWrittenInOneProcessAreReadInAnother)
{
    CAppSettings s;
    FillAwkward(s);
    ASSERT_TRUE(s.Save());
    ASSERT_TRUE(fs::exists(TestDir() / ".config/helmora/helmora.ini"));
    auto r = helmora::test::RunTestInChild("AppSettingsChild.LoadsTheAwkwardValues",
                                           {{"HELMORA_CHILD_CONFIG_HOME", (TestDir() / ".config").string()}});
    EXPECT_TRUE(helmora::test::ChildPassed(r, "AppSettingsChild.LoadsTheAwkwardValues"));
}

TEST(AppSettingsChild, LoadsTheAwkwardValues)
{
    const char* configHome = std::getenv("HELMORA_CHILD_CONFIG_HOME");
    if (!configHome)
        GTEST_SKIP() << "runs as the child of ValuesWrittenInOneProcessAreReadInAnother";
    ::setenv("XDG_CONFIG_HOME", configHome, 1);
    CAppSettings* s = CreateAppSettings();
    ASSERT_EQ(s, g_pSettings);
    ExpectAwkward(*g_pSettings);
    DeleteAppSettings();
    EXPECT_EQ(g_pSettings, nullptr);
}

TEST(AppSettings, MissingOrDamagedFilesGiveTheDefaults)
{
    std::mt19937 rng(3);
    std::string garbage(4096, '\0');
    for (char& c : garbage)
        c = char(rng());
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"random bytes", garbage},
        {"empty", ""},
        {"binary with brackets", std::string("[\0\xff]\n=\n==\n[General\n\\\\\\\n@ByteArray(", 30)},
        {"only foreign keys", "[General]\nSomethingElse=1\n[Other]\nRunCount=99\n"},
        {"wrong types", "[General]\nRunCount=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\tQSize)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path ini = TestDir() / c.name / "helmora.ini";
        WriteFile(ini, c.bytes);
        CAppSettings s(ini.string());
        s.Load();
        for (int i = 0; i < kAppSettingCount; ++i)
            EXPECT_EQ(s.Value(AppSetting(i)), CAppSettings::DefaultValue(AppSetting(i)))
                << CAppSettings::Name(AppSetting(i));
        EXPECT_EQ(s.ToolCount(), 0);
        // The next save writes a file that reads back cleanly.
        s.SetValue(AppSetting::RunCount, "4");
        ASSERT_TRUE(s.Save());
        CAppSettings again(ini.string());
        again.Load();
        EXPECT_EQ(again.Value(AppSetting::RunCount), "4");
    }

    CAppSettings missing((TestDir() / "nowhere" / "helmora.ini").string());
    EXPECT_TRUE(missing.Load()) << "no file is no error";
    EXPECT_EQ(missing.Value(AppSetting::StandardUnits), "NNN");

    fs::create_directories(TestDir() / "dir" / "helmora.ini");
    CAppSettings directory((TestDir() / "dir" / "helmora.ini").string());
    directory.Load();
    EXPECT_EQ(directory.Value(AppSetting::StandardUnits), "NNN");
}

// A file edited by hand keeps what can be read: present values verbatim (an unquoted
// comma list joined back), missing ones at their defaults, a count that promises more
// tools than there are gives the tools that exist.
TEST(AppSettings, HandEditedFileKeepsWhatCanBeRead)
{
    fs::path ini = TestDir() / "helmora.ini";
    WriteFile(ini,
              "[General]\n"
              "WindowPosition=1, 20,30,400 ,500\n"
              "RunCount=7\n"
              "\x01\x02 stray line\n"
              "StandardUnits=MNU\n"
              "NumberOfMenuItems=2000000000\n"
              "FutureSetting=kept\n"
              "[OtherTools]\n"
              "MenuName0=Calculator\n"
              "Program0=/usr/bin/xcalc\n"
              "MenuName1=Editor\n");
    CAppSettings s(ini.string());
    s.Load();
    EXPECT_EQ(s.Value(AppSetting::WindowPosition), "1,20,30,400,500");
    EXPECT_EQ(s.Value(AppSetting::RunCount), "7");
    EXPECT_EQ(s.Value(AppSetting::StandardUnits), "MNU");
    EXPECT_EQ(s.Value(AppSetting::AutoSaveTimeIntervalMinutes), "60");
    ASSERT_EQ(s.ToolCount(), 2);
    EXPECT_EQ(s.Tool(0), (OtherTool{"Calculator", "/usr/bin/xcalc", ""}));
    EXPECT_EQ(s.Tool(1), (OtherTool{"Editor", "", ""}));
    EXPECT_EQ(s.Value(AppSetting::NumberOfMenuItems), "2");

    ASSERT_TRUE(s.Save());
    EXPECT_NE(ReadFile(ini).find("FutureSetting=kept"), std::string::npos) << "keys of others are kept";
    CAppSettings back(ini.string());
    EXPECT_TRUE(back.Load());
    EXPECT_EQ(back.Value(AppSetting::WindowPosition), "1,20,30,400,500");
    EXPECT_EQ(back.ToolCount(), 2);
}

TEST(AppSettings, OtherToolsList)
{
    fs::path ini = TestDir() / "helmora.ini";
    CAppSettings s(ini.string());
    s.SetTools({{"Calc", "/usr/bin/xcalc", "/home/u/"}, {"Tides", "/opt/tides/run", "/opt/tides/"}});
    EXPECT_EQ(s.Value(AppSetting::NumberOfMenuItems), "2");
    s.SetTool(1, {"Tides", "/usr/local/bin/tides", "/usr/local/bin/"});
    s.SetTool(5, {"ignored", "", ""});
    EXPECT_EQ(s.Tool(5), OtherTool{});
    EXPECT_EQ(s.Tool(-1), OtherTool{});
    ASSERT_TRUE(s.Save());
    s.SetTools({{"One", "/bin/true", "/"}});
    ASSERT_TRUE(s.Save());
    CAppSettings back(ini.string());
    back.Load();
    ASSERT_EQ(back.ToolCount(), 1) << "entries of a longer earlier list do not come back";
    EXPECT_EQ(back.Tool(0), (OtherTool{"One", "/bin/true", "/"}));
    EXPECT_EQ(ReadFile(ini).find("Tides"), std::string::npos);
    back.SetDefaults();
    EXPECT_EQ(back.ToolCount(), 1) << "defaults leave the tools";
    EXPECT_EQ(back.Value(AppSetting::NumberOfMenuItems), "1");
}

TEST(AppSettings, SaveChangesNothingInMemoryAndRepeatsItself)
{
    fs::path ini = TestDir() / "helmora.ini";
    CAppSettings s(ini.string());
    FillAwkward(s);
    ASSERT_TRUE(s.Save());
    std::string first = ReadFile(ini);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(s.Save());
    ExpectAwkward(s);
    EXPECT_EQ(ReadFile(ini), first);
    // Nothing but the file itself is left beside it (no temporary or lock files).
    int entries = 0;
    for (auto& e : fs::directory_iterator(TestDir()))
        entries += e.path().filename().string().rfind("helmora.ini", 0) == 0;
    EXPECT_EQ(entries, 1);
}

TEST(AppSettings, WriteFailureIsReportedAndKeepsTheValues)
{
    fs::path blocked = helmora::test::FileWhereDirectoryExpected() / "helmora.ini";
    CAppSettings s(blocked.string());
    s.SetValue(AppSetting::RunCount, "12");
    EXPECT_FALSE(s.Save());
    EXPECT_EQ(s.Value(AppSetting::RunCount), "12");
    s.Load(); // nothing to read there
    EXPECT_EQ(s.Value(AppSetting::RunCount), "12");
}
