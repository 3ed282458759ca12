#pragma once
// A control bar of the main window: a small pane that the user docks on any side of the
// frame, floats, resizes and docks again, on a QDockWidget.
//
// Docked, the bar has no title bar: its content is the dock's title-bar widget, so a press
// anywhere on it starts Qt's drag (off the area it floats, over a dock area it docks
// there). Floating, the content becomes the dock's widget and the window gets the window
// manager's frame: the window text as caption, resize borders and a close box that hides
// the bar. (A custom title bar makes Qt drop the frame, so the two are swapped whenever the
// bar floats or docks; Qt under X11 never gives a floating dock the window manager's
// frame of its own.) Every bar floats in a frame of its own: Qt has no frame shared by
// several floating bars. A double click on a floating bar docks it again where it was
// last docked, between the bars it stood among.
//
// Docked bars keep their own heights, stacked from the top of their area (the area does
// not stretch them); a bar narrower than its column gets the column's width and paints
// what lies past its own width itself (PaintBar is given the whole content).
//
// The frame should have the dock options AnimatedDocks | AllowNestedDocks without
// AllowTabbedDocks, so that bars nest and never form tabs.
#include <cstdint>
#include <optional>

#include <QDockWidget>
#include <QPoint>
#include <QSize>

class QMainWindow;
class QMouseEvent;
class QPainter;

namespace pf {

class ControlBar : public QDockWidget {
    Q_OBJECT
public:
    explicit ControlBar(QWidget* parent = nullptr);
    ~ControlBar() override;

    // The control-bar id, kept as the objectName (the dock state finds bars by it).
    std::uint32_t BarId() const;
    void SetBarId(std::uint32_t id);

    // The main window the bar belongs to (its parent), or null.
    QMainWindow* Frame() const;
    // The widget that shows the bar's content, docked or floating.
    QWidget* Surface() const;

    // Shows or hides the bar at once (the frame's layout follows).
    void ShowNow(bool show);
    // Floats the bar with its floating frame's top-left corner at a screen point.
    void FloatAt(QPoint screen);
    // Docks the bar in an area of the frame: right below `below` when it is given and
    // docked in that area, else after the bars already there.
    void DockAt(Qt::DockWidgetArea area, const ControlBar* below = nullptr);
    // After the frame's layout was restored (Qt floats and docks bars on its own then): the
    // look of a floating bar made again when Qt took its frame away, a docked bar's look
    // when it docked.
    void RestoreLook();
    // Docks a floating bar again where it left the frame's layout (the double click on a
    // floating bar does this).
    void DockBack();
    bool IsFloating() const { return isFloating(); }
    // Where the bar was docked last (the right side before it ever was).
    Qt::DockWidgetArea LastDockArea() const { return m_lastArea; }

    // The size of the bar's content as the program sets it: docked, what the dock layout
    // is given (its height is kept, its width is the least); floating, the client size of
    // its frame, which takes it without moving. Never counts as a user resize.
    void SetBarSize(QSize size);
    QSize BarSize() const { return m_size; }
    // The content's size as shown now (docked: the column's width, the bar's height).
    QSize ShownSize() const;

    // Set only when the user drags a floating bar's frame to a new size, never by the
    // program's own resizes; cleared by the bar's owner.
    bool UserResized() const { return m_userResized; }
    void ClearUserResized() { m_userResized = false; }

    // The least content size the floating frame may be dragged to (the window manager is
    // told); the bar's own minimum is asked again by UpdateFloatingMinimum.
    void UpdateFloatingMinimum();

    // Repaints a part of the content (content coordinates), or all of it.
    void UpdateContent();
    void UpdateContent(const QRect& r);
    void RepaintContent();

signals:
    void floatingLookChanged(bool floating);

protected:
    // The least size of the content while floating (1 x 1 unless a bar needs more, as a
    // pane needs the height of its text).
    virtual QSize MinimumFloatingSize() const;
    // The content: painted on the widget's painter over its whole shown size.
    virtual void PaintBar(QPainter& painter, const QRect& updateRect);
    // Presses on the content other than the left button's (which drags the bar).
    virtual void BarMousePress(QMouseEvent* event);
    // After the user resized the floating bar (the new content size, BarSize() follows).
    virtual void OnUserResize(QSize size);
    // After the content moved between the title bar (docked) and the floating frame.
    virtual void OnFloatingChanged(bool floating);

    bool event(QEvent* event) override;

public:
    void setVisible(bool visible) override;

private:
    class Content;
    friend class Content;

    void ApplyLook();
    void ApplyDockedLook();
    void ApplyFloatingLook();
    void ScheduleLook();
    void ReassertFloatingSize();
    void CheckMapped(int attempt);
    void SurfaceResized(QSize size, bool spontaneous);
    QSize FrameMargins() const;

    Content* m_surface = nullptr;
    QWidget* m_placeholder = nullptr;   // the dock's widget while docked (no height)
    QWidget* m_emptyTitle = nullptr;    // the dock's title bar while floating (no size)
    QSize m_size{16, 16};
    bool m_floatingLook = false;
    bool m_userResized = false;
    bool m_lookPending = false;
    bool m_remapping = false;           // the floating frame hidden to be shown again
    std::optional<QPoint> m_floatAt;    // where a drag left the floating content
    int m_ownResize = 0;                // program resizes under way
    QSize m_margins;                    // the floating frame's size less the content's, once seen
    QSize m_requested;                  // the floating frame's last size the program asked for
    Qt::DockWidgetArea m_lastArea = Qt::RightDockWidgetArea;
};

} // namespace pf
