/*
 * Shows a small picture of a chart as a framed child window and draws a red rectangle over the
 * part the chart view displays. A picture has to be loaded before Create, which ties the window to
 * its host and fixes the ratios between picture and chart pixels that the other methods scale by.
 * The host drives the rectangle's size and origin. In the other direction, a finished drag or a
 * double-click is turned into a chart pixel, then a position, and handed to the host. The press,
 * drag and move flags decide which mouse path runs and when the host's sync is ignored.
 */
#include "charts/ui/ThumbNailWindow.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QAction>
#include <QColor>
#include <QContextMenuEvent>
#include <QHideEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPointer>

#include "charts/core/ChartBase.h"
#include "charts/ui/QuickViewHost.h"
#include "platform/core/Text.h"
#include "platform/gui/Dc.h"
#include "platform/widgets/ContextMenu.h"
#include "platform/widgets/Cursors.h"
#include "platform/widgets/Menus.h"

namespace {

// Narrows a 64-bit result without wrapping: 3,000,000,000 becomes 2,147,483,647 instead of a
// negative number. Callers do their sums in 64 bits first, so the limit is applied to the true
// value.
std::int32_t Saturate32(std::int64_t v)
{
    return std::int32_t(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}

// Applied last, just before a value goes to Qt or to the drawing calls. It takes 32 bits, so wider
// sums pass through Saturate32 first.
std::int32_t ClampCoord(std::int32_t v) { return std::clamp(v, -pf::kCoordLimit, pf::kCoordLimit); }

pf::COLORREF ColorOf(const QColor& c) { return pf::RGB(std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue())); }

// Pairs an anchor with its menu item so that RunContextMenu can tick the current choice. A value
// that is no corner ticks the "none" item.
std::uint32_t AnchorCommand(std::int32_t anchor)
{
    switch (anchor) {
    case CThumbNailWindow::kAnchorUpperLeft:
        return CThumbNailWindow::kCmdUpperLeft;
    case CThumbNailWindow::kAnchorUpperRight:
        return CThumbNailWindow::kCmdUpperRight;
    case CThumbNailWindow::kAnchorLowerLeft:
        return CThumbNailWindow::kCmdLowerLeft;
    case CThumbNailWindow::kAnchorLowerRight:
        return CThumbNailWindow::kCmdLowerRight;
    default:
        return CThumbNailWindow::kCmdAnchorNone;
    }
}

} // namespace

CThumbNailWindow::CThumbNailWindow()
{
    // The back buffer covers every pixel.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Without tracking, Qt sends moves only while a button is down, and UpdateCursor would not run
    // for a free pointer.
    setMouseTracking(true);
}

CThumbNailWindow::~CThumbNailWindow() = default;

bool CThumbNailWindow::LoadQuickView(const std::string& path, bool report)
{
    return m_thumbNail.LoadQuickView(path, report);
}

// Returns false before the host is stored when there is no host, no picture or no chart size, so
// the methods that test m_host then do nothing. The sizes are checked because the ratios divide by
// the chart's and a later drag divides by the picture's. A picture 200 pixels wide of a chart 4000
// wide gives an m_xRatio of 0.05.
bool CThumbNailWindow::Create(IQuickViewHost* host, QWidget* parent, int id)
{
    if (!host || !m_thumbNail.HasPicture())
        return false;
    const pf::Size chartSize = host->QuickViewChart().GetImageSize();
    if (chartSize.cx <= 0 || chartSize.cy <= 0)
        return false;
    // The window shows the columns the chart rendered, not the file's row padding.
    m_thumbNail.FitToChart(chartSize);
    const pf::Rect& image = m_thumbNail.ImageRect();
    if (image.IsRectEmpty())
        return false;
    m_host = host;
    setParent(parent); // a child is hidden until its view shows it
    setObjectName(QString::number(id));
    setWindowTitle(QStringLiteral("QuickView"));
    setFixedSize(image.Width() + 2 * kBorder, image.Height() + kCaptionHeight + 2 * kBorder);
    move(0, 0);
    // From the picture's size, not the reduction: the rectangle may sit a pixel or two
    // off on a small picture.
    m_xRatio = double(image.Width()) / double(chartSize.cx);
    m_yRatio = double(image.Height()) / double(chartSize.cy);
    // Made once; a second Create on the same window keeps the font it has.
    if (m_captionFont.IsNull()) {
        pf::LogFont lf;
        lf.height = -11;
        lf.weight = pf::LogFont::kBoldWeight;
        lf.faceName = "MS Sans Serif";
        m_captionFont = pf::Font::Create(lf);
    }
    return true;
}

// Keeps the rectangle's top left corner and recomputes the far edges. Zoom counts chart pixels per
// view pixel, so a client 800 wide at zoom 2 covers 1600 chart pixels, which at a ratio of 0.05 is
// 80 picture pixels. Call it again when the zoom or the view's size changes.
void CThumbNailWindow::SetViewRectSize(const pf::Rect& client)
{
    if (!m_host)
        return;
    const double zoom = double(m_host->QuickViewChart().Zoom());
    const pf::Rect old = m_viewRect;
    m_viewRect.right = Saturate32(std::int64_t(m_viewRect.left) + pf::RoundHalfAway(zoom * m_xRatio * double(client.Width())));
    m_viewRect.bottom = Saturate32(std::int64_t(m_viewRect.top) + pf::RoundHalfAway(zoom * m_yRatio * double(client.Height())));
    // The new outline is repainted with the old: a larger rectangle is drawn whole.
    pf::Rect changed;
    changed.UnionRect(old, m_viewRect);
    RepaintPictureRect(changed);
}

// Moves the rectangle to the chart's origin and leaves its size alone: origin x 1000 at a ratio of
// 0.05 puts the left edge at 50. During a drag it does nothing, or a render of the view would pull
// the rectangle away from the pointer.
void CThumbNailWindow::SyncViewRectOrigin()
{
    if (m_pressed || !m_host)
        return;
    const pf::Point origin = m_host->QuickViewChart().OriginPixel();
    const pf::Rect old = m_viewRect;
    const std::int32_t left = pf::RoundHalfAway(double(origin.x) * m_xRatio);
    const std::int32_t top = pf::RoundHalfAway(double(origin.y) * m_yRatio);
    m_viewRect = {left, top, Saturate32(std::int64_t(left) + old.Width()), Saturate32(std::int64_t(top) + old.Height())};
    pf::Rect changed;
    changed.UnionRect(old, m_viewRect);
    RepaintPictureRect(changed);
}

// Places the window in its corner of the view or, without an anchor, shifts it only as far as
// needed to bring it back inside. The host's rectangle and this window's geometry are both in the
// view's coordinates, so they compare directly.
void CThumbNailWindow::ApplyAnchor()
{
    if (!m_host)
        return;
    const pf::Rect v = m_host->QuickViewClientRect();
    pf::Rect q = WindowRect();
    const std::int32_t w = q.Width(), h = q.Height();
    switch (m_anchor) {
    case kAnchorUpperLeft:
        q = {v.left, v.top, v.left + w, v.top + h};
        break;
    case kAnchorUpperRight:
        q = {v.right - w, v.top, v.right, v.top + h};
        break;
    case kAnchorLowerLeft:
        q = {v.left, v.bottom - h, v.left + w, v.bottom};
        break;
    case kAnchorLowerRight:
        q = {v.right - w, v.bottom - h, v.right, v.bottom};
        break;
    default: {
        // Back inside the view by what each edge passes it; a window larger than the view
        // keeps its left and top edges (its caption) in view.
        std::int32_t dx = 0, dy = 0;
        if (q.right > v.right)
            dx = v.right - q.right;
        // Tests the left edge as already shifted, and replaces the shift instead of adding to it.
        // A window from 50 to 650 in a view from 0 to 500 first gets dx = -150, which would put
        // its left edge at -100; dx then becomes -50 and the left edge lands on 0. The right edge
        // must therefore be tested first, and the bottom before the top.
        if (q.left + dx < v.left)
            dx = v.left - q.left;
        if (q.bottom > v.bottom)
            dy = v.bottom - q.bottom;
        if (q.top + dy < v.top)
            dy = v.top - q.top;
        if (dx == 0 && dy == 0)
            return;
        q.OffsetRect(dx, dy);
        break;
    }
    }
    // Only the place changes: a window the user hid stays hidden when its view resizes.
    move(q.left, q.top);
}

void CThumbNailWindow::OnNightColorsChanged()
{
    // Only the value 1 selects the night palette; any other value selects the normal one.
    m_thumbNail.UseNightPalette(g_bNightColors == 1);
    repaint();
}

// Only stores the anchor; the window stays put until ApplyAnchor runs. The range test relies on
// the corner values lying without gaps between kAnchorNone and kAnchorLowerRight.
void CThumbNailWindow::SetAnchor(std::int32_t anchor)
{
    // A value from a damaged state file anchors nowhere.
    m_anchor = anchor >= kAnchorNone && anchor <= kAnchorLowerRight ? anchor : kAnchorNone;
}

// Right and bottom are exclusive: x 10 with width 100 gives right 110, where QRect::right() would
// give 109. Width() and the corner arithmetic in ApplyAnchor depend on this.
pf::Rect CThumbNailWindow::WindowRect() const
{
    const QRect g = geometry();
    return {g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

// Uses only the top left corner; the size was fixed by Create and the rectangle's own is ignored.
void CThumbNailWindow::MoveWindowTo(const pf::Rect& rect)
{
    move(ClampCoord(rect.left), ClampCoord(rect.top));
}

bool CThumbNailWindow::OnCmdMsg(std::uint32_t id, pf::CommandCall& call)
{
    // Static, so one map serves all windows of this class; the target object is passed in at each
    // call. Commands not in the map go on to the base class.
    static const pf::CommandMap<CThumbNailWindow> map{
        pf::Command(kCmdHide, &CThumbNailWindow::OnHide),
        pf::Command(kCmdUpperLeft, &CThumbNailWindow::OnUpperLeft),
        pf::Command(kCmdUpperRight, &CThumbNailWindow::OnUpperRight),
        pf::Command(kCmdLowerLeft, &CThumbNailWindow::OnLowerLeft),
        pf::Command(kCmdLowerRight, &CThumbNailWindow::OnLowerRight),
        pf::Command(kCmdAnchorNone, &CThumbNailWindow::OnAnchorNone),
    };
    return map.Route(*this, id, call) || pf::CommandTarget::OnCmdMsg(id, call);
}

void CThumbNailWindow::OnHide()
{
    // Hiding a visible window runs hideEvent, so a drag or move is already over when the host is
    // told.
    hide();
    if (m_host)
        m_host->QuickViewHidden();
}

void CThumbNailWindow::SetAnchorAndApply(std::int32_t anchor)
{
    SetAnchor(anchor);
    ApplyAnchor();
}

// Converts from widget to picture coordinates. Points on the caption or the border can come out
// negative, so callers test with OnPicture or clamp the result.
pf::Point CThumbNailWindow::ToPicture(QPoint widget)
{
    const QPoint p = widget - ClientOrigin();
    return {p.x(), p.y()};
}

bool CThumbNailWindow::OnPicture(QPoint widget) const
{
    const pf::Rect& image = m_thumbNail.ImageRect();
    return pf::Rect{0, 0, image.Width(), image.Height()}.PtInRect(ToPicture(widget));
}

// Takes a pixel of the full-size chart, expresses it as a view pixel under the current origin and
// zoom, and asks the host to centre on that position. With origin 1000 and zoom 2, image x 3000
// becomes view x 1000; a point left of the origin gives a negative view coordinate. Callers must
// have checked m_host.
void CThumbNailWindow::ReoriginOnImagePixel(pf::Point image)
{
    const CChartBase& chart = m_host->QuickViewChart();
    // At least 1, because the lines below divide by it.
    const std::int64_t zoom = std::max<std::int32_t>(chart.Zoom(), 1);
    const pf::Point origin = chart.OriginPixel();
    const pf::Point view{Saturate32((std::int64_t(image.x) - origin.x) / zoom),
                         Saturate32((std::int64_t(image.y) - origin.y) / zoom)};
    m_host->SetOriginLatLon(chart.PointToLatLon(view));
}

// Repaints a picture-coordinate area at once, widened by a pixel on each side so that the
// outline's edge is included. With a client origin of x = 3, a rectangle from 10 to 50 repaints 12
// to 54. The clamped edges are compared again because an area far outside can collapse to nothing.
void CThumbNailWindow::RepaintPictureRect(const pf::Rect& r)
{
    if (r.IsRectEmpty())
        return;
    const QPoint o = ClientOrigin();
    const std::int32_t left = ClampCoord(Saturate32(std::int64_t(r.left) - 1 + o.x()));
    const std::int32_t top = ClampCoord(Saturate32(std::int64_t(r.top) - 1 + o.y()));
    const std::int32_t right = ClampCoord(Saturate32(std::int64_t(r.right) + 1 + o.x()));
    const std::int32_t bottom = ClampCoord(Saturate32(std::int64_t(r.bottom) + 1 + o.y()));
    if (right > left && bottom > top)
        repaint(QRect(left, top, right - left, bottom - top));
}

// Runs for moves outside a drag. The four-way cursor marks what can be dragged, the frame or the
// red rectangle; elsewhere on the picture the arrow shows.
void CThumbNailWindow::UpdateCursor(QPoint widget)
{
    if (!OnPicture(widget)) {
        // The frame moves the window; right after the menu the arrow shows there once.
        if (m_menuShown) {
            m_menuShown = false;
            setCursor(pf::LoadStandardCursor(pf::StandardCursor::Arrow));
        } else {
            setCursor(pf::LoadStandardCursor(pf::StandardCursor::SizeAll));
        }
        return;
    }
    setCursor(pf::LoadStandardCursor(m_viewRect.PtInRect(ToPicture(widget)) ? pf::StandardCursor::SizeAll
                                                                              : pf::StandardCursor::Arrow));
}

void CThumbNailWindow::DrawFrame(pf::Dc& dc) const
{
    const std::int32_t w = width(), h = height();
    const QPalette& pal = palette();
    // Border: a dark outer line, a light inner one.
    dc.FrameRect({0, 0, w, h}, pf::Brush::Solid(ColorOf(pal.color(QPalette::Shadow))));
    dc.FrameRect({1, 1, w - 1, h - 1}, pf::Brush::Solid(ColorOf(pal.color(QPalette::Light))));
    // Caption strip with the title.
    const pf::Rect caption{kBorder, kBorder, w - kBorder, kBorder + kCaptionHeight};
    dc.FillSolidRect(caption, ColorOf(pal.color(QPalette::Highlight)));
    pf::Dc::SavedState saved(dc);
    // Keeps the title inside the caption strip when the window is narrower than the text.
    dc.SetClipRect(caption);
    dc.Select(m_captionFont);
    dc.SetBkMode(pf::BkMode::Transparent);
    dc.SetTextColor(ColorOf(pal.color(QPalette::HighlightedText)));
    const std::int32_t textHeight = dc.GetTextMetrics().height;
    dc.TextOut(caption.left + 3, caption.top + (kCaptionHeight - textHeight) / 2, "QuickView");
}

// Composes the whole window in the back buffer on each paint, then copies only the exposed part to
// the screen, so a drag does not flicker. The buffer is replaced only when the window's size
// differs.
void CThumbNailWindow::paintEvent(QPaintEvent* event)
{
    if (m_backBuffer.size() != size())
        m_backBuffer = QImage(size(), QImage::Format_RGB32);
    if (m_backBuffer.isNull())
        return;
    {
        // The inner scope ends the device context before QPainter reads the buffer.
        pf::Dc dc(m_backBuffer);
        const pf::Rect& image = m_thumbNail.ImageRect();
        const QPoint o = ClientOrigin();
        const pf::Rect client{o.x(), o.y(), o.x() + image.Width(), o.y() + image.Height()};
        if (m_thumbNail.HasPicture())
            dc.BitBlt(client.left, client.top, image.Width(), image.Height(), m_thumbNail.Bitmap(), 0, 0,
                      pf::Rop::SrcCopy);
        else
            dc.FillSolidRect(client, pf::RGB(0, 0, 0));
        {
            pf::Dc::SavedState saved(dc);
            // The rectangle may reach past the picture's edges, since a drag limits the pointer
            // and not the rectangle; the clip keeps its lines off the frame.
            dc.SetClipRect(client);
            dc.Select(m_redPen);
            dc.Select(m_hollowBrush);
            dc.Rectangle(ClampCoord(Saturate32(std::int64_t(m_viewRect.left) + o.x())),
                         ClampCoord(Saturate32(std::int64_t(m_viewRect.top) + o.y())),
                         ClampCoord(Saturate32(std::int64_t(m_viewRect.right) + o.x())),
                         ClampCoord(Saturate32(std::int64_t(m_viewRect.bottom) + o.y())));
        }
        DrawFrame(dc);
    }
    QPainter painter(this);
    painter.drawImage(event->rect().topLeft(), m_backBuffer, event->rect());
}

// Chooses what the following moves mean: the menu for the right button, a window move on the
// frame, a rectangle drag inside the red rectangle. A left press elsewhere on the picture starts
// nothing.
void CThumbNailWindow::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // Another press ends a drag or move in progress (the menu takes the mouse, and a
    // release it swallowed must not leave the rectangle following a free pointer).
    m_pressed = false;
    m_dragged = false;
    m_moving = false;
    if (event->button() == Qt::RightButton) {
        RunContextMenu(at);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (!OnPicture(at)) {
        // The caption or the border: the window follows the mouse inside its view.
        m_moving = true;
        m_moveGrab = at;
        // The user's own placement replaces the corner; with the anchor kept, the next ApplyAnchor
        // would snap the window back.
        m_anchor = kAnchorNone;
        raise();
        return;
    }
    const pf::Point p = ToPicture(at);
    if (m_viewRect.PtInRect(p)) {
        // Qt's implicit grab sends the moves and the release here until the button is up.
        m_pressed = true;
        m_lastPoint = p;
    }
}

void CThumbNailWindow::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (m_moving) {
        // The button is up although no release arrived, so the move ends here instead of following
        // a free pointer.
        if (!(event->buttons() & Qt::LeftButton)) {
            m_moving = false;
        } else {
            // The point that holds the window stays inside the view, as the pointer does
            // when a child window is moved by its frame: the caption cannot be lost.
            const QPoint global = event->globalPosition().toPoint();
            QPoint inParent = global;
            if (QWidget* view = parentWidget()) {
                inParent = view->mapFromGlobal(global);
                // The inner max keeps the upper bound from falling below 0 in a view of no width,
                // which std::clamp does not allow.
                inParent.setX(std::clamp(inParent.x(), 0, std::max(view->width() - 1, 0)));
                inParent.setY(std::clamp(inParent.y(), 0, std::max(view->height() - 1, 0)));
            }
            // The grab point stays under the pointer: at 300 in the view with a grab offset of 20,
            // the left edge goes to 280.
            move(inParent - m_moveGrab);
        }
        return;
    }
    if (m_pressed) {
        m_dragged = true;
        const pf::Point p = ToPicture(at);
        const pf::Rect& image = m_thumbNail.ImageRect();
        const pf::Point kept{std::clamp(p.x, image.left, image.right), std::clamp(p.y, image.top, image.bottom)};
        // Puts the real pointer back on the picture's edge, so that it does not drift away from
        // the rectangle it holds.
        if (kept != p)
            pf::SetCursorPos(mapToGlobal(QPoint(kept.x, kept.y) + ClientOrigin()));
        const pf::Rect old = m_viewRect;
        // Shifts by the step since the last kept point, not since the press: from 40 to 46 moves
        // the rectangle by 6. m_lastPoint must therefore be updated after each step.
        m_viewRect.OffsetRect(kept.x - m_lastPoint.x, kept.y - m_lastPoint.y);
        m_lastPoint = kept;
        pf::Rect changed;
        changed.UnionRect(old, m_viewRect);
        RepaintPictureRect(changed);
        return;
    }
    UpdateCursor(at);
}

// Ends a window move, or turns a finished drag into a new view centre. A press without movement
// leaves the view as it was.
void CThumbNailWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_moving) {
        m_moving = false;
        return;
    }
    if (!m_pressed)
        return;
    const bool dragged = m_dragged;
    // Cleared before the view moves, so that its sync puts the rectangle where the view
    // really went (a framed chart may stop short of the place it was dropped).
    m_pressed = false;
    m_dragged = false;
    if (!dragged || !m_host)
        return;
    const pf::Rect& image = m_thumbNail.ImageRect();
    const pf::Size chartSize = m_host->QuickViewChart().GetImageSize();
    // The rectangle's centre is scaled up to chart pixels. For a rectangle from 50 to 130 on a
    // picture 200 wide, the centre is 90, the fraction 0.45, and on a chart 4000 wide the target
    // is 1800.
    const double cx = double(m_viewRect.left) + pf::RoundHalfAway(double(m_viewRect.Width()) / 2.0);
    const double cy = double(m_viewRect.top) + pf::RoundHalfAway(double(m_viewRect.Height()) / 2.0);
    const double fx = cx / double(image.Width());
    const double fy = cy / double(image.Height());
    ReoriginOnImagePixel({pf::RoundHalfAway(fx * double(chartSize.cx)), pf::RoundHalfAway(fy * double(chartSize.cy))});
}

// Centres the view on the point clicked: x 150 on a picture 200 wide is pixel 3000 of a chart 4000
// wide. Qt delivers the second press here instead of to mousePressEvent, and the first release has
// cleared m_pressed, so the host's sync can move the rectangle.
void CThumbNailWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() != Qt::LeftButton || !OnPicture(at) || !m_host)
        return;
    const pf::Point p = ToPicture(at);
    const pf::Rect& image = m_thumbNail.ImageRect();
    const pf::Size chartSize = m_host->QuickViewChart().GetImageSize();
    const double fx = double(p.x) / double(image.Width());
    const double fy = double(p.y) / double(image.Height());
    ReoriginOnImagePixel({Saturate32(std::int64_t(fx * double(chartSize.cx))),
                          Saturate32(std::int64_t(fy * double(chartSize.cy)))});
}

void CThumbNailWindow::contextMenuEvent(QContextMenuEvent* event)
{
    // The right press opened the menu already; the view behind must not open its own.
    event->accept();
}

void CThumbNailWindow::hideEvent(QHideEvent* event)
{
    // Hidden, the window gets no release: a drag or a move it had begun ends here, and the
    // view may place the rectangle again.
    m_pressed = false;
    m_dragged = false;
    m_moving = false;
    QWidget::hideEvent(event);
}

void CThumbNailWindow::RunContextMenu(QPoint local)
{
    m_menuShown = true;
    pf::ContextMenu menu(kMenuId, 0);
    if (!menu.IsValid())
        return;
    menu.CheckItem(AnchorCommand(m_anchor), true);
    // exec runs its own event loop, in which this window can be destroyed. The pointer is tested
    // before any member is used again, and mousePressEvent returns straight after this call for
    // the same reason.
    QPointer<CThumbNailWindow> alive(this);
    QAction* chosen = menu.Menu()->exec(mapToGlobal(local));
    if (!alive || !chosen || !chosen->isEnabled())
        return;
    const std::uint32_t id = pf::MenuCommandId(chosen);
    pf::CommandCall call = pf::CommandCall::Run();
    // Takes the same route as any other command, so the handlers in OnCmdMsg's map do the work. An
    // id of 0 is not sent.
    if (id != 0)
        OnCmdMsg(id, call);
}
