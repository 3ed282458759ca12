#include "sheets/controls/EditWriteBack.h"

#include <QFocusEvent>
#include <QTimer>
#include <QWidget>

namespace {

int g_openBoxes = 0;  // GUI thread only

} // namespace

void EditWriteBack::FocusLost(const QFocusEvent& event)
{
    if (event.reason() == Qt::PopupFocusReason || g_openBoxes > 0)
        return;
    if (m_pending)
        return;  // one write-back per loss: the queued one still comes
    m_pending = true;
    QTimer::singleShot(0, m_edit, [this] { CommitPending(); });
}

bool EditWriteBack::CommitPending()
{
    if (!m_pending)
        return false;
    m_pending = false;
    // A box opened by another field's handler is on screen: this loss is not a commit,
    // the field keeps its text and modified flag until it next loses the focus.
    if (g_openBoxes > 0)
        return false;
    if (m_handler)
        m_handler();
    return true;
}

bool EditWriteBack::CommitNow()
{
    m_pending = false;
    if (g_openBoxes > 0)
        return false;
    if (m_handler)
        m_handler();
    return true;
}

int EditWriteBack::OpenBoxes()
{
    return g_openBoxes;
}

void EditWriteBack::BoxOpened()
{
    ++g_openBoxes;
}

void EditWriteBack::BoxClosed()
{
    --g_openBoxes;
}
