// The position panes: size and positions of the eight layouts, the growth when a value is
// set, the cuts of long texts, one appearance per kind through the font dialog, the fit
// after a resize and the pane record.
#include "console/LatLonDockPane.h"

#include <cstdlib>
#include <fstream>
#include <memory>

#include <QApplication>
#include <QDialog>
#include <QFontDialog>
#include <QMainWindow>

#include "console/TextDockPane.h"
#include "platform/core/Archive.h"
#include "platform/widgets/ContextMenu.h"
#include "tests/support/GuiFixture.h"
#include "tests/support/GuiModalDriver.h"
#include "tests/support/GuiPixels.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

using namespace helmora::test;

namespace {

// width = characters x |height| / 2 (|width| per character when set), an "M" twice as
// wide; height = |height|.
pf::Size FakeExtent(const pf::LogFont& f, std::string_view t)
{
    // An unset width falls back to half the height in whole pixels. For a height of -15 that is 15
    // / 2 = 7 per character, so "Lat:" measures 28 and twelve dashes 84, the figures most tests
    // below build on.
    const std::int32_t per = f.width != 0 ? std::abs(f.width) : std::abs(f.height) / 2;
    std::int32_t units = 0;
    for (const char c : t)
        units += c == 'M' ? 2 : 1;
    return {units * per, std::abs(f.height)};
}

// Passed unchanged to CreatePane for every pane made here.
constexpr std::uint32_t kStyle = 0x50000000;
// The pane's id is the first integer of its record. A pane reading a record with another id
// ignores the contents, so tests that exchange records choose their ids with care.
constexpr std::uint32_t kBoatId = 0xE8E8;

// Runs each test on a shown main frame with the fake measurer, so sizes can be worked out by hand.
// The measurer and the border style are set on the pane classes, not on one pane, and so reach
// every pane made afterwards.
class LatLonPanes : public GuiFixture {
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        // Set before any pane exists, because a pane is already measured and laid out while it is
        // created.
        CTextDockPane::SetMeasurer(FakeExtent);
        CConsolePane::SetBorderStyle(BORDER_SUNKEN);
        Frame().setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
        Frame().resize(900, 600);
        Frame().show();
        Pump(20);
    }
    void TearDown() override
    {
        // The panes were created on the frame but are owned by this fixture, so they are destroyed
        // before the base class tears its part down.
        m_panes.clear();
        CTextDockPane::SetMeasurer({});
        GuiFixture::TearDown();
    }
    // Creates the pane from a row of the console's own table and pumps events so that it is
    // settled when the test gets it. The fixture keeps ownership: the returned pointer is valid
    // until m_panes is cleared, either by a test or by TearDown. Two panes alive together are
    // given different ids.
    CLatLonDockPane* Make(int row = 0, std::uint32_t id = kBoatId)
    {
        auto pane = std::make_unique<CLatLonDockPane>();
        const LatLonPaneRow& r = kLatLonPaneRows[std::size_t(row)];
        EXPECT_TRUE(pane->CreatePane(r.name, kLatLonValueWidth, r.title, &Frame(), kStyle, id));
        // The flag is set directly instead of through ShowPane. OnHidePanel clears the same flag,
        // and the record carries it as its second integer.
        pane->m_visible = true;
        m_panes.push_back(std::move(pane));
        Pump(20);
        return m_panes.back().get();
    }
    std::vector<std::unique_ptr<CLatLonDockPane>> m_panes;
};

// Serializes the pane into memory and closes the archive before handing the bytes out, so callers
// get a finished record they can measure, patch or read back.
std::vector<std::uint8_t> Record(CLatLonDockPane& p)
{
    std::vector<std::uint8_t> bytes;
    pf::Archive ar(&bytes);
    p.Serialize(ar);
    ar.Close();
    return bytes;
}

} // namespace

TEST(LatLonLayout, EightLayoutsSizeAndPositions)
{
    // Name 60 x 20, "Lat:" 28 x 15, latitude 84 x 16, "Lon:" 30 x 14, longitude 80 x 18;
    // every figure worked by hand from the layout rules.
    const LatLonExtents e{{60, 20}, {28, 15}, {84, 16}, {30, 14}, {80, 18}};
    struct Case {
        const char* name;
        bool showName, showLabels, vertical;
        LatLonExtents extents;
        std::int32_t width, height;
        pf::Point name_, latLabel, latValue, lonLabel, lonValue; // hidden items not checked: {-1, -1}
    };
    const pf::Point none{-1, -1};
    // Items start 8 in from the left and are 5 apart. For "labels, row" that gives 8, then 8 + 28
    // + 5 = 41, 41 + 84 + 5 = 130, 130 + 30 + 5 = 165, and a width of 165 + 80 + 8 = 253. The
    // name-only row instead reserves the wider value twice: 60 + 2 x 84 + 26 = 254, although the
    // longitude is only 80 wide.
    const Case cases[] = {
        {"name, row", true, false, false, e, 254, 28, {8, 6}, none, {73, 8}, none, {162, 7}},
        {"name, column", true, false, true, e, 100, 72, {22, 4}, none, {8, 29}, none, {8, 50}},
        {"wide name, column: both values centred under it", true, false, true,
         {{120, 20}, {28, 15}, {84, 16}, {30, 14}, {80, 18}}, 136, 72, {8, 4}, none, {23, 29}, none, {23, 50}},
        {"labels, row", false, true, false, e, 253, 26, none, {8, 6}, {41, 6}, {130, 7}, {165, 5}},
        {"labels, column", false, true, true, e, 135, 47, none, {8, 4}, {43, 4}, {8, 27}, {43, 25}},
        {"name and labels, row", true, true, false, e, 318, 28, {8, 6}, {73, 8}, {106, 8}, {195, 9}, {230, 7}},
        {"name and labels, column", true, true, true, e, 135, 72, {36, 4}, {8, 29}, {43, 29}, {8, 52}, {43, 50}},
        {"wide name and labels, column", true, true, true,
         {{150, 20}, {28, 15}, {84, 16}, {30, 14}, {80, 18}}, 166, 72, {8, 4}, {24, 29}, {59, 29}, {24, 52}, {59, 50}},
        {"values only, row", false, false, false, e, 185, 24, none, none, {8, 4}, none, {97, 4}},
        {"values only, column: max(Vw, Ww) + 16 by Vh + Wh + 13", false, false, true, e, 100, 47, none, none, {8, 4},
         none, {8, 25}},
        {"column rule: hidden labels wider than the rest", true, false, true,
         {{60, 20}, {200, 15}, {84, 16}, {30, 14}, {80, 18}}, 216, 72, {22, 4}, none, {8, 29}, none, {8, 50}},
        {"column rule: a hidden name does not count", false, true, true,
         {{500, 20}, {28, 15}, {84, 16}, {30, 14}, {80, 18}}, 135, 47, none, {8, 4}, {43, 4}, {8, 27}, {43, 25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LatLonLayout l = ComputeLatLonLayout(c.showName, c.showLabels, c.vertical, c.extents);
        EXPECT_EQ(l.width, c.width);
        EXPECT_EQ(l.height, c.height);
        const std::pair<pf::Point, pf::Point> items[] = {{l.name, c.name_},
                                                         {l.latLabel, c.latLabel},
                                                         {l.latValue, c.latValue},
                                                         {l.lonLabel, c.lonLabel},
                                                         {l.lonValue, c.lonValue}};
        // A hidden item may be given any position by the layout, so only the items the case shows
        // are compared.
        for (const auto& [got, want] : items)
            if (!(want == none)) {
                EXPECT_EQ(got, want);
            }
    }
}

// The fit measures one label and one value and counts each twice, so its result can differ from
// the natural size. The labels row comes to 2 x 28 + 2 x 84 + 31 = 255 here against 253 above, and
// the column with name and labels to 133 by 70 against 135 by 72. Code that compares a fitted pane
// with its text has to use this measure, not the layout's.
TEST(LatLonLayout, FitMeasureDiffersFromTheNaturalSize)
{
    // Name 60 x 20, label 28 x 15, value 84 x 16 (both values measured as the latitude).
    const pf::Size n{60, 20}, a{28, 15}, v{84, 16};
    struct Case {
        bool showName, showLabels, vertical;
        std::int32_t width, height;
    };
    const Case cases[] = {
        {true, false, false, 84 + 84 + 60 + 26, 28}, {true, false, true, 100, 2 * 16 + 20 + 18},
        {false, true, false, 2 * 28 + 84 + 84 + 31, 24}, {false, true, true, 84 + 28 + 21, 2 * 16 + 13},
        {true, true, false, 60 + 56 + 168 + 36, 28},     {true, true, true, 133, 2 * 16 + 20 + 18},
        {false, false, false, 168 + 21, 24},             {false, false, true, 100, 2 * 16 + 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.showName << c.showLabels << c.vertical);
        // The first argument picks the dimension: true for the width, false for the height.
        EXPECT_EQ(LatLonFitDimension(true, c.showName, c.showLabels, c.vertical, n, a, v), c.width);
        EXPECT_EQ(LatLonFitDimension(false, c.showName, c.showLabels, c.vertical, n, a, v), c.height);
    }
    // The column rule on the largest measured width.
    EXPECT_EQ(LatLonFitDimension(true, true, false, true, pf::Size{300, 20}, a, v), 316);
}

// Make takes its row as an index into this table, so the order matters as much as the texts: 0 is
// the boat, 1 the active waypoint, 2 the cursor.
TEST(LatLonTable, ThreePanesAsTheConsoleMakesThem)
{
    EXPECT_STREQ(kLatLonPaneRows[0].name, "Boat");
    EXPECT_STREQ(kLatLonPaneRows[1].title, "Active Waypoint's Lat/Lon");
    EXPECT_STREQ(kLatLonPaneRows[2].title, "Cursor's Lat/Lon");
}

TEST_F(LatLonPanes, NewPaneIsAColumnOfNameLabelsAndTwelveDashes)
{
    CLatLonDockPane* p = Make();
    EXPECT_TRUE(p->m_vertical);
    // Two bits: 1 shows the name and 2 shows the labels. Hiding the labels leaves 1 and hiding the
    // title leaves 2, as the record tests expect.
    EXPECT_EQ(p->m_displayFlags, 3);
    EXPECT_EQ(p->m_nameItem.Text(), "Boat");
    EXPECT_EQ(p->m_latLabelItem.Text(), "Lat:");
    EXPECT_EQ(p->m_lonLabelItem.Length(), 4);
    EXPECT_EQ(p->m_latValueItem.Text(), std::string(12, '-'));
    EXPECT_EQ(p->m_lonValueItem.Capacity(), 12);
    // The short name becomes the window title, while the longer title from the table is used as
    // the tool tip.
    EXPECT_EQ(p->windowTitle(), "Boat");
    EXPECT_EQ(p->Surface()->toolTip(), "Boat's Lat/Lon");
    for (const CPanelStringInfo* item :
         {&p->m_nameItem, &p->m_latLabelItem, &p->m_latValueItem, &p->m_lonLabelItem, &p->m_lonValueItem})
        EXPECT_EQ(item->m_logFont, DefaultPaneFont());
    // Labels 28, values 84, name 28, all 15 high: 28 + 84 + 21 by 15 x 3 + 18.
    EXPECT_EQ(p->m_width, 133);
    EXPECT_EQ(p->m_height, 63);
    EXPECT_EQ(p->m_fittedWidth, 133);
    EXPECT_EQ(p->BarSize(), QSize(133, 63));
    // The value column starts after the left margin, the label and a gap: 8 + 28 + 5 = 41. The
    // lines start at 4, then 4 + 15 + 5 = 24 for the latitude and 24 + 15 + 5 = 44 for the
    // longitude.
    EXPECT_EQ(p->m_lonValueItem.m_x, 41);
    EXPECT_EQ(p->m_lonValueItem.m_y, 44);

    // Creation without a parent fails, yet the value items already hold their dashes, and a text
    // set afterwards is dropped without changing them.
    CLatLonDockPane failed;
    EXPECT_FALSE(failed.CreatePane("Boat", 12, "Boat's Lat/Lon", nullptr, kStyle, kBoatId));
    failed.SetLatitudeText("47 32.701 N");
    EXPECT_EQ(failed.m_latValueItem.Text(), std::string(12, '-'));
}

// Each case first takes a new pane to one arrangement and then sets a latitude twice as wide as
// the dashes. The expected width adds up what the items now need, so the longitude keeps its 84
// where the values stand side by side. In the name-only row that is 28 + 168 + 84 + 26 = 306,
// where the natural size would be 28 + 2 x 168 + 26 = 390.
TEST_F(LatLonPanes, ValueGrowsThePaneByTheNeededWidthOnly)
{
    const std::string wide(12, 'M'); // 168 pixels against the dashes' 84
    struct Case {
        const char* name;
        bool hideName, hideLabels, row;
        std::int32_t before, after;
    };
    const Case cases[] = {
        {"name and labels, column", false, false, false, 133, 28 + 168 + 21},
        {"name and labels, row", false, false, true, 28 + 28 + 84 + 28 + 84 + 36, 28 + 28 + 168 + 28 + 84 + 36},
        // The name-only row needs Nw + Vw + Ww + 26, not the natural Nw + 2 x max(Vw, Ww) + 26.
        {"name only, row", false, true, true, 28 + 2 * 84 + 26, 28 + 168 + 84 + 26},
        {"values only, column", true, true, false, 100, 168 + 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLatLonDockPane* p = Make();
        if (c.hideName)
            p->OnHideTitle();
        if (c.hideLabels)
            p->OnHideLabels();
        if (c.row)
            p->OnAlignVertically();
        EXPECT_EQ(p->m_width, c.before);
        // Eleven characters of 7 pixels are 77, which fits within the 84 of the dashes.
        p->SetLatitudeText("47 32.701 N");
        EXPECT_EQ(p->m_width, c.before) << "a value within the width changes nothing";
        p->SetLatitudeText(wide);
        EXPECT_EQ(p->m_latValueItem.Text(), wide);
        EXPECT_EQ(p->m_width, c.after);
        EXPECT_EQ(p->BarSize().width(), c.after);
        p->SetLatitudeText("1");
        EXPECT_EQ(p->m_width, c.after) << "the width only grows";
        // The new text is only 7 wide, but the old one covered 168. Invalidating just the new
        // extent would leave the rest of the old characters on the screen.
        const pf::Rect area = p->LastValueInvalidation();
        EXPECT_EQ(area.left, p->m_latValueItem.m_x);
        EXPECT_EQ(area.right - area.left, 168 + 1) << "the larger of the old and the new extent";
        // Every case creates its pane with the same id, so the old one is hidden and destroyed
        // before the next is made. The pointer p is dangling from here on.
        p->ShowPane(false);
        m_panes.clear();
    }
}

// The items hold a fixed number of characters, 12 for a value and 15 for a name. Longer input is
// cut at the end without an error and the capacity stays as it was; the window title shows the cut
// name, not the one passed in.
TEST_F(LatLonPanes, LongTextsAreCut)
{
    CLatLonDockPane* p = Make();
    p->SetLatitudeText("47 32.7012 N!"); // 13 characters
    EXPECT_EQ(p->m_latValueItem.Text(), "47 32.7012 N");
    EXPECT_EQ(p->m_latValueItem.Capacity(), 12);
    p->SetLongitudeText("122 03.58612 W");
    EXPECT_EQ(p->m_lonValueItem.Text(), "122 03.58612");
    p->SetName("Sea Breeze IIIXY"); // 16 characters
    EXPECT_EQ(p->m_nameItem.Text(), "Sea Breeze IIIX");
    EXPECT_EQ(p->windowTitle(), "Sea Breeze IIIX");
    // Both names are exactly 15 characters long, so they just fit and lose nothing.
    CLatLonDockPane* a = Make(1, 0xE8E9);
    CLatLonDockPane* c = Make(2, 0xE8EA);
    EXPECT_EQ(a->m_nameItem.Text(), "Active Waypoint");
    EXPECT_EQ(c->m_nameItem.Text(), "Cursor Position");
    // Hidden: texts are dropped.
    p->ShowPane(false);
    p->SetLatitudeText("00 00.000 N");
    EXPECT_EQ(p->m_latValueItem.Text(), "47 32.7012 N");
}

TEST_F(LatLonPanes, EmptyNameThenPaintAndRecord)
{
    CLatLonDockPane* p = Make();
    const int width = p->m_width;
    // Fifteen wide characters of 14 pixels make 210, more than the 28 + 5 + 84 of a label with its
    // value, so the name alone decides the column's width.
    p->SetName(std::string(15, 'M'));
    ASSERT_EQ(p->m_width, 15 * 14 + 16) << "a name wider than labels and values";
    const int wide = p->m_width;
    p->SetName("");
    EXPECT_EQ(p->m_nameItem.Text(), "");
    EXPECT_EQ(p->m_nameItem.Length(), 0);
    EXPECT_EQ(p->m_width, wide) << "no relayout";
    // Painting and serializing must both cope with an item of length zero.
    Grab(p->Surface());
    const std::vector<std::uint8_t> bytes = Record(*p);
    // The size does not depend on the texts: four integers, five items of 108 bytes and two more
    // integers are 16 + 540 + 8 = 564.
    EXPECT_EQ(bytes.size(), 564u);
    p->SetName("");
    EXPECT_EQ(p->m_nameItem.Text(), "");
    // A name that is not empty lays the pane out again and can make it narrower, here from 226
    // back to the creation width. Value texts differ in this: they only widen it.
    p->SetName("Boat");
    EXPECT_EQ(p->m_width, width);
}

TEST_F(LatLonPanes, MenuTextsAndToggles)
{
    CLatLonDockPane* p = Make();
    // The using-declaration makes the protected method nameable from the test. The member pointer
    // taken through Probe still belongs to the class that declares the method, so it can be called
    // on p, which is not a Probe.
    struct Probe : CLatLonDockPane {
        using CLatLonDockPane::PrepareMenu;
    };
    // The first round sees a new pane with everything shown in a column, then flips all three
    // settings. The second round sees the opposite texts and flips them back, which is why the
    // flags are 3 and the pane is vertical again after the loop.
    for (int step = 0; step < 2; ++step) {
        pf::ContextMenu menu(CLatLonDockPane::kMenuId);
        ASSERT_TRUE(menu.IsValid());
        (p->*(&Probe::PrepareMenu))(menu);
        EXPECT_EQ(menu.Item(CLatLonDockPane::ID_PANE_HIDE_TITLE)->text(), step ? "Show &Title" : "Hide &Title");
        EXPECT_EQ(menu.Item(CLatLonDockPane::ID_PANE_HIDE_LABELS)->text(), step ? "Show &Label" : "Hide &Label");
        EXPECT_EQ(menu.Item(CLatLonDockPane::ID_PANE_ALIGN)->text(), step ? "Align &Vertically" : "Align &Horizontally");
        EXPECT_EQ(menu.Item(CLatLonDockPane::ID_PANE_LABEL_FONT)->text(), "&Label...");
        pf::CommandCall call = pf::CommandCall::Run();
        // One toggle goes through command routing and the others are called directly, so the test
        // also covers that the id reaches its handler.
        EXPECT_TRUE(p->OnCmdMsg(CLatLonDockPane::ID_PANE_HIDE_TITLE, call));
        p->OnHideLabels();
        p->OnAlignVertically();
    }
    EXPECT_EQ(p->m_displayFlags, 3);
    EXPECT_TRUE(p->m_vertical);
    p->OnHideTitle();
    p->OnHideLabels();
    EXPECT_EQ(p->m_displayFlags, 0);
    // With name and labels both hidden only the two values count: one value's width plus 16, and
    // two lines of 15 plus 13.
    EXPECT_EQ(p->m_width, 84 + 16);
    EXPECT_EQ(p->m_height, 15 + 15 + 13);
    p->OnHidePanel();
    EXPECT_FALSE(p->m_visible);
    EXPECT_FALSE(p->isVisible());
}

TEST_F(LatLonPanes, LabelFontFromTheMenuChangesBothLabels)
{
    // An empty measurer returns the panes to Qt's own metrics. It is cleared before Make so that
    // the height kept for comparison and the height after the dialog are measured in the same way.
    CTextDockPane::SetMeasurer({});
    CLatLonDockPane* p = Make();
    const int height = p->m_height;
    ModalDriver driver;
    // The reaction has to be registered before the command is sent, because the command runs the
    // dialog modally and does not return until it is closed. The Qt font chooser is a child of
    // that dialog, so the font is set on the child and the dialog around it is accepted.
    driver.Expect("FontDialog").Do([](QWidget* w) {
        auto* chooser = w->findChild<QFontDialog*>();
        ASSERT_NE(chooser, nullptr);
        QFont f(QStringLiteral("Liberation Serif"));
        f.setPointSize(18);
        f.setBold(true);
        chooser->setCurrentFont(f);
        qobject_cast<QDialog*>(w)->accept();
    });
    pf::CommandCall call = pf::CommandCall::Run();
    EXPECT_TRUE(p->OnCmdMsg(CLatLonDockPane::ID_PANE_LABEL_FONT, call));
    EXPECT_TRUE(driver.Verify());
    EXPECT_EQ(p->m_latLabelItem.m_logFont.faceName, "Liberation Serif");
    EXPECT_EQ(p->m_latLabelItem.m_logFont.weight, 700);
    // The dialog is opened once for both labels, so the longitude label must end with the same
    // font description and colour as the latitude label.
    EXPECT_EQ(p->m_lonLabelItem.m_logFont, p->m_latLabelItem.m_logFont);
    EXPECT_EQ(p->m_lonLabelItem.m_color, p->m_latLabelItem.m_color);
    EXPECT_FALSE(p->m_lonLabelItem.m_font == p->m_latLabelItem.m_font) << "each item keeps its own font";
    EXPECT_EQ(p->m_latValueItem.m_logFont, DefaultPaneFont()) << "the values keep theirs";
    EXPECT_GT(p->m_height, height) << "laid out again in the larger labels";
    EXPECT_EQ(p->m_lonLabelItem.m_cy, p->m_latLabelItem.m_cy);
}

TEST_F(LatLonPanes, RecordReadKeepsTheCreationFittedSize)
{
    CLatLonDockPane* p = Make();
    p->OnHideLabels();
    // Sizes that no layout here would produce, so that after reading they can only have come from
    // the record.
    p->m_width = 400;
    p->m_height = 90;
    const std::vector<std::uint8_t> bytes = Record(*p);
    ASSERT_EQ(bytes.size(), 564u);

    // Another pane's record changes nothing and is read to its end.
    CLatLonDockPane* other = Make(1, 0xE8E9);
    {
        pf::Archive ar{std::span<const std::uint8_t>(bytes)};
        other->Serialize(ar);
        // Even a record that is not the pane's own must be consumed completely, or whatever is
        // read next from the same archive would start in the middle of it.
        EXPECT_EQ(ar.RemainingBytes(), 0u);
    }
    EXPECT_EQ(other->m_displayFlags, 3);

    CLatLonDockPane* q = Make(0, kBoatId + 0x100);
    const int createdWidth = q->m_fittedWidth, createdHeight = q->m_fittedHeight;
    {
        // The record as q's own.
        std::vector<std::uint8_t> mine = bytes;
        // The id is stored with its low byte first. 0xE8E8 + 0x100 is 0xE9E8, so the first two
        // bytes become E8 and E9, and the two above them stay zero.
        mine[0] = std::uint8_t((kBoatId + 0x100) & 0xFF);
        mine[1] = std::uint8_t(((kBoatId + 0x100) >> 8) & 0xFF);
        pf::Archive ar{std::span<const std::uint8_t>(mine)};
        q->Serialize(ar);
    }
    EXPECT_EQ(q->m_displayFlags, 1);
    EXPECT_EQ(q->m_width, 400);
    EXPECT_EQ(q->m_height, 90);
    // Only the current size is taken from the record. The fitted size describes what the fonts
    // were last matched to, which is still the size at creation, and reading does not count as a
    // resize by the user.
    EXPECT_EQ(q->m_fittedWidth, createdWidth);
    EXPECT_EQ(q->m_fittedHeight, createdHeight);
    EXPECT_FALSE(q->m_resized);
    EXPECT_EQ(q->m_nameItem.Text(), "Boat") << "texts are not stored";
    // The first resize after the read fits from the creation-time size even at the size
    // read: the fonts were never fitted to it.
    struct Resizable : CLatLonDockPane {
        using CLatLonDockPane::OnUserResize;
    };
    q->FloatAt(QPoint(200, 200));
    Pump(50);
    (q->*(&Resizable::OnUserResize))(QSize(400, 90));
    // Grabbing the surface paints it, and the pending fit is done during the paint. Fits() would
    // still be 0 before this line.
    Grab(q->Surface());
    EXPECT_EQ(q->Fits(), 1);
    EXPECT_EQ(q->m_fittedWidth, 400);
    // The fake measure gives 7 per character at creation. Had the fit started from the 400 just
    // read, old and new width would be equal, and the fitter changes nothing at a ratio of one.
    EXPECT_GT(std::abs(q->m_latValueItem.m_logFont.width), 7) << "scaled up from the creation size";
    EXPECT_EQ(q->m_lonValueItem.m_logFont, q->m_latValueItem.m_logFont);
    EXPECT_FALSE(q->m_lonValueItem.m_font == q->m_latValueItem.m_font);
}

TEST_F(LatLonPanes, PaintsOpaqueTextOnButtonFaceAndTheBorderWhileDocked)
{
    // The style has to be in place before the pane is made; the fixture has set a sunken border.
    CConsolePane::SetBorderStyle(BORDER_RAISED);
    CLatLonDockPane* p = Make();
    Pump(20);
    const QImage img = Grab(p->Surface());
    const QColor face = QApplication::palette().color(QPalette::Button);
    const pf::COLORREF faceRef = pf::RGB(std::uint8_t(face.red()), std::uint8_t(face.green()), std::uint8_t(face.blue()));
    EXPECT_EQ(PixelAt(img, 2, 2), faceRef);
    // A raised border is light on the left and dark on the right. Both samples are taken at half
    // height and outside the text, which starts at x = 8.
    EXPECT_EQ(PixelAt(img, 5, p->m_height / 2), p->Look().highlight);
    EXPECT_EQ(PixelAt(img, p->m_width - 3, p->m_height / 2), p->Look().shadow);
    // Dark ink inside the latitude value's place (its dashes).
    const pf::Rect lat{p->m_latValueItem.m_x, p->m_latValueItem.m_y, p->m_latValueItem.m_x + p->m_latValueItem.m_cx,
                       p->m_latValueItem.m_y + p->m_latValueItem.m_cy};
    EXPECT_GT(CountPixels(img, lat, 0), 0);
}

TEST_F(LatLonPanes, RecordReadByAnIndependentDecoder)
{
    CLatLonDockPane* p = Make(1, 0xE8E9);
    p->OnAlignVertically();
    p->OnHideTitle();
    const std::vector<std::uint8_t> bytes = Record(*p);
    ASSERT_EQ(bytes.size(), 564u);
    const auto path = TestDir() / "latlon.bin";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the other process opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // id, visible, vertical, display flags, five 108-byte items (name, "Lat:", latitude,
    // "Lon:", longitude), width, height.
    const char* decoder = R"(
import struct, sys
data = open(sys.argv[1], "rb").read()
ident, visible, vertical, flags = struct.unpack_from("<4i", data, 0)
items = []
for i in range(5):
    at = 16 + 108 * i
    x, y, cx, cy, height = struct.unpack_from("<5i", data, at)
    items.append("%d,%d %dx%d %d %s" % (x, y, cx, cy, height, data[at + 68:at + 100].rstrip(b"\0").decode()))
w, h = struct.unpack_from("<2i", data, 556)
print("%x %d %d %d %d %d" % (ident, visible, vertical, flags, w, h))
print("\n".join(items))
)";
    // The decoder reads the bytes with fixed offsets of its own and shares no code with the
    // archive. A change of the layout that writer and reader both followed would pass a round trip
    // but fail here.
    const ProcessResult r = RunProcess({Python(), "-c", decoder, path.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // A row without the name: "Lat:" at 8, the latitude at 28 + 13, "Lon:" at 28 + 84 + 18,
    // the longitude at 28 + 84 + 28 + 23, all at (15 + 4 - 15) / 2 + 4; 28 + 84 + 28 + 84 + 31
    // wide. The hidden name is put at (8, 4).
    EXPECT_EQ(r.out, "e8e9 1 0 2 255 23\n"
                     "8,4 105x15 -15 Arial\n"
                     "8,6 28x15 -15 Arial\n"
                     "41,6 84x15 -15 Arial\n"
                     "130,6 28x15 -15 Arial\n"
                     "163,6 84x15 -15 Arial\n");
}

TEST_F(LatLonPanes, UserResizeFitsTheThreeFontsInQtsOwnMetrics)
{
    // Real fonts do not scale in exact steps, so this test checks the fit against bounds where the
    // fake measurer would allow exact figures.
    CTextDockPane::SetMeasurer({});
    CLatLonDockPane* p = Make();
    p->FloatAt(QPoint(200, 200));
    Pump(50);
    struct Resizable : CLatLonDockPane {
        using CLatLonDockPane::OnUserResize;
    };
    const int w = p->m_width, h = p->m_height;
    (p->*(&Resizable::OnUserResize))(QSize(w * 3 / 2, h * 3 / 2));
    // The resize only records the new size; the fonts are left alone until the next paint.
    EXPECT_EQ(p->Fits(), 0) << "not before the paint";
    Grab(p->Surface());
    ASSERT_EQ(p->Fits(), 1);
    EXPECT_EQ(p->m_width, w * 3 / 2) << "the user's size stays";
    EXPECT_EQ(p->m_fittedHeight, h * 3 / 2);
    // The fitted fonts measure within the new height (the last pass) and near the new
    // width: the height pass that follows the width pass widens a stretched Qt font a
    // little.
    const LatLonExtents e = p->Extents();
    const int fittedWidth = LatLonFitDimension(true, true, true, true, e.name, e.latLabel, e.latValue);
    // The width may exceed the target by up to a tenth, and must be more than a tenth above the
    // old width. With a width of 100 that means above 110 and at most 165 for a target of 150. The
    // height gets no such allowance.
    EXPECT_LE(fittedWidth, w * 3 / 2 * 11 / 10);
    EXPECT_GT(fittedWidth, w * 11 / 10);
    EXPECT_LE(LatLonFitDimension(false, true, true, true, e.name, e.latLabel, e.latValue), h * 3 / 2);
    EXPECT_GT(std::abs(p->m_latValueItem.m_logFont.height), 15);
    // Only the name, one label and one value are fitted. The longitude items must end with the
    // same font descriptions as their latitude counterparts.
    EXPECT_EQ(p->m_lonValueItem.m_logFont, p->m_latValueItem.m_logFont);
    EXPECT_EQ(p->m_lonLabelItem.m_logFont, p->m_latLabelItem.m_logFont);
    EXPECT_EQ(p->m_lonValueItem.m_x, p->m_latValueItem.m_x) << "positions recomputed in the new fonts";
    EXPECT_EQ(p->m_lonValueItem.m_cx, e.lonValue.cx);
}

// Floating, a position pane never gets less high than its name and values.
TEST_F(LatLonPanes, AFloatingPaneKeepsAtLeastTheHeightOfItsText)
{
    CLatLonDockPane* p = Make();
    p->FloatAt(QPoint(150, 150));
    p->ShowNow(true);
    Pump(500);
    const int natural = p->ShownSize().height();
    ASSERT_GT(natural, 3 * std::abs(DefaultPaneFont().height)) << "three lines";
    // The limit is set on the surface, not on the pane around it, and equals the height the text
    // needs.
    EXPECT_EQ(p->Surface()->minimumSize().height(), natural);
    // The pane itself is asked for a height of 2, far below the limit, and the surface must still
    // keep its natural height.
    p->resize(p->width(), 2);
    Pump(50);
    EXPECT_EQ(p->ShownSize().height(), natural);
}
