#pragma once
// An MDI child frame holding one view. It keeps its own last normal rectangle (a child
// widget has no normal geometry of its own in Qt) so that its placement reads and writes
// the normal rectangle also while it is minimised or maximised. A fixed-size frame has no
// maximise button, cannot be resized and has Size and Maximize taken out of its system
// menu; its client area shows exactly what FitToClientSize gives it.
#include "platform/core/Types.h"
#include "platform/widgets/CommandTarget.h"
#include "platform/widgets/WindowPlacement.h"

#include <QMdiSubWindow>

namespace pf {

class Document;
class View;

class ChildFrame : public QMdiSubWindow, public CommandTarget {
    Q_OBJECT
public:
    enum class Sizing { Resizable, Fixed };
    explicit ChildFrame(Sizing sizing = Sizing::Resizable);
    ~ChildFrame() override;

    Document* GetDocument() const { return m_document; }
    View* GetActiveView() const { return m_view; }
    Sizing GetSizing() const { return m_sizing; }
    // Alive: its document is open.
    bool IsAlive() const;

    WindowPlacement GetPlacement() const;
    // Applies a placement; false (nothing changed) when its length field is not 44.
    bool SetPlacement(const WindowPlacement& placement);
    Rect NormalRect() const { return m_normal; }

    // Fixed-size frames: makes the client area exactly this size.
    void FitToClientSize(QSize client);

    // Restores the frame when minimised, brings it to the top and makes it current.
    void ActivateFrame();

    int EventDepth() const { return m_eventDepth; }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class Document;
    friend class View;
    friend class MdiFrame;
    void TrimSystemMenu();
    void RecordNormal();

    Document* m_document = nullptr;
    View* m_view = nullptr;
    Sizing m_sizing;
    Rect m_normal;
    Point m_minPosition{-1, -1};
    QSize m_client;  // the client size FitToClientSize asked for
    bool m_restoreToMaximized = false;
    bool m_wasMaximized = false;
    int m_eventDepth = 0;
    int m_creationIndex = 0;  // the children its MDI frame had created before it
};

} // namespace pf
