/*
 * Converts line breaks between the CR LF form used by callers and the bare LF shown in the widget,
 * and keeps Enter and Tab as text input. Losing the focus goes to the shared write-back helper,
 * after the base class has handled the event. The modified flag lives in the QTextDocument, so
 * typing sets it without code here.
 */
#include "sheets/controls/MultiLineEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTextDocument>

CMultiLineEdit::CMultiLineEdit(QWidget* parent) : QPlainTextEdit(parent), m_writeBack(this)
{
    setTabChangesFocus(false);
}

CMultiLineEdit::~CMultiLineEdit() = default;

std::string CMultiLineEdit::Text() const
{
    const std::string shown = toPlainText().toStdString();
    std::string text;
    text.reserve(shown.size() + shown.size() / 16);
    // Works byte by byte on UTF-8, which holds because the bytes of a multi-byte character never
    // equal '\n'.
    for (char c : shown) {
        if (c == '\n')
            text += "\r\n";
        else
            text += c;
    }
    return text;
}

void CMultiLineEdit::SetText(const std::string& text)
{
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A CR becomes one LF and swallows an LF right after it: "a\r\nb\rc" turns into "a\nb\nc".
        if (text[i] == '\r') {
            shown += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            shown += text[i];
        }
    }
    setPlainText(QString::fromStdString(shown));
    SetModified(false);
}

bool CMultiLineEdit::SetTextIfNotFocused(const std::string& text)
{
    if (hasFocus())
        return false;
    SetText(text);
    return true;
}

bool CMultiLineEdit::IsModified() const
{
    return document()->isModified();
}

void CMultiLineEdit::SetModified(bool modified)
{
    document()->setModified(modified);
}

void CMultiLineEdit::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // A plain break whatever the modifiers (Shift+Enter would otherwise insert a line
        // separator that the model's text cannot hold).
        textCursor().insertText(QStringLiteral("\n"));
        ensureCursorVisible();
        e->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void CMultiLineEdit::focusOutEvent(QFocusEvent* e)
{
    QPlainTextEdit::focusOutEvent(e);
    m_writeBack.FocusLost(*e);
}
