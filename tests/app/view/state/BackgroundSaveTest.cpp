// The save of the user's changes in the shell: the objects and the state file taken on the
// GUI thread and written on the database's thread give the same files as the close's
// save; its failure is told once while the saves keep failing, the close's save tells
// again with Retry; the close's save waits for one in flight; a busy chart window or a
// modal dialog holds it back.
#include "tests/app/ChartViewFixture.h"

#include "model/core/AppSettings.h"
#include "model/core/UpdateHints.h"
#include "model/navdb/NavDatabase.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRoute.h"
#include "tests/support/FileFaults.h"
#include "tests/support/TestEnv.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <QDialog>
#include <QTimer>

#include <sqlite3.h>

namespace fs = std::filesystem;

namespace helmora::test {
namespace {

std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class BackgroundSave : public ChartViewTest {
public:
    void SetUp() override
    {
        ChartViewTest::SetUp();
        m_db = TestDir() / "db";
        fs::create_directories(m_db);
        m_settings.Get().SetValue(AppSetting::DatabaseDirectory, m_db.string() + "/");
        m_settings.Get().SetValue(AppSetting::LoadSaveDirectory, m_db.string() + "/");
        theApp.m_stateSaveFailuresShown = 0;
        theApp.m_changesSaveFailureShown = false;
    }
    void TearDown() override
    {
        CloseNavDatabase();
        ChartViewTest::TearDown();
    }
    // Runs the poll until the save in flight has ended.
    static NavChangesSave Finish()
    {
        NavChangesSave state = NavChangesSave::Running;
        PumpUntil([&] { return (state = theApp.PollBackgroundSave()) != NavChangesSave::Running; });
        return state;
    }
    CNavMark* Mark(const std::string& name)
    {
        auto* mark = g_pNavObjects->CreateNavObject<CNavMark>();
        mark->InitNew(CNavObjRef(), LatLon(10.5, 20.5), true);
        mark->m_name = name;
        return mark;
    }
    fs::path m_db;
};

TEST_F(BackgroundSave, WritesTheSameFilesAsTheClosesSave)
{
    LoadNavDatabase();
    ASSERT_NE(g_pNavDatabase, nullptr);
    CCorvexView* view = Open(GridRecord());
    ASSERT_NE(view, nullptr);
    Mark("first");
    ASSERT_TRUE(theApp.StartBackgroundSave());
    EXPECT_FALSE(theApp.StartBackgroundSave()) << "one at a time, until the last one is collected";
    EXPECT_EQ(Finish(), NavChangesSave::Succeeded);
    EXPECT_EQ(m_boxes.Count(), 0u);
    const std::string state = ReadFile(m_db / "NavState.dat");
    ASSERT_FALSE(state.empty());
    EXPECT_FALSE(fs::exists(m_db / "NavState.tmp"));
    // The close's save of the same model and windows writes the same state file.
    theApp.SaveState();
    EXPECT_EQ(ReadFile(m_db / "NavState.dat"), state);

    // A mark made after a save started is in the next one; the file holds both.
    Mark("second");
    ASSERT_TRUE(theApp.StartBackgroundSave());
    Mark("third");
    theApp.SaveState(); // waits for the one in flight, then writes everything
    EXPECT_EQ(theApp.PollBackgroundSave(), NavChangesSave::Succeeded) << "the close's save took it over";
    EXPECT_EQ(theApp.PollBackgroundSave(), NavChangesSave::Failed) << "nothing is left to collect";
    EXPECT_EQ(m_boxes.Count(), 0u);
    CloseNavDatabase();
    // Read by SQLite itself, once the program has let the file go.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((m_db / "navobj.mdb").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT name FROM object ORDER BY seq", -1, &s, nullptr), SQLITE_OK);
    std::string names;
    while (sqlite3_step(s) == SQLITE_ROW)
        names += reinterpret_cast<const char*>(sqlite3_column_text(s, 0)) + std::string(",");
    sqlite3_finalize(s);
    sqlite3_close_v2(db);
    EXPECT_EQ(names, "first,second,third,");
}

TEST_F(BackgroundSave, AFailureIsToldOnceWhileItLastsAndAgainByTheClose)
{
    // A folder that cannot be made: nothing to load, every save fails.
    m_settings.Get().SetValue(AppSetting::LoadSaveDirectory, (FileWhereDirectoryExpected() / "").string());
    LoadNavDatabase();
    ASSERT_NE(g_pNavDatabase, nullptr);
    Mark("lost");
    for (int attempt = 0; attempt < 3; ++attempt) {
        ASSERT_TRUE(theApp.StartBackgroundSave());
        EXPECT_EQ(Finish(), NavChangesSave::Failed);
    }
    ASSERT_EQ(m_boxes.Count(), 1u) << "told once while the saves keep failing";
    EXPECT_EQ(m_boxes.Last().caption, "Save Failure");
    EXPECT_EQ(m_boxes.Last().type, MB_OK | MB_ICONWARNING);
    const std::string text = m_boxes.Last().text;
    EXPECT_NE(text.find("None of the changes made to them in this run were saved."), std::string::npos) << text;
    EXPECT_NE(text.find("Helmora will try again while it runs and when it closes."), std::string::npos) << text;
    theApp.SaveState();
    ASSERT_EQ(m_boxes.Count(), 2u) << "the close tells again";
    EXPECT_EQ(m_boxes.Last().type, MB_RETRYCANCEL | MB_ICONWARNING);
}

TEST_F(BackgroundSave, ABusyChartWindowOrAModalDialogHoldsItBack)
{
    CCorvexView* view = Open(GridRecord());
    ASSERT_NE(view, nullptr);
    const auto busy = CurrentNavObjectManagerHooks().userIsBusy;
    ASSERT_TRUE(busy);
    EXPECT_FALSE(busy());
    auto* mark = Mark("dragged");
    auto* route = g_pNavObjects->CreateNavObject<CNavRoute>();
    struct Case {
        const char* name;
        std::function<void()> set;
        std::function<void()> clear;
    };
    const Case cases[] = {
        {"a mark dragged", [&] { view->m_dragObject = mark; }, [&] { view->m_dragObject = nullptr; }},
        {"a label dragged", [&] { view->m_labelObject = mark; }, [&] { view->m_labelObject = nullptr; }},
        {"a rubber band", [&] { view->m_rubberBand = true; }, [&] { view->m_rubberBand = false; }},
        {"a route under construction", [&] { view->m_construction = route; },
         [&] { view->m_construction = nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        EXPECT_TRUE(busy());
        c.clear();
        EXPECT_FALSE(busy());
    }
    // A modal dialog, while it runs.
    bool seen = false;
    QDialog dialog(m_frame.get());
    QTimer::singleShot(0, &dialog, [&] {
        seen = busy();
        dialog.reject();
    });
    dialog.exec();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(busy());
}

} // namespace
} // namespace helmora::test
