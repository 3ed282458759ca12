#pragma once
// Context-help mode (Shift+F1, the System toolbar's help button): the what's-this pointer
// until the next click, which opens help at the context of what it hit: a toolbar button
// or menu item at its command's context (0x10000 + id), anything inside a dialog at the
// dialog's, a view at what the view's hit test answers. Escape leaves the mode. GUI thread.
#include <cstdint>

class QPoint;
class QWidget;

namespace pf {

class ContextHelp {
public:
    static void Enter();
    static bool IsActive();
    static void Leave();
    // The context a click at `local` in `widget` asks for (0 for none).
    static std::uint32_t ContextAt(QWidget* widget, const QPoint& local);
};

} // namespace pf
