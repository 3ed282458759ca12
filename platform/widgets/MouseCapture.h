#pragma once
// Mouse capture that outlives the button (a rubber band, the join tools, Instant Waypoint,
// the hand-over of a drag from one chart window to the next), without an X11 pointer grab:
// such a grab is global, and a leaked one freezes the whole desktop.
//
// While a widget holds the capture, an application-wide event filter hands it every mouse
// move, press and release, in its own coordinates:
//   - events Qt delivers to the owner itself pass untouched;
//   - moves and releases meant for another widget of the program go to the owner instead
//     (this is also how the rest of a held-button drag follows a hand-over);
//   - a press on another widget reaches the owner first and is then delivered as usual, at
//     the same screen point, to the widget under the pointer (a press inside one of the
//     owner's own child widgets goes to the owner only);
//   - while the pointer is outside every window of the program and no events come, a
//     10 ms poll of the pointer position delivers moves (edge scrolling).
// The capture ends on every path: ReleaseCapture, the owner losing the focus, the
// application losing activation, the owner's destruction, and any modal dialog, message
// box or popup menu opening. GUI thread only.
#include <functional>

class QWidget;

namespace pf {

class MouseCapture {
public:
    // Gives the capture to `owner` (ending any other). `onLost` runs when the capture ends
    // other than through ReleaseCapture or a new SetCapture by the same owner.
    static void SetCapture(QWidget* owner, std::function<void()> onLost = {});
    static void ReleaseCapture();
    // Ends the capture when `widget` holds it.
    static void ReleaseIfOwner(const QWidget* widget);
    static QWidget* GetCapture();

    // The poll period while the pointer is outside the program's windows.
    static constexpr int kPollMs = 10;
};

} // namespace pf
