// Mouse capture beyond the button, offscreen with synthetic input (the same behaviours
// are checked end to end under Xvfb with real pointer events).
#include "platform/widgets/MouseCapture.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

struct Event {
    std::string who;
    QEvent::Type type;
    QPoint local;
    QPoint global;
    Qt::MouseButtons buttons;
};

std::vector<Event>& Log()
{
    static std::vector<Event> log;
    return log;
}

class Probe : public QWidget {
public:
    explicit Probe(std::string name, QWidget* parent = nullptr) : QWidget(parent), m_name(std::move(name))
    {
        setFixedSize(200, 150);
        setFocusPolicy(Qt::StrongFocus);
    }
    std::string m_name;

protected:
    void Record(QMouseEvent* e)
    {
        Log().push_back({m_name, e->type(), e->position().toPoint(), e->globalPosition().toPoint(), e->buttons()});
    }
    void mousePressEvent(QMouseEvent* e) override { Record(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { Record(e); }
    void mouseMoveEvent(QMouseEvent* e) override { Record(e); }
};

class Capture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Log().clear();
        m_window = std::make_unique<QWidget>();
        auto* layout = new QHBoxLayout(m_window.get());
        m_owner = new Probe("owner", m_window.get());
        m_other = new Probe("other", m_window.get());
        m_child = new Probe("child", m_owner);  // a widget inside the owner (a QuickView)
        m_child->setFixedSize(40, 30);
        m_child->move(5, 5);
        layout->addWidget(m_owner);
        layout->addWidget(m_other);
        m_window->move(20, 20);
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        m_owner->setFocus();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        pf::MouseCapture::ReleaseCapture();
        m_window.reset();
    }
    std::vector<std::string> Who() const
    {
        std::vector<std::string> who;
        for (const Event& e : Log())
            who.push_back(e.who);
        return who;
    }

    std::unique_ptr<QWidget> m_window;
    Probe* m_owner = nullptr;
    Probe* m_other = nullptr;
    Probe* m_child = nullptr;
};

} // namespace

TEST_F(Capture, MovesAndReleasesMeantForOtherWidgetsGoToTheOwnerInItsCoordinates)
{
    pf::MouseCapture::SetCapture(m_owner);
    EXPECT_EQ(pf::MouseCapture::GetCapture(), m_owner);
    const QPoint inOther(30, 40);
    QTest::mousePress(m_owner, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(m_other, inOther);  // the button is held: a real move event
    QTest::mouseRelease(m_other, Qt::LeftButton, {}, inOther);
    ASSERT_EQ(Who(), (std::vector<std::string>{"owner", "owner", "owner"}));
    const QPoint global = m_other->mapToGlobal(inOther);
    EXPECT_EQ(Log()[1].global, global);
    EXPECT_EQ(Log()[1].local, m_owner->mapFromGlobal(global));
    EXPECT_EQ(Log()[1].buttons, Qt::LeftButton);
    EXPECT_EQ(Log()[2].type, QEvent::MouseButtonRelease);
    EXPECT_EQ(pf::MouseCapture::GetCapture(), m_owner) << "the capture outlives the button";
}

TEST_F(Capture, APressElsewhereReachesTheOwnerFirstThenTheWidgetUnderThePointer)
{
    pf::MouseCapture::SetCapture(m_owner);
    const QPoint at(50, 60);
    QTest::mousePress(m_other, Qt::RightButton, {}, at);
    ASSERT_EQ(Who(), (std::vector<std::string>{"owner", "other"}));
    EXPECT_EQ(Log()[0].global, Log()[1].global) << "the press arrives at the same screen point";
    EXPECT_EQ(Log()[1].local, at);
    QTest::mouseRelease(m_other, Qt::RightButton, {}, at);

    // A press inside one of the owner's own child widgets is the owner's alone.
    Log().clear();
    QTest::mousePress(m_child, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(Who(), std::vector<std::string>{"owner"});
    QTest::mouseRelease(m_child, Qt::LeftButton, {}, QPoint(3, 3));
}

TEST_F(Capture, TheOwnerCanEndTheCaptureFromThePressAndThePressStillPassesOn)
{
    struct Finishing : Probe {
        using Probe::Probe;
        void mousePressEvent(QMouseEvent* e) override
        {
            Record(e);
            pf::MouseCapture::ReleaseCapture();  // a construction finished by a click outside
        }
    };
    Finishing finishing("finishing", m_window.get());
    finishing.show();
    pf::MouseCapture::SetCapture(&finishing);
    QTest::mousePress(m_other, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(Who(), (std::vector<std::string>{"finishing", "other"}));
    EXPECT_EQ(pf::MouseCapture::GetCapture(), nullptr);
    QTest::mouseRelease(m_other, Qt::LeftButton, {}, QPoint(5, 5));
}

TEST_F(Capture, TheCaptureEndsOnEveryPath)
{
    int lost = 0;
    struct Case {
        const char* name;
        std::function<void()> end;
        bool notified;
    };
    QPointer<Probe> doomed;
    const Case cases[] = {
        {"a modal box opens",
         [] {
             QTimer::singleShot(0, [] {
                 if (QWidget* box = QApplication::activeModalWidget())
                     box->close();
             });
             QMessageBox::information(nullptr, "Box", "text");
         },
         true},
        {"the owner loses the focus", [&] { m_other->setFocus(); }, true},
        {"the owner is destroyed", [&] { delete doomed.data(); }, false},
        {"ReleaseCapture", [] { pf::MouseCapture::ReleaseCapture(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doomed = new Probe("doomed", m_window.get());
        doomed->show();
        doomed->setFocus();
        QWidget* owner = std::string(c.name) == "the owner is destroyed" ? doomed.data() : m_owner;
        QApplication::setActiveWindow(m_window.get());
        if (owner == m_owner)
            m_owner->setFocus();
        QCoreApplication::processEvents();
        ASSERT_TRUE(owner->hasFocus());
        lost = 0;
        pf::MouseCapture::SetCapture(owner, [&] { ++lost; });
        c.end();
        QCoreApplication::processEvents();
        EXPECT_EQ(pf::MouseCapture::GetCapture(), nullptr);
        EXPECT_EQ(lost, c.notified ? 1 : 0);
        delete doomed.data();
    }
}

TEST_F(Capture, AHeldDragHandedToAnotherWidgetGivesItTheRestOfTheMovesAndTheRelease)
{
    pf::MouseCapture::SetCapture(m_owner);
    QTest::mousePress(m_owner, Qt::LeftButton, {}, QPoint(20, 20));  // Qt's implicit grab: owner
    QTest::mouseMove(m_owner, QPoint(40, 30));
    pf::MouseCapture::SetCapture(m_other);  // the chart switch hands the drag over
    Log().clear();
    QTest::mouseMove(m_owner, QPoint(60, 40));  // Qt still delivers to the pressed widget
    QTest::mouseRelease(m_owner, Qt::LeftButton, {}, QPoint(60, 40));
    ASSERT_EQ(Who(), (std::vector<std::string>{"other", "other"}));
    EXPECT_EQ(Log()[0].local, m_other->mapFromGlobal(m_owner->mapToGlobal(QPoint(60, 40))));
    EXPECT_EQ(Log()[1].type, QEvent::MouseButtonRelease);
}

TEST_F(Capture, WithThePointerOutsideEveryWindowThePollDeliversMoves)
{
    pf::MouseCapture::SetCapture(m_owner);
    const QPoint outside = m_window->geometry().bottomRight() + QPoint(150, 120);
    QCursor::setPos(outside);
    if (QCursor::pos() != outside)
        GTEST_SKIP() << "this platform cannot move the pointer there (checked under Xvfb)";
    ASSERT_EQ(QApplication::widgetAt(outside), nullptr);
    QTest::qWait(4 * pf::MouseCapture::kPollMs);
    ASSERT_FALSE(Log().empty());
    EXPECT_EQ(Log().back().who, "owner");
    EXPECT_EQ(Log().back().type, QEvent::MouseMove);
    EXPECT_EQ(Log().back().global, outside);
    EXPECT_EQ(Log().back().local, m_owner->mapFromGlobal(outside));
    const std::size_t count = Log().size();
    QTest::qWait(4 * pf::MouseCapture::kPollMs);
    EXPECT_EQ(Log().size(), count) << "no move while the pointer stands still";
}
