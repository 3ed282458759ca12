#pragma once
// The program's message boxes: QMessageBox behind the model's box interface
// (model/core/MessageBox.h). The model carries boxes of worker threads to the GUI thread,
// so everything here runs on the GUI thread.
#include "model/core/MessageBox.h"

#include <memory>

#include <QPointer>
#include <QWidget>

namespace pf {

class QtMessageBoxBackend final : public IMessageBoxBackend {
public:
    // The window that alarms bring forward and that owns a box when no modal window is
    // open (the main window), or null for none.
    void SetMainWindow(QWidget* window);
    QWidget* MainWindow() const { return mainWindow_; }

    // A modal QMessageBox with the type's buttons, icon and default button; its text is
    // plain text (never read as markup). Escape and closing the window give the
    // type's Escape answer. It belongs to the modal window open at the time (a dialog, or
    // a box still open, which it then stands over, offset down and right) or else to the
    // main window; a splash window up is closed first.
    int Show(const MessageBoxRequest& request) override;

    // Restores the main window when minimised, raises and activates it, and does the
    // same for a modal window of it that is open. Window managers may refuse the
    // focus; the window is then marked as wanting attention.
    void BringMainWindowToFront() override;

private:
    QPointer<QWidget> mainWindow_;
};

// Installs a QtMessageBoxBackend as the program's box backend and returns it (the
// shell keeps it to set the main window once that exists). GUI thread. Inline, so
// that this library needs the model's headers only.
inline std::shared_ptr<QtMessageBoxBackend> InstallQtMessageBoxes(QWidget* mainWindow = nullptr)
{
    auto backend = std::make_shared<QtMessageBoxBackend>();
    backend->SetMainWindow(mainWindow);
    SetMessageBoxBackend(backend);
    return backend;
}

} // namespace pf
