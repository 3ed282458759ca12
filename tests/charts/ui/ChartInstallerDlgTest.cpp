// The Chart Installer over temporary source directories: the list of a scan (real NOAA
// charts of the shared fixtures, synthetic files and Maptech charts), the CD layout and
// the free-space questions through the seams, and the install loop with the chart
// database read back by the independent decoder after each file.
#include "charts/ui/ChartInstallerDlg.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QByteArray>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QTextBrowser>
#include <QUrl>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "charts/manager/ChartManager.h"
#include "charts/manager/InstalledChartMaptech.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/ui/ChartFileScan.h"
#include "charts/ui/UninstallChartDlg.h"
#include "model/core/AppSettings.h"
#include "platform/widgets/Help.h"
#include "tests/charts/manager/ChartManagerSupport.h"
#include "platform/core/Text.h"
#include "tests/charts/support/KapWriter.h"
#include "tests/charts/support/MaptechWriter.h"
#include "tests/support/GuiModalDriver.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;
using namespace helmora::test;
using chartman_test::TestSettings;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// Binary mode keeps the bytes as given, so the file's size equals the string's, which the size
// checks rely on. The stream is a temporary that closes at the end of the statement, so the file
// is complete on return. An existing file is replaced; its folder must be there already.
void WriteText(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::uint64_t SizeOf(const fs::path& path) { return std::uint64_t(fs::file_size(path)); }

// One row of the dialog's list: the text shown, and the file name and size that the item carries
// beside it. The defaulted comparison and the stream operator let the matchers compare whole rows
// and print the ones that differ.
struct Listed {
    std::string text;
    std::string fileName;
    std::uint64_t size;
    friend bool operator==(const Listed&, const Listed&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Listed& l)
    {
        return os << "{" << l.text << ", " << l.fileName << ", " << l.size << "}";
    }
};

// Reads the rows in list order. Name and size come from the dialog's own accessors and not from
// the shown text, so a test sees when the text and the carried data disagree.
std::vector<Listed> Items(const CChartInstallerDlg& dialog)
{
    std::vector<Listed> out;
    const QListWidget* list = dialog.List();
    for (int i = 0; i < list->count(); ++i)
        out.push_back({list->item(i)->text().toStdString(), CChartInstallerDlg::ItemFileName(list, i),
                       CChartInstallerDlg::ItemSize(list, i)});
    return out;
}

// The names of the records of a database file, as the independent decoder reads them.
std::vector<std::string> DecodedNames(const fs::path& database)
{
    const ProcessResult decoded = RunProcess(
        {Python(), (SourceDir() / "tests/charts/tools/chart_records_decode.py").string(), database.string()});
    // An EXPECT, because an ASSERT cannot be used in a function that returns a value. When the
    // decoder prints no JSON, the object is empty and so is the list of names, and the caller's
    // comparison fails as well.
    EXPECT_EQ(decoded.exitCode, 0) << decoded.err;
    std::vector<std::string> names;
    const QJsonObject db = QJsonDocument::fromJson(QByteArray::fromStdString(decoded.out)).object();
    for (const QJsonValue& r : db["records"].toArray())
        names.push_back(r.toObject()["fields"].toObject()["name"].toString().toStdString());
    return names;
}

// Puts seams in place for one scope. SetChartInstallerSeams hands back the previous set, which the
// destructor restores, also when an ASSERT leaves the test early. Declare the guard after the
// locals its seams capture by reference: it is then destroyed before them, and no seam is left
// pointing at dead variables.
class SeamsGuard {
public:
    explicit SeamsGuard(ChartInstallerSeams seams) : m_previous(SetChartInstallerSeams(std::move(seams))) {}
    ~SeamsGuard() { SetChartInstallerSeams(std::move(m_previous)); }

private:
    ChartInstallerSeams m_previous;
};

class ChartInstallerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The remembered folder and the in-place choice are globals that outlive a dialog, so they
        // are reset before each test as well as after it. Otherwise one test's install would
        // decide where the next one starts.
        g_strLastInstallDir.clear();
        g_lastInstallInPlace = 1;
        fs::remove_all(TestDir() / "installer");
        m_root = TestDir() / "installer";
        m_source = m_root / "source";
        fs::create_directories(m_source);
        // The slash at the end is part of the value: tests append to it directly and compare it
        // with the text the dialog shows. The folder itself is not made here.
        m_chartDir = (m_root / "charts").string() + "/";
    }
    void TearDown() override
    {
        g_strLastInstallDir.clear();
        g_lastInstallInPlace = 1;
        // The install loop test sets a clock of its own through these hooks and has no guard for
        // them, so they are cleared here for whichever test runs next.
        SetChartManagerHooks({});
    }

    fs::path m_root;
    fs::path m_source;
    std::string m_chartDir;
};

} // namespace

TEST_F(ChartInstallerTest, ScanDescribesEveryReadableFileInCaseInsensitiveOrder)
{
    HELMORA_REQUIRE_FIXTURES(fixtures);
    const fs::path noaa = fixtures / "charts" / "noaa";
    fs::copy_file(noaa / "11361_2.KAP", m_source / "11361_2.KAP");
    // The copy's extension is in lower case while the scan asks for KAP: the match must ignore
    // case, and the row must still show the name as it is on disk.
    fs::copy_file(noaa / "14926_31.KAP", m_source / "14926_31.kap");
    // The link's name matches but it cannot be read. It gets no row; the single message box
    // checked below names its full path instead.
    fs::create_symlink(m_source / "gone.KAP", m_source / "12000_LINK.KAP");  // dangling
    // The name lies past ten blocks of 500 bytes.
    const std::string far = std::string(5003, '!') + "\r\nBSB/NA=TOO FAR,NU=1\r\n";
    // The filler and its line end take 5005 bytes, so the BSB line begins beyond the first 5000.
    // The file is still listed, with a text saying that no description was found.
    WriteText(m_source / "SYNTH_FAR.KAP", far);
    // Shorter than one block; the description runs to the end of what was read.
    const std::string shortFile = "!\r\nBSB/NA=SHORT ONE";
    WriteText(m_source / "a_short.Kap", shortFile);
    // A folder with a matching name and a file that merely contains .KAP in its name must both be
    // passed over silently: no row, and no message box besides the one for the dangling link.
    fs::create_directory(m_source / "folder.KAP");
    WriteText(m_source / "11361_2.KAP.bak", "BSB/NA=NOT A CHART,");

    ScriptedMessageBoxes boxes;
    CChartInstallerDlg dialog;
    dialog.m_sourceDirectory = m_source.string() + "/";
    dialog.ScanChartFiles("KAP");

    // The third and fourth rows show that case is ignored in the order: by plain byte values the
    // capital S of SYNTH_FAR would come before the small a of a_short.
    EXPECT_THAT(Items(dialog),
                ElementsAre(Listed{"11361_2.KAP : BSB : SOUTHWEST PASS", "11361_2.KAP", SizeOf(noaa / "11361_2.KAP")},
                            Listed{"14926_31.kap : BSB : CHICAGO AND SOUTH SHORE PAGE 29", "14926_31.kap",
                                   SizeOf(noaa / "14926_31.KAP")},
                            Listed{"a_short.Kap : BSB : SHORT ONE", "a_short.Kap", shortFile.size()},
                            Listed{"SYNTH_FAR.KAP : BSB : No description found", "SYNTH_FAR.KAP", far.size()}));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_THAT(boxes.Last().text, ::testing::HasSubstr((m_source / "12000_LINK.KAP").string()));

    // A second type goes after the items already there.
    WriteText(m_source / "0_first.eap", "BSB/NA=EAP CHART,NU=3");
    dialog.ScanChartFiles("EAP");
    ASSERT_EQ(dialog.List()->count(), 5);
    // Sorted with the others, a name beginning with 0 would come before 11361_2. Its place at
    // index 4 shows that a further scan appends its rows and does not sort the whole list again.
    EXPECT_EQ(dialog.List()->item(4)->text().toStdString(), "0_first.eap : BSB : EAP CHART");
}

TEST_F(ChartInstallerTest, MaptechHeaderIsSizedWithItsTilesInAnyCase)
{
    struct Case {
        const char* name;
        std::string chart;
        bool lowerCase;
    };
    const Case cases[] = {
        {"upper case", "TESTCHT1", false},
        {"lower case", "TESTCHT1", true},
        {"six characters", "SHORTN", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first two cases share the chart name TESTCHT1, so the letter for the case of the
        // names keeps their folders apart.
        const fs::path medium = m_root / (std::string("medium-") + (c.lowerCase ? "l" : "u") + c.chart);
        MaptechHeaderSpec spec;
        spec.title = "KNOWN TITLE OF A CHART";
        spec.tileWidth = 64;
        spec.tileHeight = 48;
        spec.lastColumn = 'C';
        spec.rowsText = "01";
        MaptechWriteOptions options;
        options.lowerCaseNames = c.lowerCase;
        const MaptechTestChart chart = MakeMaptechTestChart(medium, c.chart, spec, 3, options);
        ASSERT_EQ(chart.files.tiles.size(), 3u);
        // Neither another chart's tiles nor a longer name's count.
        WriteText(chart.files.tileDirectory / "OTHER.A01", std::string(100, 'x'));
        // This name begins with the chart's whole name, so a match by prefix alone would add its
        // 100 bytes to the expected size.
        WriteText(chart.files.tileDirectory / (c.chart + "X.A01"), std::string(100, 'x'));
        // The size of a Maptech row is what an install has to copy: the header plus its own three
        // tiles, although the scan lists the header alone.
        std::uint64_t expected = SizeOf(chart.files.headerPath);
        for (const fs::path& tile : chart.files.tiles)
            expected += SizeOf(tile);

        CChartInstallerDlg dialog;
        dialog.m_sourceDirectory = chart.files.headerPath.parent_path().string() + "/";
        dialog.ScanChartFiles("HDR");
        const std::string header = chart.files.headerPath.filename().string();
        EXPECT_THAT(Items(dialog), ElementsAre(Listed{header + " : Maptech : KNOWN TITLE OF A CHART", header, expected}));
    }
}

TEST_F(ChartInstallerTest, CdRootBecomesItsChartFolder)
{
    fs::create_directories(m_source / "bsbchart");
    WriteText(m_source / "bsbchart" / "X.KAP", "x");
    fs::create_directories(m_source / "sub");
    struct Case {
        const char* name;
        std::string type;
        fs::path source;
        fs::path mountRoot;
        std::string expected;
    };
    // Two conditions must hold together before the source moves to bsbchart: the medium has a
    // disc's file system, and the source is the root of its mount. The third case fails the first
    // condition although the folder exists, and the last one fails the second.
    const Case cases[] = {
        {"iso9660 root", "iso9660", m_source, m_source, (m_source / "bsbchart").string() + "/"},
        {"udf root", "udf", m_source, m_source, (m_source / "bsbchart").string() + "/"},
        {"ext4 directory stays", "ext4", m_source, m_source, m_source.string() + "/"},
        {"not the root stays", "iso9660", m_source / "sub", m_source, (m_source / "sub").string() + "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartInstallerSeams seams;
        // The seam answers for the file system, so no disc has to be mounted. It holds the case by
        // reference, which is sound because the guard takes it out again at the end of the same
        // round.
        seams.medium = [&c](const std::string&) { return InstallerMedium{c.mountRoot.string(), c.type}; };
        SeamsGuard guard(std::move(seams));
        CChartInstallerDlg dialog;
        dialog.m_sourceDirectory = c.source.string() + "/";
        dialog.FindCdLayout();
        EXPECT_EQ(dialog.m_sourceDirectory, c.expected);
    }
}

TEST_F(ChartInstallerTest, FreeSpaceIsAskedIn64BitsFromAtOn)
{
    TestSettings settings(TestDir() / "installer.ini", m_chartDir);
    ScriptedMessageBoxes boxes;
    CChartManager manager;
    // The value is 5368709127. Cut to 32 bits it would become 1073741831, and the number printed
    // in the question would show it.
    const std::uint64_t free = (std::uint64_t(5) << 30) + 7;  // past what 32 bits hold
    struct Case {
        const char* name;
        std::optional<std::uint64_t> free;
        std::uint64_t total;
        int answer;
        std::string caption;  // of the question; empty: none
        bool installs;
    };
    // The question comes as soon as the selection reaches the free space: a total equal to it
    // already asks, one byte less does not. An unknown amount asks whatever the total is. No keeps
    // the dialog open, Yes goes on to the install loop.
    const Case cases[] = {
        {"small selection", free, 1000, IDNO, "", true},
        {"just below", free, free - 1, IDNO, "", true},
        {"at", free, free, IDNO, "Not Enough Free Disk Space", false},
        {"above", free, free + 1, IDNO, "Not Enough Free Disk Space", false},
        {"above, Yes", free, free + 1, IDYES, "Not Enough Free Disk Space", true},
        {"unknown", std::nullopt, 10, IDNO, "Could Not Get Free Space", false},
        {"unknown, Yes", std::nullopt, 10, IDYES, "Could Not Get Free Space", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.Clear();
        std::vector<std::string> asked;
        ChartInstallerSeams seams;
        seams.freeSpace = [&](const std::string& dir) {
            asked.push_back(dir);
            return c.free;
        };
        seams.medium = [](const std::string&) { return InstallerMedium{"/mnt/disk", "ext4"}; };
        SeamsGuard guard(std::move(seams));
        CChartInstallerDlg dialog;
        dialog.m_chartManager = &manager;
        dialog.m_sourceDirectory = m_source.string() + "/";
        // Neither folder of not/yet exists, so there is nothing at the destination itself to ask
        // the free space of; the query has to climb to m_chartDir, which does exist.
        dialog.m_destinationDirectory = m_chartDir + "not/yet/";
        dialog.m_useInPlace = 0;
        // Two files of no chart type: the loop, when it runs, says so of each.
        CChartInstallerDlg::AddItem(dialog.List(), {"one.txt", "one.txt : x", c.total / 2});
        // The second row takes the remainder, so that odd totals add up exactly: 5368709127 is
        // split into 2684354563 and 2684354564. With two equal halves the "at" case would fall one
        // byte short and ask nothing.
        CChartInstallerDlg::AddItem(dialog.List(), {"two.txt", "two.txt : x", c.total - c.total / 2});
        dialog.List()->selectAll();
        boxes.Script({c.answer});
        // Item 1 is the Install button. The click runs its handler before it returns, so the boxes
        // and the dialog's result can be checked straight afterwards, without a modal loop.
        qobject_cast<QAbstractButton*>(dialog.Item(1))->click();

        // The path ends in a slash, so its last component is empty and parent_path merely drops
        // the slash: the folder asked about is the chart directory itself.
        EXPECT_THAT(asked, ElementsAre(fs::path(m_chartDir).parent_path().string())) << "the nearest existing folder";
        std::vector<RecordedMessageBox> shown = boxes.Boxes();
        // Index of the first box that belongs to the install loop: 0 when nothing was asked, 1
        // when the free-space question came before it.
        std::size_t next = 0;
        if (!c.caption.empty()) {
            ASSERT_GE(shown.size(), 1u);
            EXPECT_EQ(shown[0].caption, c.caption);
            // The low four bits of a message box type hold the set of buttons; the bits above
            // them, such as the icon, are left out of the comparison.
            EXPECT_EQ(shown[0].type & 0xF, unsigned(MB_YESNO));
            if (c.free)
                EXPECT_EQ(shown[0].text,
                          "Warning!  The drive /mnt/disk does not have enough free disk to install the selected "
                          "charts.  There are " + std::to_string(*c.free) + " bytes of free space on the drive and you "
                          "have selected " + std::to_string(c.total) + " bytes worth of charts.\n\nPress <Yes> to "
                          "attempt the installation or <No> to select new charts to install.");
            else
                EXPECT_EQ(shown[0].text,
                          "Warning!  Could not determine the amount of free disk space on /mnt/disk.\n\nPress <Yes> to "
                          "continue with the installation or <No> to quit the chart installation.");
            next = 1;
        }
        // When the loop runs, it reports each unknown file in list order and goes on. The dialog
        // still closes with result 1, although nothing was installed.
        if (c.installs) {
            ASSERT_EQ(shown.size(), next + 2);
            EXPECT_EQ(shown[next].caption, "Error Installing Chart");
            EXPECT_EQ(shown[next].text, "Error.  The file one.txt is not a known chart file.");
            EXPECT_EQ(shown[next + 1].text, "Error.  The file two.txt is not a known chart file.");
            EXPECT_EQ(dialog.result(), 1);
        } else {
            EXPECT_EQ(shown.size(), next);
            EXPECT_EQ(dialog.result(), 0) << "the dialog stays open";
        }
    }
    // SetUp left this at 1, so 0 shows that an install remembers the choice made in its dialog.
    EXPECT_EQ(g_lastInstallInPlace, 0);
}

TEST_F(ChartInstallerTest, InstallLoopStoresEachChartAsItGoes)
{
    HELMORA_REQUIRE_FIXTURES(fixtures);
    const fs::path noaa = fixtures / "charts" / "noaa";
    TestSettings settings(TestDir() / "installer.ini", m_chartDir);
    ScriptedMessageBoxes boxes;
    CChartManager manager;
    const fs::path database = fs::path(m_chartDir) / "chartman.dat";
    // A second passes between the clock's readings: every chart is stored at once.
    ChartManagerHooks hooks;
    hooks.clock = chartman_test::ASecondPerReading();
    SetChartManagerHooks(hooks);

    struct Case {
        const char* name;
        bool inPlace;
    };
    for (const Case& c : {Case{"copy", false}, Case{"in place", true}}) {
        SCOPED_TRACE(c.name);
        const fs::path source = m_root / (c.inPlace ? "cd-inplace" : "cd-copy");
        fs::create_directories(source);
        fs::copy_file(noaa / "11361_2.KAP", source / "11361_2.KAP");
        fs::copy_file(noaa / "14926_31.KAP", source / "14926_31.KAP");
        // The colon makes this the first row, since it sorts before the underscore of 11361_2. It
        // also checks that such a name reaches the record and the copy unchanged.
        fs::copy_file(noaa / "11361_3.KAP", source / "11361:3.KAP");
        WriteText(source / "readme.txt", "not a chart");

        std::vector<std::vector<std::string>> afterEach;
        std::vector<std::string> files;
        ChartInstallerSeams seams;
        seams.freeSpace = [](const std::string&) { return std::optional<std::uint64_t>(std::uint64_t(1) << 40); };
        // Runs inside the install loop, once for each file whether or not it was installed. It
        // decodes the database from disk at that moment, so the test sees what a reader would find
        // between two files.
        seams.afterEachFile = [&](const std::string& name) {
            files.push_back(name);
            afterEach.push_back(DecodedNames(database));
        };
        SeamsGuard guard(std::move(seams));
        // The manager serves both rounds and may hold records already, so the checks below count
        // from here instead of from zero.
        const std::size_t before = manager.m_records.Count();

        CChartInstallerDlg dialog;
        dialog.m_chartManager = &manager;
        dialog.m_sourceDirectory = source.string() + "/";
        dialog.m_destinationDirectory = m_chartDir;
        dialog.m_useInPlace = c.inPlace ? 1 : 0;
        dialog.ScanChartFiles("KAP");
        // The scan for KAP passes over readme.txt, so its row is added by hand. It comes last and
        // gives the loop a file that it must report without losing the charts before it.
        CChartInstallerDlg::AddItem(dialog.List(), {"readme.txt", "readme.txt : ?", 11});
        ASSERT_EQ(dialog.List()->count(), 4);
        dialog.List()->selectAll();
        boxes.Clear();
        qobject_cast<QAbstractButton*>(dialog.Item(1))->click();
        EXPECT_EQ(dialog.result(), 1);
        ASSERT_EQ(boxes.Count(), 1u) << boxes.Last().text;
        EXPECT_EQ(boxes.Last().text, "Error.  The file readme.txt is not a known chart file.");

        EXPECT_THAT(files, ElementsAre("11361:3.KAP", "11361_2.KAP", "14926_31.KAP", "readme.txt"));
        ASSERT_EQ(afterEach.size(), 4u);
        ASSERT_EQ(manager.m_records.Count(), before + 3);
        // After each chart the database holds exactly the charts installed so far.
        for (std::size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            std::vector<std::string> expected;
            // The fourth file is the readme, which adds no record. The minimum therefore holds the
            // expected count at three new charts for both of the last two readings: i = 2 and i =
            // 3 each give before + 3.
            for (std::size_t r = 0; r < before + std::min<std::size_t>(i + 1, 3); ++r)
                expected.push_back(manager.m_records.At(r)->m_name);
            EXPECT_EQ(afterEach[i], expected);
        }
        const char* names[] = {"11361:3.KAP", "11361_2.KAP", "14926_31.KAP"};
        for (std::size_t k = 0; k < 3; ++k) {
            SCOPED_TRACE(names[k]);
            // The list holds base class pointers, so the cast also checks that the installer made
            // a NOAA record for the file.
            auto* record = dynamic_cast<CInstalledChartNOAARaster*>(manager.m_records.At(before + k));
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->m_inPlace, c.inPlace ? 1 : 0);
            const fs::path copy = fs::path(m_chartDir) / "noaarast" / names[k];
            // An in-place record points at the source file and leaves the chart directory
            // untouched; a copied one points at the file under noaarast, which must exist.
            if (c.inPlace) {
                EXPECT_EQ(record->m_chartPath, (source / names[k]).string());
                EXPECT_FALSE(fs::exists(copy));
            } else {
                EXPECT_EQ(record->m_chartPath, copy.string());
                EXPECT_TRUE(fs::exists(copy));
            }
            EXPECT_EQ(record->m_projection == "POLYCONIC", k == 2);
        }
        // Records are removed from the end, so the positions of those before them stay valid. The
        // in-place round also expects no file under noaarast, which leftover copies would spoil.
        if (!c.inPlace) {
            // The next run uninstalls nothing, so the in-place run installs the same names
            // again: take the copies out first.
            while (manager.m_records.Count() > before)
                manager.RemoveChart(manager.m_records.At(manager.m_records.Count() - 1));
        }
    }
}

TEST_F(ChartInstallerTest, MaptechInstallsInPlaceFromAboveItsHeadersOrAsCopies)
{
    TestSettings settings(TestDir() / "installer.ini", m_chartDir);
    ScriptedMessageBoxes boxes;
    CChartManager manager;
    struct Case {
        const char* name;
        std::string chart;
        // The code goes into the header through the spec and must come back unchanged in the
        // record. The cases use 1 and 0 for Mercator charts and 2 and 4 for polyconic ones, so a
        // record that reduced them to two kinds would fail.
        std::int16_t projectionCode;
        bool inPlace;
        bool lowerCase;
    };
    const Case cases[] = {
        {"Mercator in place, lower-case medium", "MAPT0001", 1, true, true},
        {"polyconic in place", "MAPT0002", 2, true, false},
        {"Mercator copied", "MAPT0003", 0, false, false},
        {"polyconic copied", "MAPT0004", 4, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MaptechHeaderSpec spec;
        spec.title = std::string("MAPTECH ") + c.name;
        spec.number = c.chart;
        spec.projectionCode = c.projectionCode;
        spec.tileWidth = 64;
        spec.tileHeight = 48;
        MaptechWriteOptions options;
        options.lowerCaseNames = c.lowerCase;
        const fs::path medium = m_root / ("medium-" + c.chart);
        const MaptechTestChart chart = MakeMaptechTestChart(medium, c.chart, spec, 5, options);

        boxes.Clear();
        CChartInstallerDlg dialog;
        dialog.m_chartManager = &manager;
        // The source is the folder of the headers. The tiles lie in a folder of their own, so the
        // installer has to find them from there, both for the size and for the copy.
        dialog.m_sourceDirectory = chart.files.headerPath.parent_path().string() + "/";
        dialog.m_destinationDirectory = m_chartDir;
        dialog.m_useInPlace = c.inPlace ? 1 : 0;
        dialog.ScanChartFiles("HDR");
        ASSERT_EQ(dialog.List()->count(), 1);
        dialog.List()->selectAll();
        const std::size_t before = manager.m_records.Count();
        qobject_cast<QAbstractButton*>(dialog.Item(1))->click();
        EXPECT_EQ(boxes.Count(), 0u) << boxes.Last().caption << ": " << boxes.Last().text;
        ASSERT_EQ(manager.m_records.Count(), before + 1);
        auto* record = dynamic_cast<CInstalledChartMaptech*>(manager.m_records.At(before));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->m_inPlace, c.inPlace ? 1 : 0);
        EXPECT_EQ(record->m_projectionCode, c.projectionCode);
        // Installed copies keep the header's name as the medium gives it.
        const fs::path header = chart.files.headerPath.filename();
        const fs::path copiedHeader = fs::path(m_chartDir) / "maptech" / "charthdr" / header;
        // Copied tiles go into a folder named after the header without its extension, beside the
        // charthdr folder that takes the headers.
        const fs::path copiedTiles = fs::path(m_chartDir) / "maptech" / header.stem();
        if (c.inPlace) {
            EXPECT_EQ(record->m_headerPath, chart.files.headerPath.string());
            EXPECT_FALSE(fs::exists(copiedHeader));
        } else {
            EXPECT_EQ(record->m_headerPath, copiedHeader.string());
            EXPECT_TRUE(fs::exists(copiedHeader));
            ASSERT_TRUE(fs::is_directory(copiedTiles));
            // The count must equal the number of tiles written: a missing tile would lower it, and
            // a header copied among them would raise it.
            EXPECT_EQ(std::distance(fs::directory_iterator(copiedTiles), fs::directory_iterator()),
                      std::ptrdiff_t(chart.files.tiles.size()));
        }
        std::vector<std::string> expected;
        // The manager is shared by all cases, so the list grows by one chart each time. The file
        // on disk must match the whole of it in the same order, not just the newest record.
        for (const CInstalledChart* r : manager.m_records)
            expected.push_back(r->m_name);
        EXPECT_EQ(DecodedNames(fs::path(m_chartDir) / "chartman.dat"), expected);
    }
}

TEST_F(ChartInstallerTest, InitialisationStartsAtTheChartDirectory)
{
    HELMORA_REQUIRE_FIXTURES(fixtures);
    TestSettings settings(TestDir() / "installer.ini", m_chartDir);
    ScriptedMessageBoxes boxes;
    CChartManager manager;
    fs::copy_file(fixtures / "charts/noaa/11361_3.KAP", fs::path(m_chartDir) / "11361_3.KAP");
    fs::copy_file(fixtures / "charts/noaa/11361_2.KAP", fs::path(m_chartDir) / "11361_2.KAP");
    // The remembered folder does not exist, so the dialog has to fall back to the chart directory,
    // where the two copies above give the scan something to list. The fallback is silent: the last
    // check of the test allows no message box.
    g_strLastInstallDir = (m_root / "no such folder").string();
    g_lastInstallInPlace = 0;

    ModalDriver driver;
    // The expectation is registered before the dialog is run, because that call returns only after
    // the dialog closes. The checks run while it is open, and Close then ends it.
    driver.Expect("222").Do([&](QWidget* window) {
        auto* dialog = static_cast<CChartInstallerDlg*>(window);
        EXPECT_EQ(dialog->GetItemText(1410), "Directory to install from: " + m_chartDir);
        EXPECT_EQ(dialog->m_destinationDirectory, m_chartDir);
        // The remembered choice is 0, to copy, so button 1407 is checked and its in-place partner
        // 1406 is not.
        EXPECT_TRUE(dialog->IsChecked(1407));
        EXPECT_FALSE(dialog->IsChecked(1406));
        EXPECT_EQ(dialog->HelpContext(), 66940u);
        ASSERT_EQ(dialog->List()->count(), 2);
        EXPECT_EQ(dialog->List()->item(0)->text().toStdString(), "11361_2.KAP : BSB : SOUTHWEST PASS");
        EXPECT_EQ(dialog->List()->item(1)->text().toStdString(), "11361_3.KAP : BSB : SOUTH PASS");
        // The first row is selected at the start so that Install can be used at once, while the
        // selection mode still allows several rows.
        EXPECT_EQ(dialog->List()->selectedItems().size(), 1);
        EXPECT_TRUE(dialog->List()->item(0)->isSelected());
        EXPECT_EQ(dialog->List()->selectionMode(), QAbstractItemView::ExtendedSelection);
        EXPECT_TRUE(dialog->Item(1)->isEnabled());
        EXPECT_TRUE(dialog->Item(1521)->isEnabled());
    }).Close();
    RunChartInstallerDialog(manager);
    EXPECT_TRUE(driver.Verify());

    // An empty source disables Install and Select All.
    const fs::path empty = m_root / "empty";
    fs::create_directories(empty);
    // This folder exists, so it is taken even though it holds no charts. It is stored without a
    // slash at its end, and the dialog adds one.
    g_strLastInstallDir = empty.string();
    ModalDriver second;
    second.Expect("222").Do([&](QWidget* window) {
        auto* dialog = static_cast<CChartInstallerDlg*>(window);
        EXPECT_EQ(dialog->m_sourceDirectory, empty.string() + "/");
        EXPECT_EQ(dialog->List()->count(), 0);
        EXPECT_FALSE(dialog->Item(1)->isEnabled());
        EXPECT_FALSE(dialog->Item(1521)->isEnabled());
    }).Close();
    RunChartInstallerDialog(manager);
    EXPECT_TRUE(second.Verify());
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Last().text;
}

TEST_F(ChartInstallerTest, BrowseRescansTheChosenFolderAndKeepsItForTheNextRun)
{
    TestSettings settings(TestDir() / "installer.ini", m_chartDir);
    ScriptedMessageBoxes boxes;
    WriteText(m_source / "A.KAP", "BSB/NA=FIRST,NU=1");
    const fs::path other = m_root / "other";
    fs::create_directories(other);
    WriteText(other / "B.kap", "BSB/NA=SECOND,NU=2");
    WriteText(other / "C.KAP", "BSB/NA=THIRD,NU=3");
    struct Case {
        const char* name;
        fs::path pick;  // empty: cancelled
        std::vector<std::string> items;
        std::string source;
    };
    const Case cases[] = {
        {"cancelled", {}, {"A.KAP : BSB : FIRST"}, m_source.string() + "/"},
        {"another folder", other, {"B.kap : BSB : SECOND", "C.KAP : BSB : THIRD"}, other.string() + "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for each case, because closing the dialog after a choice changes the
        // remembered folder.
        g_strLastInstallDir = m_source.string();
        CChartInstallerDlg dialog;
        ModalDriver driver;
        driver.Expect("222").Do([&](QWidget*) {
            // The folder chooser is a second modal dialog, opened from within the first one's
            // step. Its driver must be ready before the Browse click, since the click returns only
            // when the chooser has closed.
            ModalDriver chooser;
            chooser.Expect("DirectoryDialog").Do([&](QWidget* w) {
                auto* files = qobject_cast<QFileDialog*>(w);
                ASSERT_NE(files, nullptr);
                EXPECT_EQ(files->directory().absolutePath().toStdString(), m_source.string());
                if (c.pick.empty()) {
                    files->reject();
                    return;
                }
                files->selectFile(QString::fromStdString(c.pick.string()));
                // QFileDialog declares accept as protected, while QDialog has it public. The call
                // through the base class is still virtual, so the file dialog's own version runs.
                static_cast<QDialog*>(files)->accept();
            });
            qobject_cast<QAbstractButton*>(dialog.Item(1411))->click();
            EXPECT_TRUE(chooser.Verify());
            std::vector<std::string> texts;
            for (int i = 0; i < dialog.List()->count(); ++i)
                texts.push_back(dialog.List()->item(i)->text().toStdString());
            // A choice replaces the list, so A.KAP must be gone after it; a cancelled chooser
            // leaves rows and source as they were.
            EXPECT_EQ(texts, c.items);
            EXPECT_EQ(dialog.GetItemText(1410), "Directory to install from: " + c.source);
            EXPECT_EQ(dialog.List()->selectedItems().size(), 1);
            EXPECT_TRUE(dialog.List()->item(0)->isSelected());
            // Select All takes every item.
            qobject_cast<QAbstractButton*>(dialog.Item(1521))->click();
            EXPECT_EQ(dialog.List()->selectedItems().size(), dialog.List()->count());
        }).Close();
        dialog.DoModal();
        EXPECT_TRUE(driver.Verify());
        // After a cancel the value is still what the test set, without a slash at the end. After a
        // choice it is the new source directory, slash included.
        EXPECT_EQ(g_strLastInstallDir, c.pick.empty() ? m_source.string() : c.source);
    }
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Last().text;
}

TEST_F(ChartInstallerTest, ADoubleClickInstallsWithItsQuickViewWhenAsked)
{
    HELMORA_REQUIRE_FIXTURES(fixtures);
    TestSettings settings(TestDir() / "installer.ini", m_chartDir);
    ScriptedMessageBoxes boxes;
    CChartManager manager;
    fs::copy_file(fixtures / "charts/noaa/11361_2.KAP", m_source / "11361_2.KAP");
    g_strLastInstallDir = m_source.string();
    g_lastInstallInPlace = 1;
    ModalDriver driver;
    driver.Expect("222").Do([&](QWidget* window) {
        auto* dialog = static_cast<CChartInstallerDlg*>(window);
        qobject_cast<QAbstractButton*>(dialog->Item(1990))->click();
        EXPECT_EQ(dialog->m_createQuickViews, 1);
        // The dialog opens with in place selected, as remembered. This click switches it to
        // copying, which the record and the remembered choice must show at the end.
        qobject_cast<QAbstractButton*>(dialog->Item(1407))->click();
        EXPECT_EQ(dialog->m_useInPlace, 0);
        QListWidget* list = dialog->List();
        ASSERT_EQ(list->count(), 1);
        // Emits the signal that a double click on the row would send. The install it starts closes
        // the dialog, which is why this expectation has no Close of its own.
        emit list->itemDoubleClicked(list->item(0));
    });
    RunChartInstallerDialog(manager);
    EXPECT_TRUE(driver.Verify());
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Last().caption << ": " << boxes.Last().text;
    // The manager's own plotting grid is record 0, so one installed chart makes two and stands at
    // index 1.
    ASSERT_EQ(manager.m_records.Count(), 2u);
    const CInstalledChart* record = manager.m_records.At(1);
    EXPECT_EQ(record->m_inPlace, 0);
    EXPECT_FALSE(record->m_quickViewPath.empty());
    EXPECT_TRUE(fs::exists(record->m_quickViewPath)) << record->m_quickViewPath;
    EXPECT_EQ(g_lastInstallInPlace, 0);
}

TEST_F(ChartInstallerTest, HelpButtonsOpenTheirTopics)
{
    TestSettings settings(TestDir() / "installer.ini", m_chartDir);
    ScriptedMessageBoxes boxes;
    CChartManager manager;
    CChartInstallerDlg installer;
    qobject_cast<QAbstractButton*>(installer.Item(1404))->click();
    ASSERT_NE(pf::Help::Window(), nullptr);
    // The fragment is the help context in hexadecimal: 66940 is 0x1057c, and the 131252 set for
    // the uninstall dialog below is 0x200b4.
    EXPECT_EQ(pf::Help::Window()->source().fragment().toStdString(), "ctx-1057c");
    EXPECT_EQ(installer.result(), 0) << "Help leaves the dialog open";
    CUninstallChartDlg uninstall(manager);
    uninstall.SetHelpContext(131252);
    qobject_cast<QAbstractButton*>(uninstall.Item(57671))->click();
    EXPECT_EQ(pf::Help::Window()->source().fragment().toStdString(), "ctx-200b4");
    pf::Help::Close();
}

namespace {

// The parent passes the child its settings through these environment variables. In an ordinary run
// of the whole program they are unset, and the child test skips itself.
constexpr const char* kKillChartDir = "HELMORA_INSTALLER_KILL_CHART_DIR";
constexpr const char* kKillSource = "HELMORA_INSTALLER_KILL_SOURCE";
constexpr const char* kKillIni = "HELMORA_INSTALLER_KILL_INI";
constexpr const char* kKillAfter = "HELMORA_INSTALLER_KILL_AFTER";

// Another projection changes the name in the header alone; the rest stays as MercatorSpec made it.
// That is enough for tests in which the installer has to judge a chart by its stated projection.
void WriteChart(const fs::path& path, std::uint32_t seed, const std::string& projection = "MERCATOR")
{
    KapSpec spec = MercatorSpec(200, 40, 4, 5, seed);
    spec.projection = projection;
    fs::create_directories(path.parent_path());
    WriteKap(path, spec);
}

// The name a record gets from a chart made by WriteChart. The number is the file's name without
// its extension, so A.KAP becomes "A - SYNTHETIC TEST CHART (NOAA Raster)".
std::string ChartName(const std::string& number) { return number + " - SYNTHETIC TEST CHART (NOAA Raster)"; }

// Installs every KAP file of the source as copies, in a dialog as the user's Install runs
// it, and clicks Install.
void InstallAll(CChartManager& manager, const std::string& source, const std::string& chartDir)
{
    CChartInstallerDlg dialog;
    dialog.m_chartManager = &manager;
    dialog.m_sourceDirectory = source;
    dialog.m_destinationDirectory = chartDir;
    dialog.m_useInPlace = 0;
    dialog.ScanChartFiles("KAP");
    dialog.List()->selectAll();
    // The whole loop runs inside this click. In the kill test's child it does not return, as the
    // process dies in the seam called after the last file.
    qobject_cast<QAbstractButton*>(dialog.Item(1))->click();
}

} // namespace

// The child of the kill test: installs the source's charts as copies, the clock moving
// 0.3 s with each file, and is killed after the file the parent names.
TEST(ChartInstallerKillChild, Run)
{
    const char* chartDir = std::getenv(kKillChartDir);
    const char* source = std::getenv(kKillSource);
    const char* ini = std::getenv(kKillIni);
    const char* after = std::getenv(kKillAfter);
    if (!chartDir || !source || !ini || !after)
        GTEST_SKIP() << "runs only as the child of the kill test";
    ScriptedMessageBoxes boxes;
    // The parent sees only the child's output, so an unexpected box is echoed there and appears in
    // the message of its signal check.
    boxes.EchoToStderr(true);
    TestSettings settings(ini, chartDir, false);
    chartman_test::ManualClock clock;
    ChartManagerHooks hooks;
    hooks.clock = clock.Reading();
    SetChartManagerHooks(hooks);
    CChartManager manager;
    int files = 0;
    const int killAfter = std::atoi(after);
    ChartInstallerSeams seams;
    seams.freeSpace = [](const std::string&) { return std::optional<std::uint64_t>(std::uint64_t(1) << 40); };
    seams.afterEachFile = [&](const std::string&) {
        // The clock moves after a file is done, so file k is installed at 0.3 x (k - 1) seconds:
        // the fifth at 1.2, the ninth at 2.4 and the twelfth at 3.3. The last is less than a
        // second after the store at 2.4, so no further store is due before the kill.
        clock.now += std::chrono::milliseconds(300);
        if (++files == killAfter) {
            // SIGKILL cannot be caught: no destructor or exit handler runs that could still store
            // the database, and buffered output would be lost. It is flushed first so that the
            // parent can show it.
            std::fflush(nullptr);
            ::raise(SIGKILL);
        }
    };
    SeamsGuard guard(std::move(seams));
    InstallAll(manager, source, chartDir);
    // Reached only when the kill did not happen. The child then ends normally, and the parent's
    // check of the signal fails too.
    ADD_FAILURE() << "the install ran to its end";
}

TEST_F(ChartInstallerTest, AKilledInstallKeepsAllButItsLastSecondAndTheRestInstallsAgainWithoutAsking)
{
    std::vector<std::string> numbers;
    for (int i = 1; i <= 12; ++i) {
        // Two digits keep the order of the names equal to the order of the numbers; without the
        // zero, C10 would sort before C2 and the wrong charts would count as lost.
        numbers.push_back(pf::Format("C%02d", i));
        WriteChart(m_source / (numbers.back() + ".KAP"), std::uint32_t(i));
    }
    std::vector<std::string> copies;
    for (const std::string& n : numbers)
        copies.push_back(n + ".KAP");
    const fs::path database = fs::path(m_chartDir) / "chartman.dat";
    const fs::path folder = fs::path(m_chartDir) / "noaarast";
    const fs::path ini = m_root / "kill.ini";

    struct Case {
        const char* name;
        bool fromChartFolder;  // the next install's source: the chart folder's copies, or the medium
    };
    for (const Case& c : {Case{"the same charts again from the medium", false},
                          Case{"the copies in the chart folder, listed like any other file", true}}) {
        SCOPED_TRACE(c.name);
        // Both cases start from an empty chart directory, so the second sees nothing of the first
        // one's database or copies. The source charts are kept.
        fs::remove_all(m_chartDir);
        fs::create_directories(m_chartDir);
        ProcessOptions options;
        options.env[kKillChartDir] = m_chartDir;
        options.env[kKillSource] = m_source.string() + "/";
        options.env[kKillIni] = ini.string();
        // The kill comes after the last of the twelve files, so all copies are in the folder while
        // the last three records exist only in the child's memory.
        options.env[kKillAfter] = "12";
        // The link leads to this very test program, which is started again with a filter that runs
        // the child test alone.
        const ProcessResult r =
            RunProcess({fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=ChartInstallerKillChild.Run"}, options);
        ASSERT_EQ(r.signal, SIGKILL) << r.out << r.err;

        // Stored at 1.2 s (five charts) and 2.4 s (nine); the last three, 0.9 s of work,
        // are lost with the kill. Their copies are complete, and no record lists them.
        std::vector<std::string> stored = {"<Grid> - Plotting Grid"};
        for (std::size_t i = 0; i < 9; ++i)
            stored.push_back(ChartName(numbers[i]));
        EXPECT_EQ(DecodedNames(database), stored);
        std::vector<std::string> inFolder;
        for (const auto& e : fs::directory_iterator(folder))
            inFolder.push_back(e.path().filename().string());
        // A directory is read in no set order, so the names are sorted before they are compared.
        std::sort(inFolder.begin(), inFolder.end());
        EXPECT_EQ(inFolder, copies);
        for (const std::string& copy : copies)
            EXPECT_EQ(chartman_test::ReadAll(folder / copy), chartman_test::ReadAll(m_source / copy)) << copy;
        // What a kill in the middle of a copy leaves.
        WriteText(folder / "C13.KAP.copying", "cut short");

        TestSettings settings(ini, m_chartDir);
        ScriptedMessageBoxes boxes;
        // Every question is answered No. The nine known charts must stay as they are, and a
        // question about one of the three lost ones would keep it from being installed.
        boxes.SetResponder([](const RecordedMessageBox&) { return IDNO; });
        // Declared outside the block because the records belong to the manager, which ends with
        // it. The database is then decoded after the manager has gone, so the file must be
        // complete without it.
        std::vector<std::string> names;
        {
            CChartManager manager;
            // The grid and the nine stored charts, read back from the database that the killed
            // process left.
            ASSERT_EQ(manager.m_records.Count(), 10u);
            // Of the seams only the free space is given, as 2^40 bytes, so no question about space
            // gets among the recorded boxes.
            SeamsGuard guard(ChartInstallerSeams{
                [](const std::string&) { return std::optional<std::uint64_t>(std::uint64_t(1) << 40); }, {}, {}});
            CChartInstallerDlg dialog;
            dialog.m_sourceDirectory = c.fromChartFolder ? folder.string() + "/" : m_source.string() + "/";
            // This dialog is used just to look at the list; InstallAll opens another on the same
            // source. With the chart folder as source, the .copying file has another extension and
            // must not be listed.
            dialog.ScanChartFiles("KAP");
            std::vector<std::string> listed;
            for (const Listed& item : Items(dialog))
                listed.push_back(item.fileName);
            EXPECT_EQ(listed, copies);
            InstallAll(manager, dialog.m_sourceDirectory, m_chartDir);
            for (CInstalledChart* record : manager.m_records)
                names.push_back(record->m_name);
        }
        // Asked about the nine the database kept (and kept by No), not about the three lost.
        std::vector<std::string> asked;
        for (const RecordedMessageBox& box : boxes.Boxes()) {
            EXPECT_EQ(box.caption, "Already Installed") << box.text;
            asked.push_back(box.text);
        }
        std::vector<std::string> expectedAsked;
        for (std::size_t i = 0; i < 9; ++i)
            expectedAsked.push_back("You have already installed NOAA Raster Chart " + copies[i] +
                                    ".  Would you like to reinstall this chart?");
        EXPECT_EQ(asked, expectedAsked);
        // The grid and the nine kept records keep their places, and the three lost charts follow
        // in the order of the source. That makes the same list an undisturbed install would have
        // given.
        std::vector<std::string> all = {"<Grid> - Plotting Grid"};
        for (const std::string& n : numbers)
            all.push_back(ChartName(n));
        EXPECT_EQ(names, all);
        EXPECT_EQ(DecodedNames(database), all);
        // Read again after the install: still the twelve copies, with none doubled or missing.
        inFolder.clear();
        for (const auto& e : fs::directory_iterator(folder))
            inFolder.push_back(e.path().filename().string());
        std::sort(inFolder.begin(), inFolder.end());
        EXPECT_EQ(inFolder, copies) << "the copy cut short is gone";
    }
}

TEST_F(ChartInstallerTest, AChartOfAProjectionNotDrawnIsNamedAndTheRestOfTheBatchInstalls)
{
    TestSettings settings(TestDir() / "installer.ini", m_chartDir);
    WriteChart(m_source / "A.KAP", 1);
    // Its name sorts before A and Z, so the refusal comes first, and the two good charts prove
    // that the loop goes on after it.
    WriteChart(m_source / "14988_2.KAP", 2, "LAMBERT CONFORMAL CONIC");
    WriteChart(m_source / "Z.KAP", 3);
    ScriptedMessageBoxes boxes;
    SeamsGuard guard(ChartInstallerSeams{
        [](const std::string&) { return std::optional<std::uint64_t>(std::uint64_t(1) << 40); }, {}, {}});
    std::vector<std::string> names;
    {
        CChartManager manager;
        InstallAll(manager, m_source.string() + "/", m_chartDir);
        // The names are copied out while the manager lives, since the records go with it at the
        // end of the block.
        for (CInstalledChart* record : manager.m_records)
            names.push_back(record->m_name);
    }
    // Exactly one box: the refused chart is reported once, and the other two install without a
    // question.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Incorrect Chart Projection");
    EXPECT_EQ(boxes.Last().text, "Helmora does not support LAMBERT CONFORMAL CONIC charts at this time.\nChart "
                                 "14988_2.KAP was not installed.");
    EXPECT_THAT(names, ElementsAre("<Grid> - Plotting Grid", ChartName("A"), ChartName("Z")));
    std::vector<std::string> inFolder;
    for (const auto& e : fs::directory_iterator(fs::path(m_chartDir) / "noaarast"))
        inFolder.push_back(e.path().filename().string());
    std::sort(inFolder.begin(), inFolder.end());
    EXPECT_THAT(inFolder, ElementsAre("A.KAP", "Z.KAP")) << "the refused copy is gone";
}
