// Painting at once while the GUI thread is busy: the widget is painted and the window
// system's events handled, but no timer runs inside it.
#include "platform/widgets/PaintNow.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST(PaintNow, PaintsTheWidgetAndDeliversPostedPaintsButRunsNoTimer)
{
    QWidget busy, other;
    busy.setGeometry(10, 10, 100, 60);
    other.setGeometry(200, 10, 100, 60);
    busy.show();
    other.show();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();  // both exposed

    PaintCounter busyPaints, otherPaints;
    busy.installEventFilter(&busyPaints);
    other.installEventFilter(&otherPaints);

    bool fired = false;
    QTimer zero;
    zero.setSingleShot(true);
    QObject::connect(&zero, &QTimer::timeout, [&fired] { fired = true; });
    zero.start(0);
    other.update();  // a paint posted for another window

    pf::PaintNow(&busy);

    EXPECT_FALSE(fired) << "a timer ran inside the paint";
    EXPECT_GE(busyPaints.paints, 1) << "the widget was not painted at once";
    EXPECT_GE(otherPaints.paints, 1) << "the posted paint was not delivered";

    for (int i = 0; i < 20 && !fired; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(fired) << "the timer runs once the event loop does";
}

TEST(PaintNow, ANullWidgetOnlyHandlesTheWindowSystem)
{
    bool fired = false;
    QTimer zero;
    zero.setSingleShot(true);
    QObject::connect(&zero, &QTimer::timeout, [&fired] { fired = true; });
    zero.start(0);
    pf::PaintNow(nullptr);
    EXPECT_FALSE(fired);
}

} // namespace
