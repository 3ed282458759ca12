// The frame in the main frame, through the link the program installs: made at the saved
// rectangle, the broadcast's first receiver, Edit > Boat Properties shows the boat in it
// without taking the activation from the main window.
#include "app/MainFrame.h"
#include "model/core/AppSettings.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavMark.h"
#include "sheets/MiniPropSheetFrame.h"
#include "tests/sheets/pages/PagesTestSupport.h"

#include <QApplication>
#include <QTest>

using namespace helmora::test;

class MainFrameLink : public PagesFixture {
protected:
    void SetUp() override
    {
        PagesFixture::SetUp();
        m_savedLinks = GetShellLinks();
        InstallMiniPropSheetFrameLink();
    }
    void TearDown() override
    {
        mainFrame.reset();
        SetShellLinks(m_savedLinks);
        PagesFixture::TearDown();
    }

    std::unique_ptr<CMainFrame> mainFrame;

private:
    ShellLinks m_savedLinks;
};

TEST_F(MainFrameLink, BoatPropertiesShowsTheBoatWithoutTakingTheActivation)
{
    g_pSettings->SetValue(AppSetting::PropertySheetPosition, "1,120,140,420,340");
    mainFrame = std::make_unique<CMainFrame>();
    ASSERT_TRUE(mainFrame->Create());
    mainFrame->Router().SetIdleInterval(0);
    mainFrame->resize(900, 650);
    mainFrame->show();
    QApplication::setActiveWindow(mainFrame.get());

    auto* frame = dynamic_cast<CMiniPropSheetFrame*>(mainFrame->PropertySheetFrame());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->parentWidget(), mainFrame.get());
    EXPECT_EQ(frame->pos(), QPoint(120, 140));
    EXPECT_FALSE(frame->isVisible());

    ASSERT_TRUE(mainFrame->Router().Execute(ID_EDIT_BOAT_PROPERTIES));
    QTest::qWait(20);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Boat"));
    EXPECT_EQ(frame->Sheet()->GeneralVesselPage().Vessel(), boat);
    // The offscreen platform activates every window it shows; e2e_propsheet checks under
    // a window manager that the main window stays the active one.
    EXPECT_TRUE(frame->testAttribute(Qt::WA_ShowWithoutActivating));

    // The broadcast reaches the frame: its own object deleted leaves No Selection.
    auto* mark = MakeMark(LatLon(47.5, 122.25), "Buoy");
    frame->ShowProperties(mark, nullptr, false);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Mark"));
    delete mark;
    BroadcastUpdateHint(nullptr, HINT_MARK_DELETED, nullptr);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("No Selection"));
}
