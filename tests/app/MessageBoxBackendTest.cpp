// The QMessageBox backend: buttons, icon, default and Escape answers of each box type,
// plain text, the answer of the button pressed, and the window each box stands over.
#include "app/MessageBoxBackend.h"

#include "app/dialogs/SplashWnd.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

struct Seen {
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    QString title, text;
    QWidget* parent = nullptr;
};

// Shows the box; once it is up, records it and lets act() press something.
int ShowAndAct(pf::QtMessageBoxBackend& backend, const MessageBoxRequest& request, Seen& seen,
               std::function<void(QMessageBox&)> act)
{
    QTimer::singleShot(0, [&seen, act] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen.buttons = box->standardButtons();
        seen.defaultButton = box->defaultButton() ? box->standardButton(box->defaultButton())
                                                  : QMessageBox::NoButton;
        seen.icon = box->icon();
        seen.format = box->textFormat();
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.parent = box->parentWidget();
        act(*box);
    });
    return backend.Show(request);
}

TEST(QtMessageBoxBackend, EachTypeShowsItsButtonsAndAnswersTheOnePressed)
{
    struct Case {
        const char* name;
        unsigned type;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton initial;
        QMessageBox::Icon icon;
        QMessageBox::StandardButton press;
        int answer;
    };
    const Case cases[] = {
        {"ok", MB_OK, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::NoIcon, QMessageBox::Ok, IDOK},
        {"ok/cancel, stop icon", MB_OKCANCEL | MB_ICONSTOP, QMessageBox::Ok | QMessageBox::Cancel,
         QMessageBox::Ok, QMessageBox::Critical, QMessageBox::Cancel, IDCANCEL},
        {"abort/retry/ignore", MB_ABORTRETRYIGNORE | MB_DEFBUTTON3,
         QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Ignore, QMessageBox::NoIcon,
         QMessageBox::Retry, IDRETRY},
        {"yes/no/cancel, question", MB_YESNOCANCEL | MB_ICONQUESTION,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes, QMessageBox::Question,
         QMessageBox::No, IDNO},
        {"yes/no, second default, exclamation", MB_YESNO | MB_DEFBUTTON2 | MB_ICONEXCLAMATION,
         QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QMessageBox::Warning, QMessageBox::Yes, IDYES},
        {"retry/cancel, information", MB_RETRYCANCEL | MB_ICONINFORMATION,
         QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry, QMessageBox::Information,
         QMessageBox::Retry, IDRETRY},
    };
    pf::QtMessageBoxBackend backend;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        const int answer = ShowAndAct(backend, {"Caption", "Text", c.type}, seen,
                                      [&](QMessageBox& box) { box.button(c.press)->click(); });
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(seen.buttons, c.buttons);
        EXPECT_EQ(seen.defaultButton, c.initial);
        EXPECT_EQ(seen.icon, c.icon);
    }
}

TEST(QtMessageBoxBackend, EscapeGivesTheEscapeAnswerAndOnlyOneTheTypeOffers)
{
    pf::QtMessageBoxBackend backend;
    for (unsigned type : {MB_OK, MB_OKCANCEL, MB_YESNO, MB_YESNOCANCEL, MB_RETRYCANCEL}) {
        SCOPED_TRACE(type);
        Seen seen;
        const int answer = ShowAndAct(backend, {"Caption", "Text", type}, seen,
                                      [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
        EXPECT_EQ(answer, EscapeAnswer(type));
    }
}

TEST(QtMessageBoxBackend, TextIsPlainAndTheMainWindowOwnsTheBox)
{
    QMainWindow main;
    pf::QtMessageBoxBackend backend;
    backend.SetMainWindow(&main);
    Seen seen;
    // A chart name that looks like markup is shown as it is.
    const std::string text = "The file <b>Puget</b> \xE2\x80\x94 Sound.KAP was not found.\nLine two";
    ShowAndAct(backend, {"", text, MB_OK}, seen, [](QMessageBox& box) { box.button(QMessageBox::Ok)->click(); });
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.text, QString::fromStdString(text));
    EXPECT_EQ(seen.title, "Error"); // an empty caption
    EXPECT_EQ(seen.parent, &main);

    backend.SetMainWindow(nullptr);
    ShowAndAct(backend, {"Caption", "x", MB_OK}, seen, [](QMessageBox& box) { box.button(QMessageBox::Ok)->click(); });
    EXPECT_EQ(seen.parent, nullptr);
    EXPECT_EQ(seen.title, "Caption");
}

// A box asked for while a modal dialog is open belongs to that dialog (the window system
// keeps it over the dialog, and the main window stays where it is); a box asked for while
// that box still waits belongs to the box and comes up offset from it, so that both show.
TEST(QtMessageBoxBackend, ABoxBelongsToTheModalWindowOpenAndStandsOffsetOverAnotherBox)
{
    QMainWindow main;
    main.setGeometry(100, 100, 800, 600);
    main.show();
    pf::QtMessageBoxBackend backend;
    backend.SetMainWindow(&main);
    QDialog dialog(&main);
    dialog.setGeometry(200, 200, 300, 200);

    QWidget* firstOwner = nullptr;
    QWidget* secondOwner = nullptr;
    QWidget* firstBox = nullptr;
    QPoint firstAt, secondAt;
    int secondAnswer = 0;
    QTimer::singleShot(0, &dialog, [&] {
        QTimer::singleShot(0, &dialog, [&] {
            auto* first = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(first, nullptr);
            ASSERT_EQ(first->windowTitle(), "No GPS");
            firstOwner = first->parentWidget();
            firstBox = first;
            firstAt = first->pos();
            QTimer::singleShot(0, &dialog, [&] {
                auto* second = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                ASSERT_NE(second, nullptr);
                ASSERT_EQ(second->windowTitle(), "Serial Port");
                secondOwner = second->parentWidget();
                secondAt = second->pos();
                second->button(QMessageBox::Ok)->click();
            });
            secondAnswer = backend.Show({"Serial Port", "COM1 went away", MB_OK | MB_ICONEXCLAMATION});
            first->button(QMessageBox::Ok)->click();
        });
        backend.Show({"No GPS", "No position input", MB_OK | MB_ICONWARNING});
        dialog.reject();
    });
    dialog.exec();
    EXPECT_EQ(firstOwner, &dialog);
    EXPECT_EQ(secondOwner, firstBox);  // (both boxes are gone now: compared, not read)
    EXPECT_NE(secondOwner, nullptr);
    EXPECT_EQ(secondAnswer, IDOK);
    EXPECT_EQ(secondAt, firstAt + QPoint(24, 24)) << "offscreen windows have no frame: the least step";

    // With no modal window open a box belongs to the main window and is placed as usual.
    Seen seen;
    ShowAndAct(backend, {"Caption", "x", MB_OK}, seen, [](QMessageBox& box) { box.button(QMessageBox::Ok)->click(); });
    EXPECT_EQ(seen.parent, &main);
}

// The start-up splash stays above every window: a box shown while it is up closes it first.
TEST(QtMessageBoxBackend, ASplashUpClosesBeforeTheBoxShows)
{
    pf::QtMessageBoxBackend backend;
    QPointer<CSplashWnd> splash = new CSplashWnd;
    splash->Show(nullptr, 8, nullptr);
    ASSERT_TRUE(splash && splash->isVisible()) << "the splash picture is in the resources";
    bool splashUp = true;
    Seen seen;
    ShowAndAct(backend, {"Error Loading Data", "x", MB_OK}, seen, [&](QMessageBox& box) {
        splashUp = splash && splash->isVisible();
        box.button(QMessageBox::Ok)->click();
    });
    EXPECT_FALSE(splashUp);
    EXPECT_EQ(seen.title, "Error Loading Data");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(splash.isNull());
    EXPECT_EQ(g_bSplashShown, 0);
}

TEST(QtMessageBoxBackend, BringingForwardRestoresAMinimisedMainWindow)
{
    QMainWindow main;
    main.showMinimized();
    pf::QtMessageBoxBackend backend;
    backend.BringMainWindowToFront(); // without a main window: nothing
    backend.SetMainWindow(&main);
    backend.BringMainWindowToFront();
    EXPECT_FALSE(main.windowState() & Qt::WindowMinimized);
}

} // namespace

namespace {

// A box that does not wait: shown at once without a loop of its own (no modal window), its
// answer handed on when a button is pressed; a newer box of its cause takes its place and
// its answer is never given; Close takes a box down unanswered.
TEST(QtMessageBoxBackend, ABoxThatDoesNotWaitIsReplacedByItsCauseAndClosedUnanswered)
{
    QMainWindow main;
    main.resize(600, 400);
    main.show();
    pf::QtMessageBoxBackend backend;
    backend.SetMainWindow(&main);
    std::vector<int> answers;
    backend.Open({"No GPS", "first", MB_OK | MB_ICONWARNING}, "fixes", [&](int a) { answers.push_back(a); });
    QPointer<QWidget> first = backend.OpenBox("fixes");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no loop of its own";
    EXPECT_EQ(first->parentWidget(), &main);
    first->move(first->pos() + QPoint(7, 5));
    const QPoint place = first->pos();

    backend.Open({"No GPS", "second", MB_OK | MB_ICONWARNING}, "fixes", [&](int a) { answers.push_back(10 + a); });
    auto* second = qobject_cast<QMessageBox*>(backend.OpenBox("fixes"));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first.data());
    EXPECT_EQ(second->text(), "second");
    EXPECT_EQ(second->pos(), place) << "where the box it replaced stood";
    QApplication::processEvents();
    EXPECT_TRUE(first.isNull() || !first->isVisible());
    EXPECT_TRUE(answers.empty());

    second->button(QMessageBox::Ok)->click();
    QApplication::processEvents();
    EXPECT_EQ(answers, std::vector<int>{10 + IDOK});
    EXPECT_EQ(backend.OpenBox("fixes"), nullptr);

    backend.Open({"Serial Port", "COM1", MB_OK}, "COM1", [&](int a) { answers.push_back(100 + a); });
    QPointer<QWidget> port = backend.OpenBox("COM1");
    ASSERT_NE(port, nullptr);
    backend.Close("COM1");
    QApplication::processEvents();
    EXPECT_TRUE(port.isNull() || !port->isVisible());
    EXPECT_EQ(backend.OpenBox("COM1"), nullptr);
    EXPECT_EQ(answers.size(), 1u) << "closed, not answered";
}

} // namespace
