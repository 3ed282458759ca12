// The splash window: the count-down of start-up, the About window's ways of closing, the
// text in the middle of the picture, its place, the flag and the mouse capture.
#include "app/dialogs/SplashWnd.h"

#include "platform/widgets/MouseCapture.h"
#include "platform/widgets/WindowTimers.h"
#include "tests/support/GuiFixture.h"
#include "tests/support/GuiPixels.h"

#include <functional>

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>

namespace {

using helmora::test::GuiFixture;

class Splash : public GuiFixture {
protected:
    // Whether the splash has closed: hidden at once, deleted once deferred deletions run.
    static bool Gone(const QPointer<CSplashWnd>& splash)
    {
        // A visible splash counts as open without pumping. Once it is hidden, pending events are
        // run and the guarded pointer must have become null, so a splash that hides itself but is
        // never deleted is still reported as not gone.
        if (splash && splash->isVisible())
            return false;
        Pump();
        return splash.isNull();
    }
};

TEST_F(Splash, StartUpClosesAtTheFirstTickAfterStartUpIsDoneOrAtTheNinth)
{
    // Tick numbers count from 1. With doneAfterTick 3, the third tick still finds the flag clear
    // and leaves the window open, the flag is set after it, and tick 4 closes. When the flag is
    // never set, the count of 8 given to Show lasts through eight ticks and the ninth closes.
    struct Case {
        const char* name;
        int doneAfterTick;  // 0: never
        int closesAtTick;
    };
    const Case cases[] = {{"done after tick 3", 3, 4}, {"done before the first tick", -1, 1}, {"never done", 0, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<CSplashWnd> splash = new CSplashWnd;
        splash->Show(nullptr, 8, nullptr);
        ASSERT_TRUE(splash->isVisible());
        ASSERT_TRUE(splash->m_timer);
        EXPECT_TRUE(splash->m_timer->IsRunning(CSplashWnd::kTimerId));
        EXPECT_EQ(splash->m_timer->PeriodMs(CSplashWnd::kTimerId), 1000);
        // The value -1 matches no tick number in the loop below, so this row sets its flag here,
        // ahead of the first tick.
        if (c.doneAfterTick == -1)
            splash->m_startupDone = 1;
        int closedAt = 0;
        // The loop stops at the first closing tick, which also keeps it from using a deleted
        // splash. If nothing closes within 12 ticks, closedAt stays 0 and the comparison below
        // fails.
        for (int tick = 1; tick <= 12 && !closedAt; ++tick) {
            // The handler is called directly, so the test does not have to wait out the period of
            // one second for nine ticks.
            splash->OnTimer(CSplashWnd::kTimerId);
            if (Gone(splash))
                closedAt = tick;
            else if (tick == c.doneAfterTick)
                splash->m_startupDone = 1;
        }
        EXPECT_EQ(closedAt, c.closesAtTick);
        // The guarded pointer is null once the splash has deleted itself, and deleting null does
        // nothing. The line therefore matters when a row failed to close its window.
        delete splash.data();
    }
}

TEST_F(Splash, AboutHasNoTimerAndClosesOnAClickAKeyOrAnotherWindowsActivation)
{
    // Declared ahead of the table because one row's action captures it by reference and activates
    // it.
    QWidget other;
    other.setGeometry(0, 0, 200, 100);
    struct Case {
        const char* name;
        std::function<void(CSplashWnd&)> act;
        bool closes;
    };
    // The right click and the timer tick are the rows that must leave the window open. The tick
    // carries kTimerId + 1, an id other than the start-up timer's.
    const Case cases[] = {
        {"left click", [](CSplashWnd& s) { QTest::mouseClick(&s, Qt::LeftButton, {}, QPoint(30, 30)); }, true},
        {"right click", [](CSplashWnd& s) { QTest::mouseClick(&s, Qt::RightButton, {}, QPoint(30, 30)); }, false},
        {"a key", [](CSplashWnd& s) { QTest::keyClick(&s, Qt::Key_Space); }, true},
        {"another window activated",
         [&other](CSplashWnd&) {
             other.show();
             other.activateWindow();
             Pump(50);
         },
         true},
        {"ticks", [](CSplashWnd& s) { s.OnTimer(CSplashWnd::kTimerId + 1); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row that activates this window leaves it shown. Hiding it again lets the next splash
        // become the active window.
        other.hide();
        Pump(20);
        QPointer<CSplashWnd> splash = new CSplashWnd;
        splash->Show(&Frame(), -1, "Version 2.0");
        Pump(50);  // the activation it asked for
        EXPECT_FALSE(splash->m_timer) << "the About window has no timer";
        EXPECT_EQ(splash->m_countdown, -1);
        // The splash must really be active before the action runs, otherwise activating another
        // window would take nothing away from it and that row would prove nothing.
        ASSERT_TRUE(splash->isActiveWindow());
        c.act(*splash);
        EXPECT_EQ(Gone(splash), c.closes);
        delete splash.data();
    }
}

// The pixels of the About text's cyan, and their bounding box.
struct CyanPixels {
    int count = 0;
    // Starts as a null rectangle and stays so when no pixel matches, so its centre means something
    // only when count is above 0.
    QRect box;
};

CyanPixels FindCyan(const QImage& image)
{
    CyanPixels found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // The limits accept pure cyan (0, 255, 255) and slightly blended edge pixels, while an
            // even blend with black, about (0, 128, 128), is left out.
            if (qRed(p) < 90 && qGreen(p) > 200 && qBlue(p) > 200) {
                ++found.count;
                // Uniting with a null rectangle yields the other one, so the first match starts
                // the box. Matches at (10, 5) and (12, 5) give a box at x 10 that is 3 wide.
                found.box |= QRect(x, y, 1, 1);
            }
        }
    return found;
}

TEST_F(Splash, DrawsTheTextInCyanInTheMiddleOnlyWhenThereIsOne)
{
    struct Case {
        const char* name;
        const char* text;
        bool cyan;
    };
    const Case cases[] = {{"with a text", "Helmora Version 2.0 (Linux)", true}, {"no text", nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<CSplashWnd> splash = new CSplashWnd;
        splash->Show(nullptr, 8, c.text);
        // The centre expected below, (250, 187), is half of this size rounded down, so another
        // size must stop the test here.
        ASSERT_EQ(splash->size(), QSize(500, 375));
        const QImage picture = helmora::test::Grab(splash);
        const CyanPixels cyan = FindCyan(picture);
        // The row without a text relies on the picture having no cyan of its own, which
        // ThePictureIsIndexedWithAColourTable checks through the colour table.
        EXPECT_EQ(cyan.count > 0, c.cyan);
        if (c.cyan) {
            EXPECT_NEAR(cyan.box.center().x(), 250, 3) << "centred across";
            // The box encloses the drawn strokes, not the line of text with its spacing, so its
            // middle may lie a few pixels from the true centre. The tolerance is wider here than
            // across.
            EXPECT_NEAR(cyan.box.center().y(), 187, 6) << "centred down";
            // A stray cyan pixel near the picture's edge would stretch the box, so the limit also
            // shows that the matches lie together.
            EXPECT_LT(cyan.box.width(), 400);
        }
        delete splash.data();
    }
}

TEST_F(Splash, ThePictureIsIndexedWithAColourTable)
{
    QPointer<CSplashWnd> splash = new CSplashWnd;
    splash->Show(nullptr, 8, nullptr);
    EXPECT_EQ(splash->m_hPalette.size(), 256);
    EXPECT_FALSE(splash->m_hBitmap.isNull());
    // The mask drops the alpha byte. Without it an opaque cyan entry, 0xFF00FFFF, would differ
    // from 0x00FFFF and slip through.
    for (QRgb colour : splash->m_hPalette)
        EXPECT_NE(colour & 0xFFFFFFu, 0x00FFFFu) << "the picture uses the text's cyan";
    delete splash.data();
}

TEST_F(Splash, IsCentredOverAVisibleOwnerElseOnTheScreen)
{
    // If the window lands as asked, its centre is (489, 409), because QRect takes the middle of
    // the first and last pixel: (40 + 939) / 2 and (60 + 759) / 2, rounded down.
    Frame().setGeometry(40, 60, 900, 700);
    Frame().show();
    Pump(20);
    QPointer<CSplashWnd> over = new CSplashWnd;
    over->Show(&Frame(), -1, nullptr);
    EXPECT_EQ(over->geometry().center(), Frame().geometry().center());
    EXPECT_TRUE(over->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(over->windowFlags().testFlag(Qt::FramelessWindowHint));
    delete over.data();

    // The same owner is passed again below, but hidden, so it must no longer decide the place.
    Frame().hide();
    QPointer<CSplashWnd> alone = new CSplashWnd;
    alone->Show(&Frame(), 8, nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Centres are whole pixels, so an odd and an even size can differ by one through rounding.
    EXPECT_LE(std::abs(alone->geometry().center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(alone->geometry().center().y() - screen.center().y()), 1);
    delete alone.data();
}

TEST_F(Splash, FlagsThatItIsUpAndHoldsTheCaptureWithoutAGrab)
{
    // Holds only if no earlier splash is still alive, which is why the tests here delete the
    // windows they make.
    EXPECT_EQ(g_bSplashShown, 0);
    QPointer<CSplashWnd> splash = new CSplashWnd;
    EXPECT_EQ(g_bSplashShown, 1) << "from construction";
    splash->Show(nullptr, 8, nullptr);
    EXPECT_EQ(g_bSplashShown, 1);
    EXPECT_EQ(pf::MouseCapture::GetCapture(), splash.data());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << "an X11 grab would outlive the splash";
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    // With the count at 8 and start-up not done, this tick must leave the window open. The flag
    // set next makes the second tick close it.
    splash->OnTimer(CSplashWnd::kTimerId);
    splash->m_startupDone = 1;
    splash->OnTimer(CSplashWnd::kTimerId);
    // Gone also runs the deferred deletion, so it has to come before the two checks of what the
    // destructor leaves behind.
    EXPECT_TRUE(Gone(splash));
    EXPECT_EQ(g_bSplashShown, 0) << "cleared by the destruction";
    EXPECT_EQ(pf::MouseCapture::GetCapture(), nullptr);
}

TEST_F(Splash, ATextGivenLaterReplacesTheTextAndNullKeepsIt)
{
    QPointer<CSplashWnd> splash = new CSplashWnd;
    // Set before Show, so that passing null as the text can be told apart from passing a new one.
    splash->m_text = "kept";
    splash->Show(nullptr, 8, nullptr);
    EXPECT_EQ(splash->m_text, "kept");
    delete splash.data();
    splash = new CSplashWnd;
    splash->Show(nullptr, 8, "new");
    EXPECT_EQ(splash->m_text, "new");
    delete splash.data();
}

} // namespace
