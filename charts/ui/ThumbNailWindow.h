#pragma once
// The QuickView window: a small captioned child window of a chart view that shows the
// whole chart's QuickView picture with a red rectangle marking what the view shows.
// Dragging the rectangle or double-clicking the picture moves the view there; the right
// button opens menu 280 (Hide, Anchor). The view keeps the rectangle in step as it
// scrolls, zooms and resizes (SyncViewRectOrigin, SetViewRectSize, ApplyAnchor).
//
// The window draws its own frame: a two-pixel border and a caption strip titled
// "QuickView" above the picture. The client area is the picture (the QuickView's image
// rectangle); picture coordinates are widget coordinates less ClientOrigin(). The
// caption and the border move the window inside its view. There is no sizing.
//
// Rectangles given to and returned by the window (the client rectangle, WindowRect,
// MoveWindowTo) are in the view's own coordinates: a child widget needs no screen ones.
// GUI thread only.
#include <cstdint>
#include <string>

#include <QImage>
#include <QPoint>
#include <QWidget>

#include "charts/manager/ThumbNail.h"
#include "platform/core/Types.h"
#include "platform/gui/DrawObjects.h"
#include "platform/gui/Font.h"
#include "platform/widgets/CommandTarget.h"

class IQuickViewHost;

namespace pf {
class Dc;
}

class CThumbNailWindow : public QWidget, public pf::CommandTarget {
public:
    // Where the window sits on its view.
    enum Anchor : std::int32_t {
        kAnchorNone = 0,
        kAnchorUpperLeft = 1,
        kAnchorUpperRight = 2,
        kAnchorLowerLeft = 3,
        kAnchorLowerRight = 4,
    };

    // The window's menu and its commands.
    static constexpr std::uint32_t kMenuId = 280;
    static constexpr std::uint32_t kCmdHide = 32949;
    static constexpr std::uint32_t kCmdUpperLeft = 32950;
    static constexpr std::uint32_t kCmdUpperRight = 32951;
    static constexpr std::uint32_t kCmdLowerLeft = 32952;
    static constexpr std::uint32_t kCmdLowerRight = 32953;
    static constexpr std::uint32_t kCmdAnchorNone = 32954;
    // The view's child id of the window.
    static constexpr int kChildId = 104;

    // The frame drawn around the picture, in pixels.
    static constexpr std::int32_t kBorder = 2;
    static constexpr std::int32_t kCaptionHeight = 14;

    CThumbNailWindow();
    ~CThumbNailWindow() override;

    // Reads the QuickView file into the window's picture (CThumbNail::LoadQuickView, with
    // its messages). Before Create.
    bool LoadQuickView(const std::string& path, bool report);

    // Makes the window a child of `parent` (the view) named by `id`, at the parent's
    // top-left corner, its client area the picture; hidden until the view shows it. The
    // x and y ratios are the picture's width and height over the host chart's image size.
    // False without a picture or when the chart has no image size.
    bool Create(IQuickViewHost* host, QWidget* parent, int id);

    // The red rectangle's size from the view's client rectangle at the chart's zoom; its
    // left and top stay.
    void SetViewRectSize(const pf::Rect& client);
    // The red rectangle's place from the chart's origin pixel; nothing while the user
    // holds the rectangle.
    void SyncViewRectOrigin();
    // Puts the window where its anchor says, inside the host's client rectangle; a shown
    // window stays shown and a hidden one hidden.
    void ApplyAnchor();
    // The picture in the day or night colours by g_bNightColors.
    void OnNightColorsChanged();

    // The state file's part.
    std::int32_t Anchor() const { return m_anchor; }
    void SetAnchor(std::int32_t anchor);
    pf::Rect WindowRect() const;
    // Moves the window so that its top-left is the rectangle's; its size stays the
    // picture's.
    void MoveWindowTo(const pf::Rect& rect);

    // Reading the window's state (the view, tests).
    const CThumbNail& ThumbNail() const { return m_thumbNail; }
    const pf::Rect& ViewRect() const { return m_viewRect; }
    double XRatio() const { return m_xRatio; }
    double YRatio() const { return m_yRatio; }
    bool Pressed() const { return m_pressed; }
    bool Dragged() const { return m_dragged; }
    bool MenuShown() const { return m_menuShown; }
    const pf::Pen& RedPen() const { return m_redPen; }
    // Where the picture's (0, 0) lies in the widget.
    static QPoint ClientOrigin() { return {kBorder, kBorder + kCaptionHeight}; }

    bool OnCmdMsg(std::uint32_t id, pf::CommandCall& call) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void OnHide();
    void OnUpperLeft() { SetAnchorAndApply(kAnchorUpperLeft); }
    void OnUpperRight() { SetAnchorAndApply(kAnchorUpperRight); }
    void OnLowerLeft() { SetAnchorAndApply(kAnchorLowerLeft); }
    void OnLowerRight() { SetAnchorAndApply(kAnchorLowerRight); }
    void OnAnchorNone() { SetAnchorAndApply(kAnchorNone); }
    void SetAnchorAndApply(std::int32_t anchor);

    void RunContextMenu(QPoint local);
    // The picture point of a widget point, and whether it lies on the picture.
    static pf::Point ToPicture(QPoint widget);
    bool OnPicture(QPoint widget) const;
    // Re-origins the view so that image pixel `image` of the chart is its centre.
    void ReoriginOnImagePixel(pf::Point image);
    // Repaints at once the picture rectangle r (picture coordinates) grown by one pixel.
    void RepaintPictureRect(const pf::Rect& r);
    void UpdateCursor(QPoint widget);
    void DrawFrame(pf::Dc& dc) const;

    CThumbNail m_thumbNail;
    IQuickViewHost* m_host = nullptr;
    std::int32_t m_anchor = kAnchorNone;
    pf::Rect m_viewRect;            // the red rectangle, picture pixels
    pf::Point m_lastPoint;          // picture point of the last drag step
    bool m_pressed = false;         // the left button went down inside the rectangle
    bool m_dragged = false;         // and the mouse moved since
    pf::Pen m_redPen = pf::Pen::Solid(2, pf::RGB(255, 0, 0));
    pf::Brush m_hollowBrush = pf::Brush::Hollow();
    double m_xRatio = 0.0;          // picture width over the chart image's width at zoom 1
    double m_yRatio = 0.0;          // and height
    bool m_menuShown = false;       // the context menu opened; the next cursor over the frame is the arrow
    bool m_moving = false;          // the window follows the mouse (a press on its frame)
    QPoint m_moveGrab;              // where the frame was taken, widget pixels
    pf::Font m_captionFont;
    QImage m_backBuffer;            // RGB32, the widget's size
};
