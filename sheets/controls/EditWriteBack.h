#pragma once
// The write-back of an edit control after it lost the focus, shared by CCorvexEdit and
// CMultiLineEdit: the owner's handler runs once per loss, queued until the focus change
// has settled (the window that took the focus has it), never for a loss to a popup (a
// context menu on the field is not a commit) and never while a message box asked by a
// handler is open (see CCorvexEdit::BoxGuard). GUI thread.
#include <functional>

#include <QPointer>

class QFocusEvent;
class QWidget;

class EditWriteBack {
public:
    explicit EditWriteBack(QWidget* edit) : m_edit(edit) {}

    void SetHandler(std::function<void()> handler) { m_handler = std::move(handler); }
    // From the edit's focusOutEvent.
    void FocusLost(const QFocusEvent& event);
    // Runs a pending write-back now; false when none was pending.
    bool CommitPending();
    // Runs the write-back now whether or not the focus was lost (the owner is about to
    // show another object while the edit still has the focus); a loss that follows is
    // still a write-back of its own. False while a handler's box is open.
    bool CommitNow();
    bool Pending() const { return m_pending; }

    // Message boxes opened by write-back handlers, now open.
    static int OpenBoxes();
    static void BoxOpened();
    static void BoxClosed();

private:
    QWidget* m_edit;
    std::function<void()> m_handler;
    bool m_pending = false;
};
