// PropertySheetPosition: "shown,left,top,right,bottom", read as the frame is created.
#include "tests/app/frame/MainFrameFixture.h"

#include "tests/support/ScriptedMessageBoxes.h"

#include <cstdlib>
#include <new>

#include <QDockWidget>
#include <QWidget>

#include <gmock/gmock.h>

using namespace helmora::test;

namespace {

struct PositionCase {
    const char* text;
    bool noSaved;
    int shown;
    pf::Rect rect;
};

const std::vector<PositionCase> kCases{
    {"", true, 0, {}},
    {"5", true, 0, {}},
    {",10,20,300,400", false, 0, {10, 20, 300, 400}},
    {"5,10,20,300,400", false, 5, {10, 20, 300, 400}},
    {"5,10,,300,400", false, 0, {}},          // a middle field empty: unusable
    {"0,10,20,300,", false, 0, {10, 20, 300, 0}},  // the last field is the rest, here empty
    {"5,10,20,300", false, 0, {}},            // the fourth field has no comma after it
    {"-3,-10,20,300,400", false, -3, {-10, 20, 300, 400}},
};

} // namespace

TEST(SheetPosition, TheFiveFieldsAsTheSettingHoldsThem)
{
    for (const PositionCase& c : kCases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        const SheetPosition p = ParseSheetPosition(c.text);
        EXPECT_EQ(p.noSavedPosition, c.noSaved);
        EXPECT_EQ(p.shownAtExit, c.shown);
        EXPECT_EQ(p.rect, c.rect);
    }
}

TEST_F(MainFrameTest, SheetFrameIsMadeThroughTheLinkAtTheSavedRectangle)
{
    m_settings->SetValue(AppSetting::PropertySheetPosition, "5,10,20,300,400");
    QWidget* owner = nullptr;
    pf::Rect made;
    ShellLinks links;
    links.makePropertySheetFrame = [&](QWidget* o, const pf::Rect& r) {
        owner = o;
        made = r;
        return std::make_unique<StandInPropertySheetFrame>(o, r);
    };
    SetShellLinks(links);
    Build();
    EXPECT_EQ(owner, &Frame());
    EXPECT_EQ(made, (pf::Rect{10, 20, 300, 400}));
    EXPECT_EQ(Frame().m_sheetShownAtExit, 5);
    EXPECT_FALSE(Frame().m_noSavedSheetPosition);
    QWidget* window = Frame().PropertySheetFrame()->Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parentWidget(), &Frame());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("No Selection"));
    EXPECT_TRUE(window->windowFlags() & Qt::Tool);
}

TEST_F(MainFrameTest, StandInsServeWhenTheLinksAreEmpty)
{
    Build();
    EXPECT_TRUE(Frame().m_noSavedSheetPosition);
    EXPECT_EQ(Frame().m_sheetShownAtExit, 0);
    ASSERT_NE(Console(), nullptr);
    // Creation passes "No GPS" to the console; its layout says the same.
    ASSERT_FALSE(Console()->indicatorStates.empty());
    EXPECT_EQ(Console()->indicatorStates.front(), kFixNoGps);
    EXPECT_EQ(Frame().FixState(), kFixNoGps);
    const std::vector<QDockWidget*> panes = Console()->Panes();
    ASSERT_EQ(panes.size(), 1u);
    EXPECT_EQ(panes[0]->objectName(), QStringLiteral("59625"));
    EXPECT_EQ(panes[0]->windowTitle(), QStringLiteral("Console"));
    EXPECT_EQ(Frame().dockWidgetArea(panes[0]), Qt::RightDockWidgetArea);
    // The frame palette is the day copy of the frame colour table, its night twin halved.
    ASSERT_EQ(Frame().DayPalette().Count(), 39);
    EXPECT_EQ(Frame().DayPalette().Entry(0), (pf::PaletteEntry{209, 221, 239, 0}));
    EXPECT_EQ(Frame().DayPalette().Entry(38), (pf::PaletteEntry{222, 147, 119, 0}));
    EXPECT_EQ(Frame().NightPalette().Entry(0), (pf::PaletteEntry{104, 110, 119, 0}));
    EXPECT_EQ(&Frame().CurrentPalette(), &Frame().DayPalette());
}

TEST_F(MainFrameTest, CreationFailsWhenALinkGivesNothing)
{
    struct Case {
        const char* name;
        ShellLinks links;
    };
    ShellLinks noConsole;
    noConsole.makeConsoleManager = [] { return std::unique_ptr<IConsoleManager>(); };
    for (const Case& c : {Case{"console", noConsole}}) {
        SCOPED_TRACE(c.name);
        SetShellLinks(c.links);
        auto frame = std::make_unique<CMainFrame>();
        EXPECT_FALSE(frame->Create());
        frame.reset();
        // Nothing of the frame is left behind for the broadcast to reach.
        BroadcastUpdateHint(nullptr, HINT_REFRESH_ALL, nullptr);
    }
}

namespace {

// The child of the death test: a frame whose property-sheet frame cannot be made.
[[noreturn]] void CreateWithoutASheetFrame(bool outOfMemory)
{
    static ScriptedMessageBoxes* boxes = new ScriptedMessageBoxes;  // outlives the exit
    boxes->EchoToStderr(true);
    ShellLinks links;
    links.makePropertySheetFrame = [outOfMemory](QWidget*, const pf::Rect&) -> std::unique_ptr<IPropertySheetFrame> {
        if (outOfMemory)
            throw std::bad_alloc();
        return nullptr;
    };
    SetShellLinks(links);
    CMainFrame frame;
    frame.Create();
    std::_Exit(2);  // not reached
}

} // namespace

// A property-sheet frame that cannot be made ends the program with "Out of resources." and
// the system's code; out of memory gives the memory text.
TEST_F(MainFrameTest, APropertySheetFrameThatCannotBeMadeIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CreateWithoutASheetFrame(false), ::testing::ExitedWithCode(1),
                ::testing::AllOf(::testing::HasSubstr("BOX Fatal Error: Warning! An error occurred in Helmora."),
                                 ::testing::HasSubstr("System error number: 1450.\nOut of resources.")));
    EXPECT_EXIT(CreateWithoutASheetFrame(true), ::testing::ExitedWithCode(1),
                ::testing::HasSubstr("BOX Fatal Error: The system has run out of memory."));
}
