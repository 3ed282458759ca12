// The "Creating QuickView" window: shown and painted over another window as it is made,
// gone with its scope.
#include "charts/ui/CreatingQuickViewDlg.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Builds the window in an inner scope over a shown parent and reads its state there without
// running an event loop, then checks after the scope that no trace of it is left on screen.
TEST(CreatingQuickViewDlg, ShowsCentredOverTheWindowUntilItsScopeEnds)
{
    QWidget over;
    over.setGeometry(100, 80, 600, 400);
    over.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&over));
    // A QPointer turns null when its object is destroyed, so it can be read after the scope
    // without touching the dead window.
    QPointer<CCreatingQuickViewDlg> seen;
    {
        CCreatingQuickViewDlg wait(&over);
        seen = &wait;
        EXPECT_TRUE(wait.isVisible()) << "shown at once, without an event loop";
        EXPECT_FALSE(wait.isModal());
        EXPECT_EQ(wait.windowTitle().toStdString(), "Creating QuickView");
        bool text = false;
        for (const QLabel* label : wait.findChildren<QLabel*>())
            text = text || label->text() == "Please wait while creating QuickView...";
        EXPECT_TRUE(text);
        const QPoint centre = over.mapToGlobal(QPoint(over.width() / 2, over.height() / 2));
        const QPoint mine = wait.pos() + QPoint(wait.width() / 2, wait.height() / 2);
        // Halving odd sizes in integers can lose a pixel on an axis, so a small distance is
        // allowed.
        EXPECT_LE((mine - centre).manhattanLength(), 2);
    }
    EXPECT_TRUE(seen.isNull());
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && w->objectName() == "287");
}

} // namespace
