/*
 * Supplies the key and focus behaviour of a single-line edit on top of QLineEdit. Tab and Backtab
 * are caught in event(), Enter in keyPressEvent(), and both end in the same walk along Qt's focus
 * chain. Gaining the focus records which object is being edited, and losing it hands the event to
 * the write-back helper, which decides whether and when the owner's handler runs.
 */
#include "sheets/controls/CorvexEdit.h"

#include "platform/widgets/DialogBuilder.h"
#include "platform/widgets/PropertySheet.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>

namespace {

// A widget with a focus proxy is skipped because setFocus on it would land on the proxy instead.
// isVisibleTo(host) asks about visibility inside the host, so it can hold even while the host
// itself is hidden.
bool IsTabStop(const QWidget* w, const QWidget* host)
{
    return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(host) &&
           host->isAncestorOf(w) && !w->focusProxy();
}

} // namespace

CCorvexEdit::CCorvexEdit(QWidget* parent) : QLineEdit(parent), m_writeBack(this) {}

CCorvexEdit::~CCorvexEdit() = default;

bool CCorvexEdit::SetTextIfNotFocused(const std::string& text)
{
    if (hasFocus())
        return false;
    setText(QString::fromStdString(text));
    return true;
}

void CCorvexEdit::MoveFocusOn(QWidget* from, bool forward)
{
    QWidget* host = pf::DialogHostOf(from->parentWidget());
    if (!host)
        host = from->window();
    QWidget* target = nullptr;
    QWidget* w = from;
    // The focus chain is circular: one round visits every widget of the window once.
    for (int guard = 0; guard < 100000; ++guard) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == from)
            break;
        if (IsTabStop(w, host)) {
            target = w;
            break;
        }
    }
    if (!target) {
        // The only tab stop: the sheet that holds the page takes the focus.
        QWidget* sheet = nullptr;
        // The search starts above the host. Without a PropertySheet among the ancestors the host's
        // parent gets the focus; a host with no parent leaves the target null and the focus stays
        // put.
        for (QWidget* p = host->parentWidget(); p; p = p->parentWidget()) {
            if (qobject_cast<pf::PropertySheet*>(p)) {
                sheet = p;
                break;
            }
        }
        target = sheet ? sheet : host->parentWidget();
    }
    if (target)
        target->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

bool CCorvexEdit::event(QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        // Taken here because QWidget::event would use Tab for its own focus change before
        // keyPressEvent saw it. Ctrl, Alt and Meta combinations pass through.
        if (plain && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
            MoveFocusOn(this, !back);
            return true;
        }
    } else if (e->type() == QEvent::ShortcutOverride) {
        // Enter belongs to the edit, not to a shortcut or a default button.
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Accepting the override makes Qt deliver the key as an ordinary press, which then
            // reaches keyPressEvent.
            e->accept();
            return true;
        }
    }
    return QLineEdit::event(e);
}

void CCorvexEdit::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        MoveFocusOn(this, !(e->modifiers() & Qt::ShiftModifier));
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void CCorvexEdit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    m_editedObject = m_objectSource ? m_objectSource() : CNavObjRef();
    // After the press that gave the focus has placed the caret.
    QTimer::singleShot(0, this, [this] {
        if (hasFocus()) {
            selectAll();
            update();
        }
    });
}

void CCorvexEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    m_writeBack.FocusLost(*e);
}
