// The PlanBook window: its sheet and fixed frame, the hints and show notices its pages
// get, and the follow-selection rule.
#include "tests/planbook/PlanBookFixture.h"

#include "model/core/MessageBox.h"
#include "platform/widgets/Document.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QTabBar>
#include <QTest>

#include <gmock/gmock.h>

using namespace helmora::test;
using ::testing::ElementsAre;

namespace {

// Finds the tab bar by its object name. Without one the list stays empty, so a comparison fails
// with a readable message instead of following a null pointer.
std::vector<std::string> TabTexts(const CPSPlanBook& sheet)
{
    std::vector<std::string> texts;
    if (auto* tabs = sheet.findChild<QTabBar*>(QStringLiteral("tabs")))
        for (int i = 0; i < tabs->count(); ++i)
            texts.push_back(tabs->tabText(i).toStdString());
    return texts;
}

} // namespace

TEST_F(PlanBookTest, SheetFillsTheFixedFrameExactly)
{
    CPlanBookView* view = OpenPlanBook();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->m_pSheet, nullptr);
    CPSPlanBook& sheet = *view->m_pSheet;
    EXPECT_THAT(TabTexts(sheet), ElementsAre("Routes", "Marks", "Tracks", "Boundaries"));
    EXPECT_EQ(sheet.windowTitle().toStdString(), "PlanBook");
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_TRUE(sheet.isVisible());

    CMDIChildWndPlanBook* frame = PlanBookFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->m_pView, view);
    // The sheet at the origin, with the view and the frame's inside both of its size, leaves
    // neither a gap nor a cut edge. It is repeated after each attempt to change the size.
    const auto fits = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(sheet.pos(), QPoint(0, 0));
        EXPECT_EQ(view->size(), sheet.size());
        EXPECT_EQ(frame->contentsRect().size(), sheet.size());
    };
    fits("opened");
    // The keyboard focus starts on the Routes page.
    QWidget* routes = sheet.m_pRoutesPage->Window();
    ASSERT_NE(routes, nullptr);
    // The focus may sit on the page's window itself or on a control inside it.
    EXPECT_TRUE(QApplication::focusWidget() == routes || routes->isAncestorOf(QApplication::focusWidget()));
    // Taken once, after opening. The three attempts below must each come back to this size.
    const QSize outer = frame->size();

    frame->resize(outer + QSize(80, 60));
    Pump();
    EXPECT_EQ(frame->size(), outer);
    fits("resize()");

    // A drag of the bottom-right corner.
    const QPoint corner(outer.width() - 2, outer.height() - 2);
    QTest::mousePress(frame, Qt::LeftButton, {}, corner);
    QTest::mouseMove(frame, corner + QPoint(70, 50));
    QTest::mouseRelease(frame, Qt::LeftButton, {}, corner + QPoint(70, 50));
    Pump();
    EXPECT_EQ(frame->size(), outer);
    fits("border drag");

    frame->showMinimized();
    Pump();
    frame->showNormal();
    Pump();
    EXPECT_EQ(frame->size(), outer);
    fits("restored");

    EXPECT_FALSE(frame->windowFlags() & Qt::WindowMaximizeButtonHint);
    for (QAction* action : frame->systemMenu()->actions()) {
        // Menu texts may carry an ampersand for the access key, so "&Size" would slip past a plain
        // comparison with "Size".
        const QString text = action->text().remove(QLatin1Char('&'));
        EXPECT_NE(text, QStringLiteral("Size"));
        EXPECT_NE(text, QStringLiteral("Maximize"));
    }
    EXPECT_EQ(view->GetDocument()->GetTitle(), "PlanBook");
    EXPECT_EQ(m_frame->FrameTitle().toStdString(), "Helmora - PlanBook");
}

TEST_F(PlanBookTest, PlanBookCommandBringsTheOneWindowBack)
{
    CPlanBookView* view = OpenPlanBook();
    ASSERT_NE(view, nullptr);
    // The chart takes over as the current window and the PlanBook is then minimized, so the
    // command has to restore and activate it. Two open documents afterwards, the chart and the
    // PlanBook, show that no second PlanBook was made.
    OpenChart();
    PlanBookFrame()->showMinimized();
    Pump();
    EXPECT_EQ(OpenPlanBook(), view);
    EXPECT_EQ(theApp.m_openDocuments.size(), 2u);
    EXPECT_FALSE(PlanBookFrame()->isMinimized());
    EXPECT_EQ(m_frame->ActiveView(), view);
    EXPECT_EQ(g_pActiveView, view);
}

TEST_F(PlanBookTest, HintsReachThePagesInOrderAndOnlyTheTabSaysWhichIsShown)
{
    // Has to come before the window opens, since the pages are made along with the sheet.
    UseRecordingPages();
    ASSERT_NE(OpenPlanBook(), nullptr);
    // The initial update: hint 0 once to each page, the Routes page shown.
    std::vector<std::string> initial;
    // Opening also writes show notices to the journal, so only the entries about hints are kept.
    for (const std::string& entry : PageJournal())
        if (entry.find("hint") != std::string::npos)
            initial.push_back(entry);
    EXPECT_THAT(initial, ElementsAre("Routes hint 0 shown", "Marks hint 0", "Tracks hint 0", "Boundaries hint 0"));

    PageJournal().clear();
    // Hidden pages get the hint as well, in tab order. The only difference is the "shown" mark on
    // the Routes entry.
    BroadcastUpdateHint(nullptr, 1050, nullptr);
    EXPECT_THAT(PageJournal(),
                ElementsAre("Routes hint 1050 shown", "Marks hint 1050", "Tracks hint 1050", "Boundaries hint 1050"));

    PageJournal().clear();
    auto* tabs = PlanBookView()->m_pSheet->findChild<QTabBar*>(QStringLiteral("tabs"));
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(2);
    Pump();
    // The old page is told first, then the new one. Marks and Boundaries are not involved and get
    // no notice.
    EXPECT_THAT(PageJournal(), ElementsAre("Routes hidden", "Tracks shown"));
    EXPECT_FALSE(Page(0)->m_bShown);
    EXPECT_TRUE(Page(2)->m_bShown);

    PageJournal().clear();
    PlanBookFrame()->showMinimized();
    Pump();
    PlanBookFrame()->showNormal();
    Pump();
    // Minimizing and restoring the window is not a page change. The streamed front() is evaluated
    // only on failure, when the journal has an entry.
    EXPECT_TRUE(PageJournal().empty()) << PageJournal().front();
    EXPECT_TRUE(Page(2)->m_bShown);
}

TEST_F(PlanBookTest, FollowSelectionAfterBoatProperties)
{
    // The steps a case can take before the final click on a row. ChartCurrent and PlanBookCurrent
    // change which window is current.
    enum Step { BoatProperties, Properties, Click, ChartCurrent, PlanBookCurrent, MessageBox };
    struct Case {
        const char* name;
        std::vector<Step> steps;  // a row is clicked at the end
        enum { kRow, kBoat, kNothing } shown;
    };
    // Boat properties pin the boat, so a later click does not replace it. Properties, or leaving
    // the PlanBook and coming back, makes clicks count again, while a message box changes nothing
    // either way. With the chart still current a click shows nothing.
    const Case cases[] = {
        {"boat properties, click", {BoatProperties}, Case::kBoat},
        {"then properties, click", {BoatProperties, Click, Properties}, Case::kRow},
        {"chart current, planbook current again", {BoatProperties, ChartCurrent, PlanBookCurrent}, Case::kRow},
        {"a message box in between", {BoatProperties, MessageBox}, Case::kBoat},
        {"a message box while following", {MessageBox}, Case::kRow},
        {"chart current only", {ChartCurrent}, Case::kNothing},
    };
    PlanBookBoat boat;
    CNavMarkBase row;
    UseRecordingPages();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(OpenPlanBook(), nullptr);
        // Cleared so that an object left from the case before cannot pass for a result, and so
        // that "nothing" can be told apart.
        SheetFrame().shownObject = nullptr;
        for (Step step : c.steps) {
            switch (step) {
            case BoatProperties:
                ASSERT_TRUE(Execute(ID_EDIT_BOAT_PROPERTIES));
                ASSERT_EQ(SheetFrame().shownObject, &boat);
                break;
            case Properties:
                ASSERT_TRUE(Execute(CPlanBookView::kIdProperties));
                break;
            case Click:
                Page(1)->ClickRow(&row);
                break;
            case ChartCurrent:
                OpenChart();
                break;
            case PlanBookCurrent:
                OpenPlanBook();
                break;
            case MessageBox:
                FormattedMessageBox("Note", MB_OK, "A message.");
                // The application loses and regains its active window by hand, as it would around
                // a real box. The pumps deliver both changes, which must not be taken for the
                // PlanBook becoming current again.
                QApplication::setActiveWindow(nullptr);
                Pump();
                QApplication::setActiveWindow(m_frame.get());
                Pump();
                break;
            }
        }
        Page(1)->ClickRow(&row);
        CNavObject* expected = c.shown == Case::kRow ? static_cast<CNavObject*>(&row)
                               : c.shown == Case::kBoat ? static_cast<CNavObject*>(&boat)
                                                        : nullptr;
        EXPECT_EQ(SheetFrame().shownObject, expected);
        // Closing the windows gives the next case a new PlanBook that carries no pinned object
        // over.
        theApp.m_openDocuments.CloseAll();
        Pump();
    }
}
