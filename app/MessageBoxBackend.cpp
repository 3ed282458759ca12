#include "app/MessageBoxBackend.h"

#include "app/dialogs/SplashWnd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QPoint>
#include <QString>

#include <algorithm>
#include <optional>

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

// The caption, text, icon and buttons of the request, its default and Escape buttons.
void FillBox(QMessageBox& box, const MessageBoxRequest& request)
{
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
}

// The answer of a box that has closed: its button's, or the type's Escape answer.
int AnswerOf(const QMessageBox& box, unsigned type)
{
    const MessageBoxButtons buttons = ButtonsOfType(type);
    if (QAbstractButton* clicked = box.clickedButton()) {
        const QMessageBox::StandardButton standard = box.standardButton(clicked);
        for (int i = 0; i < buttons.count; ++i)
            if (standard == StandardButtonOf(buttons.answers[i]))
                return buttons.answers[i];
    }
    return EscapeAnswer(type);
}

// Takes down a box that is not modal without its answer.
void TakeDown(QMessageBox* box)
{
    if (!box)
        return;
    QObject::disconnect(box, &QMessageBox::finished, nullptr, nullptr);
    box->close();
    box->deleteLater();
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
    FillBox(box, request);
    StackOver(box, owner);
    box.exec();
    return AnswerOf(box, request.type);
}

void QtMessageBoxBackend::Open(const MessageBoxRequest& request, const std::string& cause,
                               std::function<void(int)> answered)
{
    CSplashWnd::CloseShown();
    QWidget* owner = OwnerOfNewBox(mainWindow_.data());
    auto* box = new QMessageBox(owner);
    box->setWindowModality(Qt::NonModal);
    FillBox(*box, request);
    std::optional<QPoint> place;
    if (!cause.empty()) {
        auto it = byCause_.find(cause);
        if (it != byCause_.end() && it->second) {
            place = it->second->pos();
            TakeDown(it->second.data());
        }
        byCause_[cause] = box;
    }
    if (place)
        box->move(*place);
    else if (lastOpened_ && lastOpened_->isVisible())
        StackOver(*box, lastOpened_.data());
    else
        StackOver(*box, owner);
    const unsigned type = request.type;
    QObject::connect(box, &QMessageBox::finished, box, [this, box, type, cause, answered = std::move(answered)] {
        if (!cause.empty()) {
            auto it = byCause_.find(cause);
            if (it != byCause_.end() && it->second == box)
                byCause_.erase(it);
        }
        box->deleteLater();
        if (answered)
            answered(AnswerOf(*box, type));
    });
    lastOpened_ = box;
    std::erase_if(opened_, [](const QPointer<QMessageBox>& b) { return b.isNull(); });
    opened_.push_back(box);
    box->show();
}

void QtMessageBoxBackend::Close(const std::string& cause)
{
    auto it = byCause_.find(cause);
    if (it == byCause_.end())
        return;
    QPointer<QMessageBox> box = it->second;
    byCause_.erase(it);
    TakeDown(box.data());
}

QWidget* QtMessageBoxBackend::OpenBox(const std::string& cause) const
{
    auto it = byCause_.find(cause);
    return it == byCause_.end() ? nullptr : it->second.data();
}

QtMessageBoxBackend::~QtMessageBoxBackend()
{
    for (const QPointer<QMessageBox>& box : opened_)
        if (box) {
            QObject::disconnect(box.data(), &QMessageBox::finished, nullptr, nullptr);
            delete box.data();
        }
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
