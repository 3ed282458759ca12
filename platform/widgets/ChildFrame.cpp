#include "platform/widgets/ChildFrame.h"

#include "platform/widgets/Document.h"
#include "platform/widgets/View.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMenu>
#include <QTimer>
#include <QWindowStateChangeEvent>

namespace pf {

namespace {

Rect ToRect(const QRect& r)
{
    return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

QString WithoutMnemonic(QString text)
{
    return text.remove(QLatin1Char('&'));
}

} // namespace

ChildFrame::ChildFrame(Sizing sizing) : m_sizing(sizing)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (m_sizing == Sizing::Fixed) {
        setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
        TrimSystemMenu();
    }
}

ChildFrame::~ChildFrame()
{
    if (m_view)
        m_view->m_frame = nullptr;
    if (Document* d = m_document) {
        m_document = nullptr;
        d->FrameGone(this);
    }
}

bool ChildFrame::IsAlive() const
{
    return m_document && !m_document->IsClosing();
}

void ChildFrame::TrimSystemMenu()
{
    QMenu* menu = systemMenu();
    if (!menu)
        return;
    for (QAction* action : menu->actions()) {
        const QString text = WithoutMnemonic(action->text());
        if (text == QLatin1String("Size") || text == QLatin1String("Maximize"))
            menu->removeAction(action);
    }
}

void ChildFrame::FitToClientSize(QSize client)
{
    // The frame's margins (border and title bar) are known once it is in an MDI area; a
    // frame fitted before that fits itself again when it gets there.
    m_client = client;
    const QMargins m = contentsMargins();
    const QSize outer(client.width() + m.left() + m.right(), client.height() + m.top() + m.bottom());
    if (m_sizing == Sizing::Fixed)
        setFixedSize(outer);
    else
        resize(outer);
}

void ChildFrame::RecordNormal()
{
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
        m_normal = ToRect(geometry());
}

WindowPlacement ChildFrame::GetPlacement() const
{
    WindowPlacement p;
    const bool minimized = windowState() & Qt::WindowMinimized;
    const bool maximized = windowState() & Qt::WindowMaximized;
    p.showCmd = minimized ? kShowMinimized : maximized ? kShowMaximized : kShowNormal;
    p.flags = minimized && m_restoreToMaximized ? kPlacementRestoreToMaximized : 0;
    if (minimized)
        p.minPosition = {geometry().x(), geometry().y()};
    else
        p.minPosition = m_minPosition;
    p.maxPosition = {-1, -1};
    p.normal = m_normal;
    return p;
}

bool ChildFrame::SetPlacement(const WindowPlacement& placement)
{
    if (placement.length != WindowPlacement::kLength)
        return false;
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
        setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    const Rect& r = placement.normal;
    setGeometry(r.left, r.top, std::max(r.Width(), 0), std::max(r.Height(), 0));
    m_normal = ToRect(geometry());
    switch (ShowStateOf(placement.showCmd)) {
    case ShowState::Maximized:
        showMaximized();
        break;
    case ShowState::Minimized:
        showMinimized();
        m_restoreToMaximized = placement.flags & kPlacementRestoreToMaximized;
        if (placement.flags & kPlacementSetMinPosition)
            move(placement.minPosition.x, placement.minPosition.y);
        break;
    case ShowState::Normal:
        showNormal();
        break;
    }
    return true;
}

void ChildFrame::ActivateFrame()
{
    if (isMinimized()) {
        if (m_restoreToMaximized)
            showMaximized();
        else
            showNormal();
    } else if (!isVisible()) {
        show();
    }
    raise();
    if (QMdiArea* area = mdiArea())
        area->setActiveSubWindow(this);
}

bool ChildFrame::event(QEvent* event)
{
    if (event->type() == QEvent::DeferredDelete)
        return QMdiSubWindow::event(event);  // deletes this: nothing may follow
    ++m_eventDepth;
    const bool result = QMdiSubWindow::event(event);
    --m_eventDepth;
    return result;
}

void ChildFrame::closeEvent(QCloseEvent* event)
{
    // The frame goes with its document: the document closes and destroys it once this
    // event has returned.
    event->ignore();
    if (m_document)
        m_document->OnCloseDocument();
}

void ChildFrame::moveEvent(QMoveEvent* event)
{
    QMdiSubWindow::moveEvent(event);
    RecordNormal();
}

void ChildFrame::resizeEvent(QResizeEvent* event)
{
    QMdiSubWindow::resizeEvent(event);
    RecordNormal();
}

void ChildFrame::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        const Qt::WindowStates now = windowState();
        const Qt::WindowStates old = change->oldState();
        if (!(now & Qt::WindowMinimized))
            m_restoreToMaximized = false;
        else if (!(old & Qt::WindowMinimized))
            m_restoreToMaximized = old & Qt::WindowMaximized;
        if (m_sizing == Sizing::Fixed && (now & Qt::WindowMaximized)) {
            // A fixed frame is never maximised (the MDI area maximises a newly activated
            // child when the previous one was): go back to normal once this change is done.
            QTimer::singleShot(0, this, [this] {
                if (windowState() & Qt::WindowMaximized)
                    showNormal();
            });
        }
    }
    QMdiSubWindow::changeEvent(event);
    if ((event->type() == QEvent::ParentChange || event->type() == QEvent::StyleChange) && m_client.isValid())
        FitToClientSize(m_client);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        m_minPosition = {geometry().x(), geometry().y()};
}

} // namespace pf
