#include "app/MessageBoxBackend.h"

#include "app/dialogs/SplashWnd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QPoint>
#include <QString>

#include <algorithm>

namespace pf {
namespace {

constexpr int kStackedBoxMinStep = 24;  // pixels, where the window system gives no frame

QMessageBox::StandardButton StandardButtonOf(int answer)
{
    switch (answer) {
    case IDOK: return QMessageBox::Ok;
    case IDCANCEL: return QMessageBox::Cancel;
    case IDABORT: return QMessageBox::Abort;
    case IDRETRY: return QMessageBox::Retry;
    case IDIGNORE: return QMessageBox::Ignore;
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
    default: return QMessageBox::NoButton;
    }
}

QMessageBox::Icon IconOf(unsigned type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

void BringToFront(QWidget* window)
{
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->raise();
    window->activateWindow();
}

// The window a new box belongs to: the modal window open now (a dialog, or a box that
// is still waiting for its answer), so that the box stands over it and never lifts the
// main window above it; else the main window.
QWidget* OwnerOfNewBox(QWidget* mainWindow)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible())
        return modal;
    return mainWindow;
}

// A box over another box comes up down and right of it by the height of a title bar, so
// that the first one's caption still shows.
void StackOver(QMessageBox& box, const QWidget* owner)
{
    if (!qobject_cast<const QMessageBox*>(owner))
        return;
    const int step = std::max(kStackedBoxMinStep, owner->geometry().top() - owner->frameGeometry().top());
    box.move(owner->pos() + QPoint(step, step));
}

} // namespace

void QtMessageBoxBackend::SetMainWindow(QWidget* window)
{
    mainWindow_ = window;
}

int QtMessageBoxBackend::Show(const MessageBoxRequest& request)
{
    // The start-up splash stays above every window and holds the mouse: it goes first.
    CSplashWnd::CloseShown();
    QWidget* owner = OwnerOfNewBox(mainWindow_.data());
    QMessageBox box(owner);
    box.setWindowTitle(request.caption.empty() ? QStringLiteral("Error") : QString::fromStdString(request.caption));
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(request.text));
    box.setIcon(IconOf(request.type));

    const MessageBoxButtons buttons = ButtonsOfType(request.type);
    QPushButton* byAnswer[8] = {}; // indexed by IDOK..IDNO
    for (int i = 0; i < buttons.count; ++i)
        byAnswer[buttons.answers[i]] = box.addButton(StandardButtonOf(buttons.answers[i]));
    box.setDefaultButton(byAnswer[DefaultAnswer(request.type)]);
    box.setEscapeButton(byAnswer[EscapeAnswer(request.type)]);
    StackOver(box, owner);

    box.exec();

    QAbstractButton* clicked = box.clickedButton();
    for (int i = 0; i < buttons.count; ++i)
        if (clicked && clicked == byAnswer[buttons.answers[i]])
            return buttons.answers[i];
    return EscapeAnswer(request.type);
}

void QtMessageBoxBackend::BringMainWindowToFront()
{
    QWidget* window = mainWindow_.data();
    if (!window)
        return;
    QWidget* popup = QApplication::activeModalWidget();
    BringToFront(window);
    if (popup && popup != window)
        BringToFront(popup);
    QApplication::alert(window);
}

} // namespace pf
