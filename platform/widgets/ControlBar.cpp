#include "platform/widgets/ControlBar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QTimer>
#include <QWindow>

namespace pf {

namespace {

// Resizes the window system reports this soon after one of the program's own are its
// echoes (a frame made again reports a few sizes on its way), not the user's.
constexpr qint64 kEchoMs = 400;

// A floating bar's window: a tool window in a frame of the window manager's with a caption
// and a close box.
constexpr Qt::WindowFlags kFloatingFlags =
    Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint;

// How soon after a floating frame is made again it is checked for being on the screen, and
// how often it is shown again when it is not.
constexpr int kMapCheckMs = 300;
constexpr int kMapAttempts = 5;

} // namespace

class ControlBar::Content : public QWidget {
public:
    explicit Content(ControlBar* bar) : QWidget(bar), m_bar(bar)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMouseTracking(false);
        m_sinceOwn.start();
    }

    QSize sizeHint() const override { return m_bar->m_size; }
    QSize minimumSizeHint() const override
    {
        return m_bar->m_floatingLook ? m_bar->MinimumFloatingSize().expandedTo(QSize(1, 1)) : m_bar->m_size;
    }

    QElapsedTimer m_sinceOwn;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        m_bar->PaintBar(p, e->rect());
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton) {
            // Docked, the dock takes it and drags the bar.
            e->ignore();
            return;
        }
        m_bar->BarMousePress(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton) {
            e->ignore();
            return;
        }
        if (m_bar->isFloating())
            m_bar->DockBack();
        else
            m_bar->FloatAt(mapToGlobal(QPoint(0, 0)));
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        m_bar->SurfaceResized(e->size(), e->spontaneous());
    }

private:
    ControlBar* m_bar;
};

ControlBar::ControlBar(QWidget* parent) : QDockWidget(parent)
{
    setAllowedAreas(Qt::AllDockWidgetAreas);
    setFeatures(DockWidgetMovable | DockWidgetFloatable | DockWidgetClosable);
    m_surface = new Content(this);
    m_placeholder = new QWidget(this);
    m_placeholder->setFixedHeight(0);
    m_emptyTitle = new QWidget(this);
    m_emptyTitle->setFixedSize(0, 0);
    setWidget(m_placeholder);
    setTitleBarWidget(m_surface);
    connect(this, &QDockWidget::topLevelChanged, this, [this](bool) { ScheduleLook(); });
    connect(this, &QDockWidget::dockLocationChanged, this, [this](Qt::DockWidgetArea area) {
        if (area != Qt::NoDockWidgetArea)
            m_lastArea = area;
    });
}

ControlBar::~ControlBar() = default;

std::uint32_t ControlBar::BarId() const
{
    bool ok = false;
    const std::uint32_t id = objectName().toUInt(&ok);
    return ok ? id : 0;
}

void ControlBar::SetBarId(std::uint32_t id)
{
    setObjectName(QString::number(id));
}

QWidget* ControlBar::Surface() const
{
    return m_surface;
}

QMainWindow* ControlBar::Frame() const
{
    return qobject_cast<QMainWindow*>(parentWidget());
}

void ControlBar::ShowNow(bool show)
{
    m_remapping = false;
    setVisible(show);
    if (show && isFloating())
        raise();
}

QSize ControlBar::FrameMargins() const
{
    if (!m_floatingLook)
        return {0, 0};
    if (m_margins.isValid())
        return m_margins;
    const int fw = style()->pixelMetric(QStyle::PM_DockWidgetFrameWidth, nullptr, this);
    return {2 * fw, 2 * fw};
}

void ControlBar::FloatAt(QPoint screen)
{
    ++m_ownResize;
    if (!isFloating())
        setFloating(true);
    ApplyFloatingLook();
    m_floatAt.reset();  // placed by its frame's corner, not where a drag left it
    move(screen);
    m_requested = m_size + FrameMargins();
    resize(m_requested);
    m_surface->m_sinceOwn.restart();
    --m_ownResize;
}

void ControlBar::DockAt(Qt::DockWidgetArea area, const ControlBar* below)
{
    QMainWindow* frame = Frame();
    if (!frame)
        return;
    ++m_ownResize;
    const bool split = below && below != this && !below->isFloating() && frame->dockWidgetArea(const_cast<ControlBar*>(below)) == area;
    if (split) {
        const Qt::Orientation o =
            area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea ? Qt::Vertical : Qt::Horizontal;
        if (isFloating() || frame->dockWidgetArea(this) != Qt::NoDockWidgetArea)
            frame->removeDockWidget(this);
        frame->splitDockWidget(const_cast<ControlBar*>(below), this, o);
    } else {
        frame->addDockWidget(area, this,
                             area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea ? Qt::Vertical
                                                                                                : Qt::Horizontal);
    }
    if (isFloating())
        setFloating(false);
    m_lastArea = area;
    ApplyLook();
    show();
    --m_ownResize;
}

void ControlBar::DockBack()
{
    QMainWindow* frame = Frame();
    if (!frame || !isFloating())
        return;
    // The frame's layout keeps the place a floating bar left (between the bars it stood
    // among); a bar that never stood in it, or whose place the layout gave up (a layout
    // restored meanwhile), docks at the end of the side it left.
    if (frame->dockWidgetArea(this) == Qt::NoDockWidgetArea) {
        DockAt(m_lastArea);
        return;
    }
    ++m_ownResize;
    // Its docked height before it is laid out again, or the layout gives it the whole side.
    setMaximumHeight(m_size.height());
    setFloating(false);
    ApplyLook();
    show();
    --m_ownResize;
}

void ControlBar::SetBarSize(QSize size)
{
    size = size.expandedTo(QSize(1, 1));
    ++m_ownResize;
    m_size = size;
    m_surface->updateGeometry();
    if (m_floatingLook) {
        // The floating frame takes the new size where it stands.
        UpdateFloatingMinimum();
        m_requested = m_size + FrameMargins();
        resize(m_requested);
        m_surface->m_sinceOwn.restart();
    } else {
        m_surface->setMinimumSize(m_size);
        m_placeholder->setMinimumWidth(m_size.width());
        setMaximumHeight(m_size.height());
        m_surface->updateGeometry();
        updateGeometry();
    }
    --m_ownResize;
}

QSize ControlBar::ShownSize() const
{
    return m_surface->size();
}

QSize ControlBar::MinimumFloatingSize() const
{
    return {1, 1};
}

void ControlBar::UpdateFloatingMinimum()
{
    if (!m_floatingLook)
        return;
    // The frame's own minimum is what the window manager is told: the content's plus the
    // frame around it, as the frame's layout has it.
    const QSize least = MinimumFloatingSize().expandedTo(QSize(1, 1));
    m_surface->setMinimumSize(least);
    m_surface->updateGeometry();
    if (QLayout* l = layout()) {
        l->invalidate();
        setMinimumSize(l->minimumSize());
    }
}

void ControlBar::UpdateContent()
{
    m_surface->update();
}

void ControlBar::UpdateContent(const QRect& r)
{
    m_surface->update(r);
}

void ControlBar::RepaintContent()
{
    m_surface->repaint();
}

void ControlBar::PaintBar(QPainter& painter, const QRect& updateRect)
{
    painter.fillRect(updateRect, palette().color(QPalette::Button));
}

void ControlBar::BarMousePress(QMouseEvent* event)
{
    event->ignore();
}

void ControlBar::OnUserResize(QSize) {}

void ControlBar::OnFloatingChanged(bool) {}

void ControlBar::setVisible(bool visible)
{
    // A hidden floating frame takes the sizes it was given as it is shown, and the window
    // manager gives it one as it maps it: echoes, never the user's resize.
    if (visible && m_floatingLook)
        m_surface->m_sinceOwn.restart();
    QDockWidget::setVisible(visible);
}

bool ControlBar::event(QEvent* e)
{
    const bool handled = QDockWidget::event(e);
    // A drag has ended: the bar may have floated or docked on the way.
    if (e->type() == QEvent::MouseButtonRelease)
        ScheduleLook();
    return handled;
}

void ControlBar::ScheduleLook()
{
    if (m_lookPending)
        return;
    m_lookPending = true;
    QTimer::singleShot(0, this, [this] {
        m_lookPending = false;
        // Not while the button that drags the bar is down: the frame is changed once the
        // drag has ended.
        if (QGuiApplication::mouseButtons() & Qt::LeftButton) {
            QTimer::singleShot(50, this, [this] { ScheduleLook(); });
            return;
        }
        ApplyLook();
    });
}

void ControlBar::ApplyLook()
{
    if (isFloating() != m_floatingLook) {
        if (isFloating())
            ApplyFloatingLook();
        else
            ApplyDockedLook();
    }
}

void ControlBar::RestoreLook()
{
    // Qt gives a floating dock with a title-bar widget of its own a frameless window when it
    // makes the window again (restoring a layout does); the window manager's frame is ours.
    const Qt::WindowFlags flags = windowFlags();
    if (m_floatingLook && isFloating() &&
        (flags.testFlag(Qt::FramelessWindowHint) || !flags.testFlag(Qt::WindowTitleHint)))
        m_floatingLook = false;
    ApplyLook();
}

void ControlBar::ApplyFloatingLook()
{
    if (m_floatingLook)
        return;
    ++m_ownResize;
    const QPoint at = pos();
    const bool wasVisible = isVisible();
    m_floatingLook = true;
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setTitleBarWidget(m_emptyTitle);
    setWidget(m_surface);
    m_surface->show();
    setWindowFlags(kFloatingFlags);
    UpdateFloatingMinimum();
    move(at);
    m_requested = m_size + FrameMargins();
    resize(m_requested);
    m_surface->m_sinceOwn.restart();
    m_floatAt = at;
    if (wasVisible) {
        show();
        QTimer::singleShot(kMapCheckMs, this, [this] { CheckMapped(1); });
    }
    --m_ownResize;
    // The frame made again settles at its least size once mapped: give it the bar's size
    // when the window system has taken it.
    QTimer::singleShot(0, this, [this] { ReassertFloatingSize(); });
    OnFloatingChanged(true);
    emit floatingLookChanged(true);
}

void ControlBar::CheckMapped(int attempt)
{
    // Made again while shown, the frame is unmapped and mapped at once. A window manager
    // that takes the map before the unmap either leaves it withdrawn, though the bar
    // counts as shown, or places it anew in the screen's corner. A frame on the screen is
    // put back where the drag left it; one that is not is shown again, after a pause that
    // gives the window manager time.
    if (!m_floatingLook || !isVisible() || attempt > kMapAttempts)
        return;
    QWindow* window = windowHandle();
    if (!window)
        return;
    if (window->isExposed()) {
        if (m_floatAt && geometry().topLeft() != *m_floatAt)
            setGeometry(QRect(*m_floatAt, geometry().size()));
        return;
    }
    m_remapping = true;
    hide();
    QTimer::singleShot(kMapCheckMs * attempt, this, [this, attempt] {
        // Not when the bar was docked, shown or hidden meanwhile.
        if (!m_remapping || !m_floatingLook || isVisible())
            return;
        m_remapping = false;
        show();
        raise();
        QTimer::singleShot(kMapCheckMs, this, [this, attempt] { CheckMapped(attempt + 1); });
    });
}

void ControlBar::ReassertFloatingSize()
{
    if (!m_floatingLook)
        return;
    ++m_ownResize;
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (layout())
        layout()->activate();
    if (m_surface->isVisible() && m_surface->width() > 0)
        m_margins = size() - m_surface->size();
    UpdateFloatingMinimum();
    m_requested = m_size + FrameMargins();
    resize(m_requested);
    m_surface->m_sinceOwn.restart();
    --m_ownResize;
}

void ControlBar::ApplyDockedLook()
{
    if (!m_floatingLook)
        return;
    ++m_ownResize;
    m_floatingLook = false;
    m_remapping = false;
    setWidget(m_placeholder);
    setTitleBarWidget(m_surface);
    m_surface->show();
    setMinimumSize(0, 0);  // the floating frame's minimum goes: the dock layout gives one
    m_surface->setMinimumSize(m_size);
    m_placeholder->setMinimumWidth(m_size.width());
    setMaximumHeight(m_size.height());
    m_surface->updateGeometry();
    --m_ownResize;
    OnFloatingChanged(false);
    emit floatingLookChanged(false);
}

void ControlBar::SurfaceResized(QSize size, bool spontaneous)
{
    (void)spontaneous;
    if (!m_floatingLook || m_ownResize > 0 || !isVisible() || size == m_size)
        return;
    if (m_surface->m_sinceOwn.elapsed() < kEchoMs)
        return;
    m_size = size;
    m_userResized = true;
    OnUserResize(size);
}

} // namespace pf
