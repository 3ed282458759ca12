#pragma once
// The edit of the Description page: several lines, Enter starts a new line and Tab
// inserts a tab (neither moves the focus). Texts are in the model's form, lines ended by
// "\r\n"; the write-back is CCorvexEdit's (focus-lost handler). GUI thread.
#include "sheets/controls/EditWriteBack.h"

#include <functional>
#include <string>

#include <QPlainTextEdit>

class CMultiLineEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CMultiLineEdit(QWidget* parent = nullptr);
    ~CMultiLineEdit() override;

    // The text with "\r\n" line breaks.
    std::string Text() const;
    // Takes "\r\n", a lone "\n" or a lone "\r" as a line break.
    void SetText(const std::string& text);
    // Sets the text unless the edit has the focus; returns whether it did.
    bool SetTextIfNotFocused(const std::string& text);

    // The modified flag (the document's), cleared by SetText.
    bool IsModified() const;
    void SetModified(bool modified);

    void SetFocusLostHandler(std::function<void()> handler) { m_writeBack.SetHandler(std::move(handler)); }
    bool CommitPending() { return m_writeBack.CommitPending(); }
    // The write-back now, while the edit still has the focus (see EditWriteBack::CommitNow).
    bool CommitNow() { return m_writeBack.CommitNow(); }
    bool WriteBackPending() const { return m_writeBack.Pending(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    EditWriteBack m_writeBack;
};
