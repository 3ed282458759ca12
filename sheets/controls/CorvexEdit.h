#pragma once
// The single-line edit of the property pages and PlanBook pages.
//
// - Taking the focus selects the whole text (after the focus change, so that the mouse
//   press that gave the focus does not undo the selection).
// - Enter, Tab and Shift+Tab move the focus to the next (previous) tab stop of the page or
//   dialog it is on, wrapping; when that is the edit itself, to the sheet that holds the
//   page. Enter never reaches a dialog's default button.
// - SetTextIfNotFocused leaves a field the user is typing in alone.
// - The focus-lost handler is the write-back: once per loss of the focus, queued until the
//   focus change settled, not for a popup, not while a handler's box is open (BoxGuard).
// - EditedObject is the object the page showed when the edit took the focus, so that a
//   write-back reaches the object its text was typed for.
// The modified flag is QLineEdit::isModified. GUI thread.
#include "model/objects/NavObjRef.h"
#include "sheets/controls/EditWriteBack.h"

#include <functional>
#include <string>

#include <QLineEdit>

class CCorvexEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CCorvexEdit(QWidget* parent = nullptr);
    ~CCorvexEdit() override;

    // Sets the text (and clears the modified flag) unless the edit has the focus; returns
    // whether it replaced the text.
    bool SetTextIfNotFocused(const std::string& text);

    void SetFocusLostHandler(std::function<void()> handler) { m_writeBack.SetHandler(std::move(handler)); }
    // Runs a pending write-back at once (before the page changes objects); false when
    // none was pending.
    bool CommitPending() { return m_writeBack.CommitPending(); }
    // Runs the write-back at once while the edit still has the focus (the sheet shows
    // another object before the focus change reaches the edit).
    bool CommitNow() { return m_writeBack.CommitNow(); }
    bool WriteBackPending() const { return m_writeBack.Pending(); }

    void SetEditedObjectSource(std::function<CNavObjRef()> source) { m_objectSource = std::move(source); }
    const CNavObjRef& EditedObject() const { return m_editedObject; }

    // Held by a write-back handler while it shows a message box: focus losses in the
    // meantime are not write-backs, so two bad fields never answer each other's boxes.
    class BoxGuard {
    public:
        BoxGuard() { EditWriteBack::BoxOpened(); }
        ~BoxGuard() { EditWriteBack::BoxClosed(); }
        BoxGuard(const BoxGuard&) = delete;
        BoxGuard& operator=(const BoxGuard&) = delete;
        static bool Held() { return EditWriteBack::OpenBoxes() > 0; }
    };

    // Moves the focus from `from` to the next (previous) tab stop of its page or dialog,
    // or to the sheet when `from` is the only one.
    static void MoveFocusOn(QWidget* from, bool forward);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    EditWriteBack m_writeBack;
    std::function<CNavObjRef()> m_objectSource;
    CNavObjRef m_editedObject;
};
