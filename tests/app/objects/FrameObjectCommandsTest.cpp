// The main frame's Locate and Select commands, with no chart window open.
#include "app/objects/ObjectDialogLinks.h"
#include "platform/widgets/Dialog.h"
#include "tests/app/frame/MainFrameFixture.h"
#include "tests/support/GuiModalDriver.h"

namespace helmora::test {
namespace {

using FrameObjectCommandsTest = MainFrameTest;

// Runs commands through the frame's router and checks the dialog each one opens. Build comes
// first, then Query for the enabled state, then a script is queued, because Execute does not
// return until the dialog has been closed by its last step.
TEST_F(FrameObjectCommandsTest, LocateOpensWithTheChartSearchForced)
{
    Build();
    EXPECT_TRUE(Frame().Router().Query(ID_TOOLS_LOCATE).Enabled());
    ModalDriver driver;
    // Both start at the opposite of what is expected, so a step that never ran cannot pass.
    bool checked = false, enabled = true;
    driver.Expect("220")
        .Do([&](QWidget* w) {
            auto& d = *static_cast<pf::Dialog*>(w);
            checked = d.IsChecked(1423);
            enabled = d.Item(1423)->isEnabled();
            EXPECT_EQ(w->windowTitle().toStdString(), "Locate");
        })
        .Press(2);
    ASSERT_TRUE(Frame().Router().Execute(ID_TOOLS_LOCATE));
    driver.Verify();
    EXPECT_TRUE(checked);
    EXPECT_FALSE(enabled);
}

TEST_F(FrameObjectCommandsTest, TheViewCommandsOpenSelectWithTheirTitles)
{
    Build();
    struct Case {
        std::uint32_t id;
        const char* title;
    };
    const Case cases[] = {
        {ID_VIEW_ROUTES, "Routes"},
        {ID_VIEW_MARKS, "Marks and Annotations"},
        {ID_VIEW_BOUNDARIES, "Boundaries"},
        {ID_VIEW_TRACKS, "Tracks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_TRUE(Frame().Router().Query(c.id).Enabled());
        ModalDriver driver;
        std::string title;
        // The title is read from control 1841 inside the dialog, whereas the Locate test reads the
        // window title. Pressing 2 closes the dialog so the next command can run.
        driver.Expect("276").Do([&](QWidget* w) { title = static_cast<pf::Dialog*>(w)->GetItemText(1841); }).Press(2);
        ASSERT_TRUE(Frame().Router().Execute(c.id));
        driver.Verify();
        EXPECT_EQ(title, c.title);
    }
}

} // namespace
} // namespace helmora::test
