// The resource tables compiled into the program, checked against each other, and the
// parser's handling of malformed tables.
#include "platform/widgets/ResourceTables.h"

#include <algorithm>
#include <set>
#include <vector>

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using namespace pf::res;

namespace {

// Checks two things: the tables built into the program, fetched by id and compared with each other
// and with their pictures, and the parse functions, which are given short texts and fill a
// ParseResult with entries and errors. Menus are nested, so this helper walks popups depth first
// and appends the command ids, skipping other kinds of item, while the helper after it reads only
// the top level titles. Many tests dereference a looked up table directly, so they depend on its
// id being present.
void CollectCommands(const std::vector<MenuItem>& items, std::vector<std::uint32_t>& out)
{
    for (const MenuItem& item : items) {
        if (item.kind == MenuItem::Kind::Command)
            out.push_back(item.id);
        else if (item.kind == MenuItem::Kind::Popup)
            CollectCommands(item.items, out);
    }
}

// Keeps the table's order and the ampersands of the titles, so a comparison covers the positions
// and the access keys too.
std::vector<std::string> PopupTitles(const MenuTable& table)
{
    std::vector<std::string> titles;
    for (const MenuItem& item : table.popups)
        titles.push_back(item.text);
    return titles;
}

} // namespace

TEST(ResourceTables, TheCompiledTablesReadWithoutError)
{
    // Comparing with an empty list, instead of asking whether it is empty, makes a failure print
    // the messages themselves.
    EXPECT_EQ(LoadErrors(), std::vector<std::string>{});
    for (std::uint32_t id : {100u, 129u, 210u, 172u, 199u, 203u, 204u, 205u, 206u, 207u, 208u, 209u, 212u,
                             214u, 274u, 280u, 282u, 269u, 270u, 271u, 272u})
        EXPECT_NE(Menu(id), nullptr) << "menu " << id;
    EXPECT_EQ(String(57344), "Helmora");
}

TEST(ResourceTables, ThePagesOfASheetShareTheirWidthAndHoldTheirControls)
{
    struct Sheet {
        const char* name;
        std::vector<std::uint32_t> pages;
    };
    const Sheet sheets[] = {
        {"Options", {168, 211, 177, 201, 197, 256}},
        {"chart", {160, 161, 162, 163, 173}},
    };
    for (const Sheet& sheet : sheets) {
        SCOPED_TRACE(sheet.name);
        // The first page listed sets the width that the others must have.
        const DialogTable* first = Dialog(sheet.pages[0]);
        ASSERT_NE(first, nullptr);
        for (std::uint32_t id : sheet.pages) {
            SCOPED_TRACE(id);
            const DialogTable* page = Dialog(id);
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->cx, first->cx);
            for (const DialogControl& c : page->controls) {
                // A combo box's height is its drop-down's; its field is 12 units high.
                const int height = c.kind == DialogControl::Kind::ComboBox ? std::min(c.cy, 12) : c.cy;
                // Touching the right or bottom edge is allowed: on a page 200 units wide, a
                // control at 150 may be 50 wide but not 51.
                EXPECT_TRUE(c.x >= 0 && c.y >= 0 && c.x + c.cx <= page->cx && c.y + height <= page->cy)
                    << "control " << c.id << " \"" << c.text << "\" at " << c.x << "," << c.y << " " << c.cx << "x"
                    << c.cy;
            }
        }
    }
}

TEST(ResourceTables, MenuBarsHaveThePopupsOfTheirTemplate)
{
    const std::vector<std::string> full = {"&Helmora", "&Edit", "&Tools", "&View", "&Window", "&Help"};
    EXPECT_EQ(PopupTitles(*Menu(100)), full);
    EXPECT_EQ(PopupTitles(*Menu(129)), full);
    EXPECT_EQ(PopupTitles(*Menu(210)), (std::vector<std::string>{"&Helmora", "&Edit", "&Tools", "&Window", "&Help"}));
    // The positions other parts of the program rely on: Tools item 2 is the Pointer and item
    // 4 the Zoom submenu in 129; the chart menu has Zoom at 5, AutoScroll at 6, Other
    // Charts at 8.
    const MenuItem& tools = Menu(129)->popups[2];
    // Guards the indexing below; item 4 exists only if there are at least five.
    ASSERT_GE(tools.items.size(), 5u);
    EXPECT_EQ(tools.items[2].id, 32793u);
    EXPECT_EQ(tools.items[4].key, "zoom");
    const MenuItem& chart = Menu(172)->popups[0];
    ASSERT_GE(chart.items.size(), 9u);
    EXPECT_EQ(chart.items[5].key, "zoom");
    EXPECT_EQ(chart.items[6].key, "autoscroll");
    EXPECT_EQ(chart.items[8].key, "othercharts");
}

TEST(ResourceTables, EveryCommandOfTheMenusAndToolbarsHasAPromptAndEveryButtonATip)
{
    std::vector<std::uint32_t> commands;
    for (std::uint32_t id : MenuIds())
        CollectCommands(Menu(id)->popups, commands);
    // Commands excused from having a prompt. The tool tip check further down does not consult this
    // set.
    const std::set<std::uint32_t> noString = {65535, 1460,  // placeholders filled at run time
                                             32904, 32905, 32921, 32924, 32925, 32926, 32903, 32927,
                                             32928, 32930, 32932, 32933, 32934, 32935,  // console panes
                                             32949, 32950, 32951, 32952, 32953, 32954};  // QuickView
    for (std::uint32_t id : commands) {
        if (!noString.count(id)) {
            EXPECT_FALSE(CommandPrompt(id).empty()) << "command " << id << " has no prompt";
        }
    }
    for (std::uint32_t bitmap : ToolBarIds()) {
        const ToolBarTable& bar = *ToolBar(bitmap);
        int images = 0;
        for (std::uint32_t id : bar.buttons) {
            // A zero is a gap between buttons and has no picture in the strip. Toolbar 235 has
            // thirteen entries, three of them zero, so its strips hold ten pictures and measure
            // 160 by 15 and 320 by 30. A strip that fails to load has size 0 by 0 and is caught by
            // the same comparison.
            if (id == 0)
                continue;
            ++images;
            EXPECT_FALSE(CommandTip(id).empty()) << "button " << id << " has no tool tip";
        }
        // One picture per button in both strips.
        EXPECT_EQ(QImage(QStringLiteral(":/res/toolbars/%1.png").arg(bitmap)).size(), QSize(16 * images, 15));
        EXPECT_EQ(QImage(QStringLiteral(":/res/toolbars/%1.png").arg(bar.largeBitmap)).size(),
                  QSize(32 * images, 30));
    }
    EXPECT_EQ(CommandTip(32944), "Instant Waypoint");
    EXPECT_EQ(CommandPrompt(32944), "Creates and activates a route from the boat to a single waypoint.");
}

TEST(ResourceTables, TheToolbarsHaveTheirButtonsInOrder)
{
    EXPECT_EQ(ToolBar(100)->buttons, (std::vector<std::uint32_t>{57607, 57609, 57669}));
    EXPECT_EQ(ToolBar(234)->largeBitmap, 285u);
    EXPECT_EQ(ToolBar(234)->buttons.size(), 11u);
    EXPECT_EQ(ToolBar(235)->buttons,
              (std::vector<std::uint32_t>{32793, 32796, 32794, 0, 32798, 0, 32808, 32809, 32810, 0, 32957, 32919, 32920}));
}

TEST(ResourceTables, TipsAreTheTwentyNineInOrder)
{
    // Both ends are included, which makes 29 ids.
    for (std::uint32_t id = 65100; id <= 65128; ++id)
        EXPECT_FALSE(String(id).empty()) << id;
    // FindString returns an optional, so an id that is absent can be told from one whose text is
    // empty. This proves that the list ends at 65128.
    EXPECT_FALSE(FindString(65129).has_value());
    EXPECT_EQ(String(65120).substr(0, 23), "The \"Cursor Position\" C");
}

TEST(ResourceTables, EveryCursorHasItsPictureAndAHotspotInside)
{
    const std::vector<std::uint32_t> expected = {138, 141, 151, 188, 198, 202, 243, 244, 245,
                                                 246, 247, 248, 249, 250, 279, 281};
    // The order is compared as well, so the ids must come in ascending order.
    EXPECT_EQ(CursorIds(), expected);
    for (std::uint32_t id : expected) {
        const QImage image(QStringLiteral(":/res/cursors/%1.png").arg(id));
        EXPECT_EQ(image.size(), QSize(32, 32)) << id;
        const CursorEntry& c = *Cursor(id);
        // The hotspot counts from zero, so in a picture of 32 by 32 the last valid position is 31.
        EXPECT_TRUE(c.hotX >= 0 && c.hotX < 32 && c.hotY >= 0 && c.hotY < 32) << id;
    }
}

TEST(ResourceTables, MalformedTablesAreReportedWithTheirLine)
{
    struct Case {
        const char* name;
        // The parsers share this signature, which lets one loop run them all through a plain
        // function pointer.
        void (*parse)(std::string_view, std::string_view, ParseResult&);
        const char* text;
        const char* error;  // part of the first error
    };
    // In the menu without end, the single end closes the popup and leaves the menu itself open.
    // The line numbers count from 1, so the slider on the second line of its text is reported at
    // t.txt:2.
    const Case cases[] = {
        {"open quote", ParseStrings, "1 \"never closed\n", "t.txt:1: unterminated text"},
        {"not a number", ParseStrings, "12a \"x\"\n", "t.txt:1: string id is not a number: 12a"},
        {"menu without end", ParseMenus, "menu 5\n  popup \"&A\"\n    item 1 \"x\"\n  end\n", "menu without end"},
        {"unknown menu option", ParseMenus, "menu 5\npopup \"A\"\nitem 1 \"x\" bold\nend\nend\n",
         "t.txt:3: unknown option bold"},
        {"toolbar form", ParseToolBars, "toolbar 1 buttons 2 3\n", "t.txt:1: expected: toolbar"},
        {"dialog control kind", ParseDialogs, "dialog 1 \"D\" 10 10\n  slider 3 \"\" 0 0 1 1\nend\n",
         "t.txt:2: unknown control kind"},
        {"dialog control option", ParseDialogs, "dialog 1 \"D\" 10 10\n  edit 3 \"\" 0 0 1 1 tall\nend\n",
         "unknown control option tall"},
        {"cursor form", ParseCursors, "cursor 3 4 5\n", "t.txt:1: expected: cursor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new result for each case keeps the errors of earlier cases out of front(), which may
        // only be called once the list is known not to be empty.
        ParseResult r;
        c.parse(c.text, "t.txt", r);
        ASSERT_FALSE(r.errors.empty());
        EXPECT_NE(r.errors.front().find(c.error), std::string::npos) << r.errors.front();
    }
}

TEST(ResourceTables, TextsKeepTheirEscapesAndOtherBackslashes)
{
    ParseResult r;
    // After the compiler has handled its own escapes, the parser still sees backslash pairs. It
    // turns t into a tab, n into a newline, an escaped quote into a quote and a double backslash
    // into one, but leaves the unknown pair before x as it stands. The quoted words after the hash
    // sign must not yield a second string.
    ParseStrings("7 \"a\\tb\\nc \\\"q\\\" c:\\\\dir\\x\" # comment \"not a string\"\n", "t.txt", r);
    ASSERT_TRUE(r.errors.empty()) << r.errors.front();
    ASSERT_EQ(r.strings.size(), 1u);
    EXPECT_EQ(r.strings[0].second, "a\tb\nc \"q\" c:\\dir\\x");
}
