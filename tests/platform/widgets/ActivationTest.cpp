// Activation of views: only real changes of the current child window are delivered, and
// the menu bar and the Window menu follow them.
#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/Menus.h"
#include "tests/support/GuiFixture.h"

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>

using namespace helmora::test;

namespace {

std::vector<std::string> Titles(QMenuBar* bar)
{
    std::vector<std::string> titles;
    for (QAction* a : bar->actions())
        titles.push_back(a->text().toStdString());
    return titles;
}

} // namespace

class Activation : public GuiFixture {};

TEST_F(Activation, SwitchingWindowsDeactivatesTheOldViewThenActivatesTheNew)
{
    StandInView* a = OpenChart("A");
    StandInView* b = OpenChart("B");
    EXPECT_EQ(Journal(), (std::vector<std::string>{a->Name() + " init", a->Name() + " activate",
                                                   b->Name() + " init", a->Name() + " deactivate",
                                                   b->Name() + " activate"}));
    Journal().clear();
    a->GetParentFrame()->ActivateFrame();
    Pump();
    EXPECT_EQ(Journal(), (std::vector<std::string>{b->Name() + " deactivate", a->Name() + " activate"}));
    Journal().clear();
    Frame().MdiArea()->activateNextSubWindow();  // what Ctrl+Tab does
    Pump();
    EXPECT_EQ(Journal(), (std::vector<std::string>{a->Name() + " deactivate", b->Name() + " activate"}));
    Journal().clear();
    Frame().MdiArea()->setActiveSubWindow(b->GetParentFrame());  // already current
    Pump();
    EXPECT_TRUE(Journal().empty());
}

TEST_F(Activation, AnotherWindowOrAModalBoxTakingTheFocusDeactivatesNothing)
{
    StandInView* a = OpenChart("A");
    OpenChart("B");
    a->GetParentFrame()->ActivateFrame();
    Pump();
    Journal().clear();

    QLabel other("another program's window");
    other.show();
    QApplication::setActiveWindow(&other);
    Pump();
    QApplication::setActiveWindow(&Frame());
    Pump();

    QTimer::singleShot(0, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    QMessageBox::information(&Frame(), "Box", "A modal box takes the focus");
    Pump();

    EXPECT_TRUE(Journal().empty()) << Journal().front();
    EXPECT_EQ(Frame().ActiveView(), a);
}

TEST_F(Activation, ClosingTheCurrentWindowActivatesThePreviousOneAndTellsTheClosingOneNothing)
{
    StandInView* a = OpenChart("A");
    StandInView* b = OpenChart("B");
    StandInView* c = OpenChart("C");
    b->GetParentFrame()->ActivateFrame();
    c->GetParentFrame()->ActivateFrame();
    Pump();
    Journal().clear();
    const std::string closing = c->Name();
    c->GetDocument()->OnCloseDocument();
    Pump();
    EXPECT_EQ(Journal(), (std::vector<std::string>{closing + " closing", b->Name() + " activate"}));
    EXPECT_EQ(Frame().ActiveView(), b);
    (void)a;
}

TEST_F(Activation, TheMenuBarFollowsTheCurrentWindowsTemplate)
{
    const std::vector<std::string> withView = {"&Helmora", "&Edit", "&Tools", "&View", "&Window", "&Help"};
    const std::vector<std::string> planBook = {"&Helmora", "&Edit", "&Tools", "&Window", "&Help"};
    EXPECT_EQ(Frame().MenuResource(), 100u);
    EXPECT_EQ(Titles(Frame().menuBar()), withView);
    StandInView* chart = OpenChart("A");
    EXPECT_EQ(Frame().MenuResource(), 129u);
    StandInView* book = OpenPlanBook();
    EXPECT_EQ(Frame().MenuResource(), 210u);
    EXPECT_EQ(Titles(Frame().menuBar()), planBook);
    chart->GetParentFrame()->ActivateFrame();
    Pump();
    EXPECT_EQ(Frame().MenuResource(), 129u);
    EXPECT_EQ(Titles(Frame().menuBar()), withView);
    book->GetParentFrame()->ActivateFrame();
    Pump();
    EXPECT_EQ(Frame().MenuResource(), 210u);
    book->GetDocument()->OnCloseDocument();
    Pump();
    EXPECT_EQ(Frame().MenuResource(), 129u);
    chart->GetDocument()->OnCloseDocument();
    Pump();
    EXPECT_EQ(Frame().MenuResource(), 100u);
}

TEST_F(Activation, TheWindowMenuListsTheWindowsInOrderAndActivatesTheChosenOne)
{
    StandInView* a = OpenChart("Alpha");
    StandInView* b = OpenChart("Bravo");
    OpenChart("Charlie");
    QMenu* window = Frame().Submenu(129, "window");
    ASSERT_NE(window, nullptr);
    emit window->aboutToShow();
    std::vector<std::string> listed;
    QAction* bravo = nullptr;
    for (QAction* action : window->actions()) {
        const QString text = action->text();
        if (text.size() > 1 && text[0] == QLatin1Char('&') && text[1].isDigit()) {
            listed.push_back(text.toStdString() + (action->isChecked() ? " *" : ""));
            if (text.endsWith(QLatin1String("Bravo")))
                bravo = action;
        }
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"&1 Alpha", "&2 Bravo", "&3 Charlie *"}));
    ASSERT_NE(bravo, nullptr);
    b->GetParentFrame()->showMinimized();
    Pump();
    emit window->aboutToShow();  // the list is rebuilt each time
    for (QAction* action : window->actions())
        if (action->text() == QLatin1String("&2 Bravo"))
            action->trigger();
    Pump();
    EXPECT_EQ(Frame().ActiveView(), b);
    EXPECT_FALSE(b->GetParentFrame()->isMinimized()) << "choosing a minimised window restores it";
    (void)a;
}

TEST_F(Activation, OnlyACheckedItemOfTheWindowMenuCarriesACheckBox)
{
    OpenChart("Alpha");
    StandInView* b = OpenChart("Bravo");
    OpenChart("Charlie");
    QMenu* window = Frame().Submenu(129, "window");
    ASSERT_NE(window, nullptr);
    // An unchecked item that is checkable shows an empty box beside it.
    auto boxed = [&] {
        emit window->aboutToShow();
        std::vector<std::string> out;
        for (QAction* action : window->actions()) {
            if (action->isSeparator())
                continue;
            EXPECT_EQ(action->isCheckable(), action->isChecked()) << action->text().toStdString();
            if (action->isCheckable())
                out.push_back(action->text().toStdString());
        }
        return out;
    };
    EXPECT_EQ(boxed(), (std::vector<std::string>{"&3 Charlie"}));
    b->GetParentFrame()->ActivateFrame();
    Pump();
    EXPECT_EQ(boxed(), (std::vector<std::string>{"&2 Bravo"}));
}

TEST_F(Activation, DestroyingTheMainWindowWithViewsOpenDeliversNothing)
{
    OpenChart("A");
    OpenChart("B");
    Journal().clear();
    m_frame.reset();  // the MDI area announces a null activation while it goes
    Pump();
    for (const std::string& entry : Journal())
        EXPECT_NE(entry.find("closing"), std::string::npos) << "delivered during teardown: " << entry;
    EXPECT_TRUE(m_documents.empty());
}
