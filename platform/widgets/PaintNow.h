#pragma once
// Paints a widget at once while the GUI thread is busy with long work of its own (a save,
// a chart scan): the widget is repainted, then the window system's events other than user
// input are handled once, so that a newly shown X11 window is mapped, exposed and shows its
// picture. Neither a click, a key nor a timer (the main frame's tick included) runs inside
// it; posted events are delivered (QTimer::singleShot with a zero delay is a posted call in
// Qt 6, not a timer, and does run). Never a plain processEvents. GUI thread only.
class QWidget;

namespace pf {

void PaintNow(QWidget* widget);

} // namespace pf
