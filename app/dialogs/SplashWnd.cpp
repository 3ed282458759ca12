/*
 * Shows a centred picture and closes it on a timer, a left press, a key or, without a timer, the
 * loss of activation. All these ways lead through CloseSplash, which stops the timer, gives up the
 * mouse capture and closes the window, and closing deletes the object. The window must therefore
 * be created with new, and a pointer to it must not be used once it may have closed.
 */
#include "app/dialogs/SplashWnd.h"

#include "platform/widgets/MouseCapture.h"
#include "platform/widgets/PaintNow.h"
#include "platform/widgets/ResourceTables.h"
#include "platform/widgets/WindowTimers.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

int g_bSplashShown = 0;

CSplashWnd::CSplashWnd()
{
    g_bSplashShown = 1;
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::SplashScreen | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
    setCursor(Qt::ArrowCursor);
}

CSplashWnd::~CSplashWnd()
{
    m_timer.reset();
    pf::MouseCapture::ReleaseIfOwner(this);
    g_bSplashShown = 0;
}

void CSplashWnd::Show(QWidget* owner, int countdown, const char* text)
{
    if (text)
        m_text = text;

    // Must come before the picture is loaded, as its path lies in the resources.
    pf::res::EnsureResources();
    const QImage picture(QString::fromLatin1(kPicturePath));
    if (picture.isNull()) {
        // The window is given up for deletion here, so nothing may follow but the return.
        CloseSplash();
        return;
    }
    // On true colour the colour table needs no realising; it is kept for the picture.
    m_hPalette = picture.colorTable();
    m_hBitmap = QPixmap::fromImage(picture);

    if (owner)
        setParent(owner, windowFlags());
    setFixedSize(m_hBitmap.size());
    QRect area;
    // A hidden or minimised owner gives no useful place, so the primary screen is used instead.
    if (owner && owner->isVisible() && !owner->isMinimized()) {
        area = owner->window()->geometry();
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    // A picture 400 wide in an area 1000 wide starts 300 from the area's left edge.
    if (area.isValid())
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);

    // The program's own capture, never a pointer grab: a grab taken at start-up would
    // outlast the modal dialogs that follow.
    m_countdown = countdown;
    pf::MouseCapture::SetCapture(this);
    show();
    raise();
    pf::PaintNow(this);

    if (countdown == -1) {
        activateWindow();  // About: losing the activation closes it
        return;
    }
    m_timer = std::make_unique<pf::WindowTimers>([this](std::uint32_t id) { OnTimer(id); });
    // Without a timer nothing would end the count-down, so the window closes straight away.
    if (!m_timer->Set(kTimerId, kTickMs))
        CloseSplash();
}

void CSplashWnd::OnTimer(std::uint32_t id)
{
    if (id != kTimerId)
        return;
    // A count-down of 8 is used up by eight ticks and the ninth closes the window. Once
    // m_startupDone is set, the next tick closes it whatever is left.
    if (m_startupDone == 0 && m_countdown > 0) {
        --m_countdown;
        return;
    }
    CloseSplash();
}

void CSplashWnd::CloseShown()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* splash = qobject_cast<CSplashWnd*>(window))
            splash->CloseSplash();
}

void CSplashWnd::CloseSplash()
{
    // The timers are stopped but the object is kept, because this may be running inside its own
    // handler, called from OnTimer.
    if (m_timer)
        m_timer->KillAll();
    pf::MouseCapture::ReleaseIfOwner(this);
    close();  // deletes it (WA_DeleteOnClose), also when it never showed
}

void CSplashWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_hBitmap);
    if (m_text.empty())
        return;
    const QString text = QString::fromStdString(m_text);
    const QFontMetrics metrics(font());
    const int x = width() / 2 - metrics.horizontalAdvance(text) / 2;
    const int y = height() / 2 - metrics.height() / 2;
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setPen(QColor(0, 255, 255));
    // drawText takes the baseline, so the ascent is added to the top edge of the centred line.
    painter.drawText(x, y + metrics.ascent(), text);
}

void CSplashWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        CloseSplash();
}

void CSplashWnd::keyPressEvent(QKeyEvent*)
{
    CloseSplash();
}

bool CSplashWnd::event(QEvent* event)
{
    // Closing hides the window, which can itself take the activation away; the visibility test
    // keeps that from closing it a second time.
    if (event->type() == QEvent::WindowDeactivate && m_countdown == -1 && isVisible()) {
        CloseSplash();
        return true;
    }
    return QWidget::event(event);
}
