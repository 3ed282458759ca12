#pragma once
// The program's message boxes: QMessageBox behind the model's box interface
// (model/core/MessageBox.h). The model carries boxes of worker threads to the GUI thread,
// so everything here runs on the GUI thread.
#include "model/core/MessageBox.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QMessageBox>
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

    // A box that is not modal: shown at once, owned like the boxes of Show, and the answer
    // handed to `answered` when the user gives one. A box of a cause that is open is
    // taken down (unanswered) and the new one stands where it stood. Close takes down the
    // box of a cause unanswered. The boxes still open go with the backend.
    void Open(const MessageBoxRequest& request, const std::string& cause,
              std::function<void(int answer)> answered) override;
    void Close(const std::string& cause) override;

    // The box of a cause while it is open, else null (tests look at it).
    QWidget* OpenBox(const std::string& cause) const;

    ~QtMessageBoxBackend() override;

private:
    QPointer<QWidget> mainWindow_;
    std::map<std::string, QPointer<QMessageBox>> byCause_;
    std::vector<QPointer<QMessageBox>> opened_;  // every box of Open not yet deleted
    QPointer<QMessageBox> lastOpened_;  // a newer box comes up down and right of it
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
