// The text panes: size and positions, value texts, borders and background by look and
// style, the context menu's commands and texts, and the pane record.
#include "console/TextDockPane.h"

#include <cstdlib>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QMainWindow>

#include "platform/core/Archive.h"
#include "platform/widgets/ContextMenu.h"
#include "tests/support/GuiFixture.h"
#include "tests/support/GuiPixels.h"

using namespace helmora::test;

namespace {

// width = characters x |height| / 2 (|width| per character when set), height = |height|.
pf::Size FakeExtent(const pf::LogFont& f, std::string_view t)
{
    // The integer division gives 15 / 2 = 7 pixels per character for the default font of height
    // -15. "SOG:" is thus 28 x 15 and "---" 21 x 15, the figures the tests below build on,
    // whatever fonts the machine has.
    const std::int32_t per = f.width != 0 ? std::abs(f.width) : std::abs(f.height) / 2;
    return {std::int32_t(t.size()) * per, std::abs(f.height)};
}

constexpr std::uint32_t kStyle = 0x50000000;
constexpr std::uint32_t kSogId = 0xE8FD;

// Runs each test on a shown 800 x 600 frame with a fake text measurer. The measurer, the border
// style and the OS version are static settings shared by all panes, so SetUp puts them in a known
// state and TearDown puts them back for later tests.
class TextPanes : public GuiFixture {
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        CTextDockPane::SetMeasurer(FakeExtent);
        CConsolePane::SetBorderStyle(BORDER_SUNKEN);
        CConsolePane::SetOsVersion(0);
        Frame().setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
        Frame().resize(800, 600);
        Frame().show();
        Pump(20);
    }
    void TearDown() override
    {
        // The panes are destroyed before the base fixture is torn down, while the frame they were
        // created on is still there.
        m_panes.clear();
        CTextDockPane::SetMeasurer({});
        CConsolePane::SetOsVersion(0);
        CConsolePane::SetBorderStyle(BORDER_SUNKEN);
        GuiFixture::TearDown();
    }
    // Creates a pane from one row of the table. The pane stays owned by m_panes, so the returned
    // pointer is valid until that vector is cleared. Further calls do not invalidate it, since a
    // growing vector moves the owning pointers and not the panes.
    CTextDockPane* Make(int row = 0, std::uint32_t id = kSogId)
    {
        auto pane = std::make_unique<CTextDockPane>();
        const TextPaneRow& r = kTextPaneRows[std::size_t(row)];
        // EXPECT is used because an ASSERT macro returns without a value and so does not compile
        // in a function that returns a pointer.
        EXPECT_TRUE(pane->CreatePane(r.label, r.width, r.title, &Frame(), kStyle, id));
        pane->m_visible = true;
        m_panes.push_back(std::move(pane));
        Pump(20);
        return m_panes.back().get();
    }
    std::vector<std::unique_ptr<CTextDockPane>> m_panes;
};

} // namespace

TEST(TextPaneLayout, SizeAndPositionsTable)
{
    // The value is 40 x 16; the label wider (60), narrower (20) or as wide (40), taller
    // (24), lower (10) or as high (16). Expected figures worked by hand from the rules.
    const pf::Size value{40, 16};
    struct WidthCase {
        std::int32_t lw;
        std::int32_t hWidth, vWidth;     // horizontal, vertical pane width
        std::int32_t vLabelX, vValueX;   // vertical: centred narrower item
    };
    struct HeightCase {
        std::int32_t lh;
        std::int32_t hHeight, vHeight;
        std::int32_t hLabelY, hValueY;   // horizontal: centred lower item
        std::int32_t vValueY;
    };
    // The rules behind the figures: margins are 8 at the sides and 4 above and below, with a gap
    // of 5 between the items. Side by side, a label 60 wide gives 8 + 60 + 5 + 40 + 8 = 121;
    // stacked, the wider item counts, 60 + 16 = 76, and the value is centred at 8 + (60 - 40) / 2
    // = 18. The label of 25 covers an odd difference: 15 / 2 is cut to 7, so it starts at 15.
    const WidthCase widths[] = {{60, 121, 76, 8, 18}, {20, 81, 56, 18, 8}, {40, 101, 56, 8, 8}, {25, 86, 56, 15, 8}};
    // Side by side, the higher item counts: 24 + 8 = 32, with the value centred at 4 + (24 - 16) /
    // 2 = 8. Stacked, both heights and the gap add up, 4 + 24 + 5 + 16 + 4 = 53, and the value
    // starts at 4 + 24 + 5 = 33.
    const HeightCase heights[] = {{24, 32, 53, 4, 8, 33}, {10, 24, 39, 7, 4, 19}, {16, 24, 45, 4, 4, 25}};
    for (const WidthCase& w : widths) {
        for (const HeightCase& h : heights) {
            SCOPED_TRACE(testing::Message() << "label " << w.lw << " x " << h.lh);
            const pf::Size label{w.lw, h.lh};
            // With the label hidden its size must have no effect: the same 56 x 24 is expected for
            // every label in the tables.
            const TextPaneLayout none = ComputeTextPaneLayout(false, false, label, value);
            EXPECT_EQ(none.width, 56);
            EXPECT_EQ(none.height, 24);
            EXPECT_EQ(none.value, (pf::Point{8, 4}));
            const TextPaneLayout hz = ComputeTextPaneLayout(true, false, label, value);
            EXPECT_EQ(hz.width, w.hWidth);
            EXPECT_EQ(hz.height, h.hHeight);
            EXPECT_EQ(hz.label, (pf::Point{8, h.hLabelY}));
            EXPECT_EQ(hz.value, (pf::Point{w.lw + 13, h.hValueY}));
            const TextPaneLayout vt = ComputeTextPaneLayout(true, true, label, value);
            EXPECT_EQ(vt.width, w.vWidth);
            EXPECT_EQ(vt.height, h.vHeight);
            EXPECT_EQ(vt.label, (pf::Point{w.vLabelX, 4}));
            EXPECT_EQ(vt.value, (pf::Point{w.vValueX, h.vValueY}));
        }
    }
}

TEST(TextPaneTable, TwentyRowsAsTheConsoleShowsThem)
{
    // A row's width is the number of characters a new pane has room for, so a changed entry
    // changes the pane's starting size.
    const int widths[20] = {3, 3, 3, 3, 3, 3, 5, 3, 3, 3, 3, 4, 5, 5, 3, 5, 3, 4, 5, 3};
    for (std::size_t i = 0; i < 20; ++i)
        EXPECT_EQ(kTextPaneRows[i].width, widths[i]) << i;
    EXPECT_STREQ(kTextPaneRows[0].label, "SOG:");
    EXPECT_STREQ(kTextPaneRows[8].label, "");
    EXPECT_STREQ(kTextPaneRows[8].title, "GPS or DR Indicator");
    EXPECT_STREQ(kTextPaneRows[19].title, "Bearing from Boat to Cursor");
}

TEST_F(TextPanes, NewPaneShowsItsLabelAndDashesInTheDefaultFont)
{
    CTextDockPane* p = Make();
    EXPECT_EQ(p->m_labelItem.Text(), "SOG:");
    EXPECT_EQ(p->m_valueItem.Text(), "---");
    EXPECT_EQ(p->m_valueItem.Capacity(), 3);
    // The window title is the row's short label; the row's longer title appears only as the tool
    // tip.
    EXPECT_EQ(p->windowTitle(), "SOG:");
    EXPECT_EQ(p->Surface()->toolTip(), "Speed Over Ground");
    EXPECT_EQ(p->m_labelItem.m_logFont, DefaultPaneFont());
    EXPECT_EQ(p->m_labelItem.m_logFont.faceName, "Arial");
    EXPECT_EQ(p->m_labelItem.m_logFont.height, -15);
    EXPECT_EQ(p->m_labelItem.m_logFont.pitchAndFamily, 0x31);
    // Label 4 x 7 = 28 by 15, value 3 x 7 = 21 by 15: horizontal 28 + 21 + 21 by 15 + 8.
    EXPECT_EQ(p->m_width, 70);
    EXPECT_EQ(p->m_height, 23);
    EXPECT_EQ(p->BarSize(), QSize(70, 23));
    EXPECT_EQ(p->ShownSize().height(), 23) << "the dock area does not stretch the pane";
    // Only the height must be exact. The dock area may give the pane more width than it asked for.
    EXPECT_GE(p->ShownSize().width(), 70);
}

TEST_F(TextPanes, FailedWindowIgnoresValues)
{
    // Built directly and not through Make, which would report the failed creation as a test
    // failure. Without a parent CreatePane returns false, yet the dashes are already in place.
    CTextDockPane pane;
    EXPECT_FALSE(pane.CreatePane("SOG:", 3, "Speed Over Ground", nullptr, kStyle, kSogId));
    pane.SetValueText("6.2 kts");
    EXPECT_EQ(pane.m_valueItem.Text(), "---");
}

TEST_F(TextPanes, SetValueTextTable)
{
    CTextDockPane* p = Make();
    const int width0 = p->m_width;

    // Longer than the capacity: wider at once, the capacity raised.
    p->SetValueText("12.3 kts");
    // The text has 8 characters against a capacity of 3, so the pane grows by 5 x 7 = 35 pixels.
    EXPECT_EQ(p->m_valueItem.Capacity(), 8);
    EXPECT_EQ(p->m_width, width0 + 5 * 7);
    EXPECT_EQ(p->BarSize().width(), p->m_width);

    // Shorter: the width stays; only the value's area is repainted.
    const int wide = p->m_width;
    const int before = p->ValueInvalidations();
    p->SetValueText("1.0");
    EXPECT_EQ(p->m_width, wide);
    EXPECT_EQ(p->m_valueItem.Text(), "1.0");
    EXPECT_EQ(p->ValueInvalidations(), before + 1);
    const pf::Rect area = p->LastValueInvalidation();
    EXPECT_EQ(area.left, p->m_valueItem.m_x);
    EXPECT_EQ(area.top, p->m_valueItem.m_y);
    // The area covers the 8 characters shown before and not just the 3 of "1.0"; otherwise the
    // tail of the longer text would stay on the screen.
    EXPECT_EQ(area.right - area.left, 8 * 7 + 1) << "the widest text held sets the value's extent";
    EXPECT_EQ(area.bottom - area.top, 15 + 1);

    // An equal text repaints nothing.
    p->SetValueText("1.0");
    EXPECT_EQ(p->ValueInvalidations(), before + 1);

    // Hidden: dropped; shown again, the old text shows.
    p->ShowPane(false);
    Pump(10);
    // These 7 characters fit the capacity of 8, so it is the hidden state alone that makes the
    // pane drop them.
    p->SetValueText("9.9 kts");
    EXPECT_EQ(p->m_valueItem.Text(), "1.0");
    p->ShowPane(true);
    Pump(10);
    EXPECT_EQ(p->m_valueItem.Text(), "1.0");
}

TEST_F(TextPanes, HidingTheLabelOfAHorizontalPaneLeavesTheValuePlusMargins)
{
    CTextDockPane* p = Make();
    p->OnHideTitle();
    EXPECT_FALSE(p->m_showLabel);
    EXPECT_EQ(p->m_width, 21 + 16);
    EXPECT_EQ(p->m_height, 15 + 8);
    // The alignment is changed while the label is hidden, and the next OnHideTitle call shows the
    // label again, as the command is a toggle. The stacked size then follows: the wider item, 28,
    // plus 16, and two lines of 15 plus 13.
    p->OnAlignVertically();
    p->OnHideTitle();
    EXPECT_EQ(p->m_width, 28 + 16);
    EXPECT_EQ(p->m_height, 15 + 15 + 13);
}

TEST_F(TextPanes, MenuTextsFollowTheFlags)
{
    CTextDockPane* p = Make();
    // The using-declaration makes the protected PrepareMenu nameable from here. The member pointer
    // still has the type of CTextDockPane's own method, so it can be called on p, which is not a
    // Probe.
    struct Probe : CTextDockPane {
        using CTextDockPane::PrepareMenu;
    };
    for (int step = 0; step < 2; ++step) {
        pf::ContextMenu menu(CTextDockPane::kMenuId);
        ASSERT_TRUE(menu.IsValid());
        (p->*(&Probe::PrepareMenu))(menu);
        // The texts name what the next click will do and not the present state. The first pass
        // sees a shown title and a horizontal pane; both flags are toggled at the end of the pass,
        // so the second sees the opposite.
        EXPECT_EQ(menu.Item(CTextDockPane::ID_PANE_HIDE_TITLE)->text(), step ? "Show &Title" : "Hide &Title");
        EXPECT_EQ(menu.Item(CTextDockPane::ID_PANE_ALIGN)->text(), step ? "Align &Horizontally" : "Align &Vertically");
        EXPECT_NE(menu.Item(CTextDockPane::ID_PANE_TITLE_FONT), nullptr);
        EXPECT_NE(menu.Item(CTextDockPane::ID_PANE_HIDE), nullptr);
        p->OnHideTitle();
        p->OnAlignVertically();
    }
}

TEST_F(TextPanes, HidePanelTogglesVisibleAndHidesAtOnce)
{
    CTextDockPane* p = Make();
    ASSERT_TRUE(p->isVisible());
    pf::CommandCall call = pf::CommandCall::Run();
    // Sends the command by its id, which checks the routing as well as the handler. The direct
    // call to OnHidePanel below then toggles the pane back.
    EXPECT_TRUE(p->OnCmdMsg(CTextDockPane::ID_PANE_HIDE, call));
    EXPECT_FALSE(p->m_visible);
    EXPECT_FALSE(p->isVisible());
    p->OnHidePanel();
    EXPECT_TRUE(p->m_visible);
    EXPECT_TRUE(p->isVisible());
}

TEST_F(TextPanes, BorderPixelsByStyleAndLook)
{
    struct Case {
        const char* name;
        std::uint32_t osVersion;
        int style;
        bool firstIsHighlight, secondIsHighlight;
        bool lines;
    };
    const Case cases[] = {
        {"flat look, raised", 0, BORDER_RAISED, true, false, true},
        {"flat look, sunken", 0, BORDER_SUNKEN, false, true, true},
        {"flat look, flat", 0, BORDER_FLAT, false, false, true},
        {"flat look, none", 0, BORDER_NONE, false, false, false},
        {"3-D look, raised", 0xC0000000u, BORDER_RAISED, true, false, true},
        {"3-D look, sunken", 0xC0000000u, BORDER_SUNKEN, false, true, true},
        {"3-D look, flat", 0xC0000000u, BORDER_FLAT, false, false, true},
        {"3-D look, none", 0xC0000000u, BORDER_NONE, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CConsolePane::SetOsVersion(c.osVersion);
        // The OS version is set before the pane is made and the border style after it, so the case
        // also shows that an existing pane takes up a changed style.
        CTextDockPane* p = Make();
        CConsolePane::SetBorderStyle(c.style);
        Pump(10);
        const PaneLook& look = p->Look();
        EXPECT_EQ(look.threeD, c.osVersion != 0);
        // If the two colours were equal, the pixel checks could not tell raised from sunken.
        ASSERT_NE(look.highlight, look.shadow);
        const QImage img = Grab(p->Surface());
        const int w = p->m_width, h = p->m_height;
        // Without border lines the same pixels show the look's background, or the frame colour
        // when the look has no background of its own.
        const pf::COLORREF inner = look.background.value_or(look.frame);
        const pf::COLORREF first = c.lines ? (c.firstIsHighlight ? look.highlight : look.shadow) : inner;
        const pf::COLORREF second = c.lines ? (c.secondIsHighlight ? look.highlight : look.shadow) : inner;
        // The first colour is read on the left and top lines, x = 5 and y = 2, the second on the
        // right and bottom ones, w - 3 and h - 3. For a pane of 70 x 23 the four points are (5,
        // 11), (6, 2), (67, 11) and (38, 20).
        EXPECT_EQ(PixelAt(img, 5, h / 2), first);
        EXPECT_EQ(PixelAt(img, 6, 2), first);
        EXPECT_EQ(PixelAt(img, w - 3, h / 2), second);
        EXPECT_EQ(PixelAt(img, w / 2 + 3, h - 3), second);
        EXPECT_EQ(PixelAt(img, 4, h / 2), look.frame) << "outside the border";
        p->ShowPane(false);
        // Destroys the pane, so p must not be used after this; the next case makes its own.
        m_panes.clear();
    }
}

TEST_F(TextPanes, NoBorderWhileFloating)
{
    CTextDockPane* p = Make();
    CConsolePane::SetBorderStyle(BORDER_RAISED);
    p->FloatAt(QPoint(200, 200));
    Pump(50);
    ASSERT_TRUE(p->IsFloating());
    const QImage img = Grab(p->Surface());
    // Raised style would put the highlight on the left line and the shadow on the right one. While
    // the pane floats, both places show the plain frame colour.
    EXPECT_EQ(PixelAt(img, 5, p->m_height / 2), p->Look().frame);
    EXPECT_EQ(PixelAt(img, p->m_width - 3, p->m_height / 2), p->Look().frame);
    p->DockAt(Qt::LeftDockWidgetArea);
    Pump(50);
    EXPECT_FALSE(p->IsFloating());
    EXPECT_EQ(Frame().dockWidgetArea(p), Qt::LeftDockWidgetArea);
    EXPECT_EQ(PixelAt(Grab(p->Surface()), 5, p->m_height / 2), p->Look().highlight);
}

TEST_F(TextPanes, BackgroundColourFillsExactlyTheInnerRectangle)
{
    for (const std::uint32_t os : {0u, 0xC0000000u}) {
        SCOPED_TRACE(os);
        CConsolePane::SetOsVersion(os);
        CTextDockPane* p = Make(8, 0xE8F5);
        // The border is switched off so that its lines do not cover the edge of the filled
        // rectangle, which the pixel checks below probe from both sides.
        CConsolePane::SetBorderStyle(BORDER_NONE);
        // A COLORREF keeps red in its lowest byte, so this is red and not blue.
        const pf::COLORREF red = 0x0000FF;
        p->SetBackgroundColor(red);
        Pump(10);
        const QImage img = Grab(p->Surface());
        const int w = p->m_width, h = p->m_height;
        // (5, 2) to (w - 3, h - 3), exclusive: every pixel but where the value's text is.
        EXPECT_EQ(PixelAt(img, 5, 2), red);
        EXPECT_EQ(PixelAt(img, w - 4, h - 4), red);
        EXPECT_EQ(PixelAt(img, 4, 2), p->Look().frame);
        EXPECT_EQ(PixelAt(img, 5, 1), p->Look().frame);
        EXPECT_EQ(PixelAt(img, w - 3, h - 4), p->Look().frame);
        EXPECT_EQ(PixelAt(img, w - 4, h - 3), p->Look().frame);
        EXPECT_EQ(CountPixels(img, pf::Rect{0, 0, w, 2}, red), 0);
        // A brush that cannot be made restores the look's default.
        p->SetBackgroundColor(std::nullopt);
        Pump(10);
        EXPECT_NE(PixelAt(Grab(p->Surface()), 5, 2), red);
        p->ShowPane(false);
        m_panes.clear();
    }
}

TEST_F(TextPanes, PaletteChangeRebuildsTheLook)
{
    CConsolePane::SetOsVersion(0xC0000000u);
    CTextDockPane* p = Make();
    // Green is set first so that the check below can tell a background reset by the palette change
    // from one that was left alone.
    p->SetBackgroundColor(0x00FF00);
    const QPalette old = QApplication::palette();
    QPalette night = old;
    night.setColor(QPalette::Button, QColor(64, 0, 0));
    QApplication::setPalette(night);
    Pump(20);
    EXPECT_EQ(p->Look().frame, pf::RGB(64, 0, 0));
    EXPECT_EQ(p->Look().background, pf::RGB(64, 0, 0)) << "the fix colour returns to the default";
    // The palette belongs to the whole application, so it is put back for the tests that follow.
    QApplication::setPalette(old);
    Pump(20);
}

TEST_F(TextPanes, RecordIs240BytesAndReadsBack)
{
    CTextDockPane* p = Make();
    p->SetValueText("12.3 kts");
    p->OnAlignVertically();
    std::vector<std::uint8_t> bytes;
    {
        pf::Archive ar(&bytes);
        p->Serialize(ar);
        ar.Close();
    }
    ASSERT_EQ(bytes.size(), 240u);
    // The record begins with the pane's id, low byte first: FD, then E8. Reading compares it to
    // decide whose record this is.
    EXPECT_EQ(bytes[0] | bytes[1] << 8, int(kSogId & 0xFFFF));

    CTextDockPane* q = Make(1, 0xE8FC);
    // Another pane's record: read to its end, nothing taken.
    {
        pf::Archive ar{std::span<const std::uint8_t>(bytes)};
        q->Serialize(ar);
        // A record that is not the pane's own must still be consumed in full, or whatever follows
        // it in the same archive would be read from the wrong place.
        EXPECT_EQ(ar.RemainingBytes(), 0u);
    }
    EXPECT_FALSE(q->m_vertical);
    // Its own: flags, fonts and size.
    p->OnAlignVertically();
    // The pane is made horizontal again and given a wrong width, so the values checked after the
    // read can only come from the record.
    p->m_width = 10;
    {
        pf::Archive ar{std::span<const std::uint8_t>(bytes)};
        p->Serialize(ar);
    }
    EXPECT_TRUE(p->m_vertical);
    EXPECT_EQ(p->m_fittedWidth, p->m_width);
    EXPECT_GT(p->m_width, 10);
    EXPECT_EQ(p->BarSize(), QSize(p->m_width, p->m_height));
    EXPECT_EQ(p->m_valueItem.Text(), "12.3 kts") << "texts are not stored";
    EXPECT_FALSE(p->m_resized);
}

TEST_F(TextPanes, UserResizeFitsTheFontsAtTheNextPaintOnly)
{
    struct Resizable : CTextDockPane {
        using CTextDockPane::OnUserResize;
    };
    CTextDockPane* p = Make();
    p->FloatAt(QPoint(200, 200));
    Pump(50);
    const int w = p->m_width, h = p->m_height;
    (p->*(&Resizable::OnUserResize))(QSize(2 * w, h));
    EXPECT_TRUE(p->m_resized);
    // OnUserResize only marks the pane as resized; the fonts are fitted by the next paint, which
    // Grab brings about.
    EXPECT_EQ(p->Fits(), 0) << "not before the paint";
    Grab(p->Surface());
    EXPECT_EQ(p->Fits(), 1);
    EXPECT_FALSE(p->m_resized);
    EXPECT_EQ(p->m_width, 2 * w) << "the user's size stays";
    EXPECT_EQ(p->m_fittedWidth, 2 * w);
    // The fake measurer counts widths per character: the fit reached the new width.
    EXPECT_LE(std::abs(p->m_labelItem.m_logFont.width) * 4 + std::abs(p->m_valueItem.m_logFont.width) * 3 + 21,
              2 * w);
    EXPECT_GT(std::abs(p->m_valueItem.m_logFont.width), 7);
    Grab(p->Surface());
    EXPECT_EQ(p->Fits(), 1) << "one fit per resize";
    // A value that outgrows the capacity recomputes the natural size.
    p->SetValueText("123.4 kts");
    // Nine characters exceed the capacity of 3, so the width the user dragged is given up for the
    // one computed from the texts.
    EXPECT_EQ(p->m_width, p->m_fittedWidth);
    EXPECT_NE(p->m_width, 2 * w);
}

TEST_F(TextPanes, CloseBoxHidesTheFloatingPaneAndItIsNoLongerWanted)
{
    CTextDockPane* p = Make();
    p->FloatAt(QPoint(150, 150));
    Pump(50);
    ASSERT_TRUE(p->isVisible());
    EXPECT_TRUE(p->close());
    Pump(10);
    EXPECT_FALSE(p->isVisible());
    // Closing has to clear the flag too. OnHidePanel toggles it, so a flag left true would make
    // the first click turn it off and leave the pane hidden.
    EXPECT_FALSE(p->m_visible);
    p->OnHidePanel();
    EXPECT_TRUE(p->isVisible()) << "Hide Panel shows it again at the first click";
}

// Floating, a text pane never gets less high than its label and value, side by side or
// one above the other (a border dragged up stops there).
TEST_F(TextPanes, AFloatingPaneKeepsAtLeastTheHeightOfItsText)
{
    CTextDockPane* p = Make();
    p->FloatAt(QPoint(150, 150));
    p->ShowNow(true);
    Pump(500);
    for (bool vertical : {false, true}) {
        SCOPED_TRACE(vertical);
        if (vertical != p->m_vertical)
            p->OnAlignVertically();
        Pump(50);
        const TextPaneLayout natural = ComputeTextPaneLayout(
            p->m_showLabel, p->m_vertical, FakeExtent(DefaultPaneFont(), p->m_labelItem.Text()),
            FakeExtent(DefaultPaneFont(), p->m_valueItem.WidestText()));
        EXPECT_EQ(p->Surface()->minimumSize().height(), natural.height);
        // A height of 2 is far below both minimums, so the pane must stop at the natural height of
        // its present alignment.
        p->resize(p->width(), 2);
        Pump(50);
        EXPECT_EQ(p->ShownSize().height(), natural.height);
    }
}
