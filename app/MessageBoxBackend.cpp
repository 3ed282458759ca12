#include "app/MessageBoxBackend.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QString>

namespace pf {
namespace {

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

} // namespace

void QtMessageBoxBackend::SetMainWindow(QWidget* window)
{
    mainWindow_ = window;
}

int QtMessageBoxBackend::Show(const MessageBoxRequest& request)
{
    QMessageBox box(mainWindow_.data());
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
