#pragma once
// A view: the widget inside a child frame that shows its document. The window layer calls
// its virtual operations in the framework's order: OnInitialUpdate once, synchronously,
// while the document opens (an exception thrown there reaches the code that opened the
// document); OnActivateView when the current child window really changes; OnDraw to paint
// (and, by default, to print); the printing operations during a print job; OnTimer for its
// window timers. None of them is called once its document has started to close.
#include "platform/widgets/CommandTarget.h"
#include "platform/widgets/PrintInfo.h"
#include "platform/widgets/WindowTimers.h"

#include <QWidget>

class QPainter;

namespace pf {

class ChildFrame;
class Document;

class View : public QWidget, public CommandTarget {
    Q_OBJECT
public:
    explicit View(QWidget* parent = nullptr);
    ~View() override;

    Document* GetDocument() const { return m_document; }
    ChildFrame* GetParentFrame() const { return m_frame; }
    // Alive: its document is open (not closing, not yet destroyed).
    bool IsAlive() const;

    virtual void OnInitialUpdate();
    virtual void OnActivateView(bool activate, View* activated, View* deactivated);
    virtual void OnDraw(QPainter& painter);

    // Printing, in the order a print job calls them.
    virtual bool OnPreparePrinting(PrintInfo& info);   // default: info.DoPreparePrinting()
    virtual void OnBeginPrinting(QPainter& painter, PrintInfo& info);
    virtual void OnPrint(QPainter& painter, PrintInfo& info);  // default: OnDraw
    virtual void OnEndPrinting(QPainter& painter, PrintInfo& info);
    virtual void OnEndPrintPreview(PrintInfo& info);

    // Window timers of this view: OnTimer(id) every period until killed or closed.
    bool SetTimer(std::uint32_t id, int periodMs) { return m_timers.Set(id, periodMs); }
    bool KillTimer(std::uint32_t id) { return m_timers.Kill(id); }
    bool IsTimerRunning(std::uint32_t id) const { return m_timers.IsRunning(id); }
    virtual void OnTimer(std::uint32_t id);

    // The help context of a click at `local` in context-help mode: by default the help of
    // its window (0x20000 + its template's resource id).
    virtual std::uint32_t OnHelpHitTest(QPoint local) const;

    // The last call a view gets: its document has started to close. The layer has already
    // stopped its timers and ended its mouse capture.
    virtual void OnDocumentClosing();

    // Nesting depth of Qt events being delivered to this view (a view is never deleted
    // while one runs).
    int EventDepth() const { return m_eventDepth; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class Document;
    friend class ChildFrame;
    void Closing();

    Document* m_document = nullptr;
    ChildFrame* m_frame = nullptr;
    WindowTimers m_timers;
    int m_eventDepth = 0;
};

} // namespace pf
