#pragma once
// Context-help mode (Shift+F1, the System toolbar's help button): the what's-this pointer
// until the next click, which opens help at the context of what it hit: a toolbar button
// or menu item at its command's context (0x10000 + id), anything inside a dialog at the
// dialog's (in a property sheet the active page's), a view at what the view's hit test
// answers, a window that implements HelpHitTarget at its answer. Escape leaves the mode. GUI thread.
#include <cstdint>

class QPoint;
class QWidget;

namespace pf {

// A window that answers context help itself (the floating property frame answers by the
// class of what it shows): ContextAt asks the first one on the clicked widget's parent
// chain before any other test. `local` is in the target's own coordinates.
class HelpHitTarget {
public:
    virtual ~HelpHitTarget() = default;
    virtual std::uint32_t OnHelpHitTest(const QPoint& local) = 0;  // 0 for none
};

class ContextHelp {
public:
    static void Enter();
    static bool IsActive();
    static void Leave();
    // The context a click at `local` in `widget` asks for (0 for none).
    static std::uint32_t ContextAt(QWidget* widget, const QPoint& local);
};

} // namespace pf
