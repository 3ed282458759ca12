#include "platform/widgets/MouseCapture.h"

#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace pf {

namespace {

bool IsMouseEvent(QEvent::Type type)
{
    return type == QEvent::MouseMove || type == QEvent::MouseButtonPress ||
           type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick;
}

// A window whose showing takes the mouse away: modal dialogs and boxes, popup menus.
bool TakesTheMouse(const QWidget* w)
{
    if (!w->isWindow())
        return false;
    return w->isModal() || w->windowType() == Qt::Popup;
}

class CaptureFilter : public QObject {
public:
    CaptureFilter()
    {
        m_poll.setInterval(MouseCapture::kPollMs);
        m_poll.setTimerType(Qt::PreciseTimer);
        connect(&m_poll, &QTimer::timeout, this, [this] { Poll(); });
    }

    QWidget* Owner() const { return m_owner.data(); }

    void Set(QWidget* owner, std::function<void()> onLost)
    {
        if (owner == m_owner.data()) {
            m_onLost = std::move(onLost);
            return;
        }
        End(true);
        if (!owner)
            return;
        m_owner = owner;
        m_onLost = std::move(onLost);
        m_restoreTracking = !owner->hasMouseTracking();
        owner->setMouseTracking(true);  // moves over the owner itself, button up
        m_destroyed = connect(owner, &QObject::destroyed, this, [this] { End(false); });
        m_lastGlobal = QCursor::pos();
        m_last = {};
        qApp->installEventFilter(this);
        m_poll.start();
    }

    // Ends the capture; `notify` runs the owner's lost-capture callback.
    void End(bool notify)
    {
        if (!m_owner && !m_poll.isActive())
            return;
        qApp->removeEventFilter(this);
        m_poll.stop();
        disconnect(m_destroyed);
        QWidget* owner = m_owner.data();
        if (owner && m_restoreTracking)
            owner->setMouseTracking(false);
        m_owner = nullptr;
        std::function<void()> lost = std::move(m_onLost);
        m_onLost = nullptr;
        if (notify && owner && lost)
            lost();
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        QWidget* owner = m_owner.data();
        if (!owner) {
            End(false);
            return false;
        }
        const QEvent::Type type = event->type();
        // The focus leaving the owner ends the capture, except when a press moves it: Qt
        // moves the focus before it delivers the press, and that press is handed to the
        // owner below (which ends the capture itself if it wants to).
        // It is looked at once this event is over: a widget being destroyed loses its focus
        // first, and then it must not hear of a lost capture.
        if (type == QEvent::FocusOut && object == owner &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason) {
            QTimer::singleShot(0, this, [this, lostFocus = QPointer<QWidget>(owner)] {
                if (lostFocus && m_owner.data() == lostFocus.data() && !lostFocus->hasFocus())
                    End(true);
            });
            return false;
        }
        if (type == QEvent::ApplicationStateChange && object == qApp &&
            QGuiApplication::applicationState() != Qt::ApplicationActive) {
            End(true);
            return false;
        }
        if (type == QEvent::Show && object->isWidgetType() && TakesTheMouse(static_cast<QWidget*>(object))) {
            End(true);
            return false;
        }
        if (!IsMouseEvent(type) || !object->isWidgetType() || !event->spontaneous())
            return false;

        auto* mouse = static_cast<QMouseEvent*>(event);
        const Key key{type, mouse->timestamp(), mouse->globalPosition(), mouse->buttons()};
        if (key == m_last)
            return m_lastConsumed;  // the same event on its way up to a parent widget
        m_last = key;
        m_lastGlobal = mouse->globalPosition().toPoint();

        auto* receiver = static_cast<QWidget*>(object);
        if (receiver == owner) {
            m_lastConsumed = false;
            return false;
        }
        const bool inside = owner->isAncestorOf(receiver);
        const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
        m_lastConsumed = !(press && !inside);
        Deliver(owner, type, mouse->globalPosition(), mouse->button(), mouse->buttons(), mouse->modifiers());
        return m_lastConsumed;
    }

private:
    struct Key {
        QEvent::Type type = QEvent::None;
        quint64 timestamp = 0;
        QPointF global;
        Qt::MouseButtons buttons;
        bool operator==(const Key& o) const
        {
            return type == o.type && timestamp == o.timestamp && global == o.global && buttons == o.buttons;
        }
    };

    static void Deliver(QWidget* owner, QEvent::Type type, QPointF global, Qt::MouseButton button,
                        Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
    {
        const QPointF local = owner->mapFromGlobal(global);
        const QPointF scene = owner->window()->mapFromGlobal(global);
        QMouseEvent copy(type, local, scene, global, button, buttons, modifiers);
        QCoreApplication::sendEvent(owner, &copy);
    }

    void Poll()
    {
        QWidget* owner = m_owner.data();
        if (!owner) {
            End(false);
            return;
        }
        const QPoint global = QCursor::pos();
        if (global == m_lastGlobal)
            return;
        if (QApplication::widgetAt(global))
            return;  // over a window of the program: its events come by themselves
        m_lastGlobal = global;
        Deliver(owner, QEvent::MouseMove, QPointF(global), Qt::NoButton, QGuiApplication::mouseButtons(),
                QGuiApplication::keyboardModifiers());
    }

    QPointer<QWidget> m_owner;
    std::function<void()> m_onLost;
    QMetaObject::Connection m_destroyed;
    QTimer m_poll;
    QPoint m_lastGlobal;
    Key m_last;
    bool m_lastConsumed = false;
    bool m_restoreTracking = false;
};

CaptureFilter& Filter()
{
    static auto* filter = new CaptureFilter;  // reachable for the whole run
    return *filter;
}

} // namespace

void MouseCapture::SetCapture(QWidget* owner, std::function<void()> onLost)
{
    Filter().Set(owner, std::move(onLost));
}

void MouseCapture::ReleaseCapture()
{
    Filter().End(false);
}

void MouseCapture::ReleaseIfOwner(const QWidget* widget)
{
    if (widget && Filter().Owner() == widget)
        Filter().End(false);
}

QWidget* MouseCapture::GetCapture()
{
    return Filter().Owner();
}

} // namespace pf
