// Night colours: the program's window colours, the frame palette, the chart views in
// document order, the command's check mark, and the day colours given back.
#include "tests/app/frame/MainFrameFixture.h"

#include "charts/core/ChartBase.h"

#include <QApplication>
#include <QMdiArea>
#include <QPalette>

using namespace helmora::test;
using ::testing::ElementsAre;

namespace {

struct RoleCase {
    QPalette::ColorRole role;
    QColor night;
};

// Button face twice (button, scroll bars), button highlight, button text, menu and menu
// text, window and window text.
const std::vector<RoleCase> kNightRoles{
    {QPalette::Button, QColor(64, 64, 64)},  {QPalette::Light, QColor(112, 112, 112)},
    {QPalette::ButtonText, QColor(0, 0, 0)}, {QPalette::Window, QColor(64, 64, 64)},
    {QPalette::WindowText, QColor(0, 0, 0)}, {QPalette::Base, QColor(64, 64, 64)},
    {QPalette::Text, QColor(0, 0, 0)},
};

// Compares colour by colour with EXPECT, so a failure names the group and role and the remaining
// pairs are still checked.
void ExpectSamePalette(const QPalette& a, const QPalette& b)
{
    for (int g = 0; g < int(QPalette::NColorGroups); ++g)
        for (int r = 0; r < int(QPalette::NColorRoles); ++r) {
            const auto group = QPalette::ColorGroup(g);
            const auto role = QPalette::ColorRole(r);
            EXPECT_EQ(a.color(group, role), b.color(group, role)) << "group " << g << " role " << r;
        }
}

} // namespace

TEST_F(MainFrameTest, NightColorsGoOnAndOffForEveryChartViewInDocumentOrder)
{
    Build();
    // The palette and the workspace brush are taken before the first toggle, because the second
    // toggle must bring back exactly these.
    const QPalette kept = QApplication::palette();
    const QBrush keptWorkspace = Frame().MdiArea()->background();
    ASSERT_NE(OpenChart("A"), nullptr);
    // The plain window is opened between the two charts, so the log can show that it is passed
    // over and that A still comes before B.
    ASSERT_NE(OpenPlain(), nullptr);
    ASSERT_NE(OpenChart("B"), nullptr);
    // Creating the frame has already reported a fix state to the console; with that cleared, each
    // toggle must add exactly one entry.
    Console()->indicatorStates.clear();

    EXPECT_FALSE(Frame().Router().Query(ID_WINDOW_NIGHT_COLORS).Checked().value_or(false));
    ASSERT_TRUE(Frame().Router().Execute(ID_WINDOW_NIGHT_COLORS));
    const QPalette night = QApplication::palette();
    // Seven roles in three groups make 21 checks, so a role set only for the active group fails.
    for (const RoleCase& c : kNightRoles)
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            EXPECT_EQ(night.color(group, c.role), c.night) << "role " << int(c.role) << " group " << int(group);
    EXPECT_EQ(Frame().MdiArea()->background().color(), QColor(64, 64, 64));
    EXPECT_EQ(g_bNightColors, 1);
    // Addresses are compared: the current palette must be the frame's own night palette, not an
    // equal copy.
    EXPECT_EQ(&Frame().CurrentPalette(), &Frame().NightPalette());
    EXPECT_TRUE(Frame().Router().Query(ID_WINDOW_NIGHT_COLORS).Checked().value_or(false));
    EXPECT_THAT(NightView::Log(), ElementsAre("A night", "B night"));
    EXPECT_THAT(Console()->indicatorStates, ElementsAre(kFixNoGps));

    ASSERT_TRUE(Frame().Router().Execute(ID_WINDOW_NIGHT_COLORS));
    EXPECT_EQ(g_bNightColors, 0);
    EXPECT_EQ(&Frame().CurrentPalette(), &Frame().DayPalette());
    EXPECT_FALSE(Frame().Router().Query(ID_WINDOW_NIGHT_COLORS).Checked().value_or(false));
    // The log is not cleared between the toggles, so the two night entries stay in front of the
    // day ones.
    EXPECT_THAT(NightView::Log(), ElementsAre("A night", "B night", "A day", "B day"));
    EXPECT_THAT(Console()->indicatorStates, ElementsAre(kFixNoGps, kFixNoGps));
    ExpectSamePalette(QApplication::palette(), kept);
    EXPECT_EQ(Frame().MdiArea()->background(), keptWorkspace);
}

TEST_F(MainFrameTest, NightColorsLeftOnAreGivenBackWhenTheFrameGoes)
{
    Build();
    const QPalette kept = QApplication::palette();
    Frame().OnToggleNightColors();
    ASSERT_EQ(g_bNightColors, 1);
    // The frame is destroyed here and not left to TearDown, which sets g_bNightColors to 0 itself
    // and would hide a flag left on.
    m_frame.reset();
    ExpectSamePalette(QApplication::palette(), kept);
    EXPECT_EQ(g_bNightColors, 0);
}
