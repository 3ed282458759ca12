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
    // The window that owns every later box and that alarms bring forward (the main
    // window), or null for none.
    void SetMainWindow(QWidget* window);
    QWidget* MainWindow() const { return mainWindow_; }

    // A modal QMessageBox with the type's buttons, icon and default button; its text is
    // plain text (never read as markup). Escape and closing the window give the
    // type's Escape answer.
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
