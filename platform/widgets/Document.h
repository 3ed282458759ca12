#pragma once
// A document of the window layer: a title, its views and the child frames that hold them.
// It is created by its template (which owns it) and closed through OnCloseDocument, which
// takes it out of the application's list at once and destroys its frames and views at
// once, or, when a handler of one of them is running (a command of its own view, a timer
// tick, a Qt event of its frame), as soon as that handler has returned. GUI thread only.
#include "platform/widgets/CommandTarget.h"

#include <string>
#include <vector>

namespace pf {

class ChildFrame;
class DocTemplate;
class DocumentList;
class View;

class Document : public CommandTarget {
public:
    Document();
    ~Document() override;

    const std::string& GetTitle() const { return m_title; }
    // Sets the title shown by its child frames (and by the main window while active).
    virtual void SetTitle(const std::string& title);

    const std::vector<View*>& Views() const { return m_views; }
    View* FirstView() const { return m_views.empty() ? nullptr : m_views.front(); }
    const std::vector<ChildFrame*>& Frames() const { return m_frames; }
    DocTemplate* GetTemplate() const { return m_template; }

    // Open: fully opened and not closing. Views of a document that is not open receive
    // nothing more (hints, timer ticks, activations, paints).
    bool IsOpen() const { return m_opened && !m_closing; }
    bool IsClosing() const { return m_closing; }

    // Closes the document (the framework's close command, 57602, ends here too).
    virtual void OnCloseDocument();

    bool OnCmdMsg(std::uint32_t id, CommandCall& call) override;

    // Held while code of one of the document's views, frames or the document itself runs
    // on behalf of a command or a timer: a close inside it destroys nothing until the
    // outermost scope ends.
    class BusyScope {
    public:
        explicit BusyScope(Document* document);
        ~BusyScope();
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        Document* m_document;
    };

private:
    friend class ChildFrame;
    friend class DocTemplate;
    friend class DocumentList;
    friend class View;

    void Attach(ChildFrame* frame, View* view);
    void FrameGone(ChildFrame* frame);
    void ViewGone(View* view);
    void DestroyWhenSafe();
    void DestroyNow();  // frames deleted now; the template releases the document

    std::string m_title;
    std::vector<View*> m_views;
    std::vector<ChildFrame*> m_frames;
    DocTemplate* m_template = nullptr;
    DocumentList* m_list = nullptr;
    bool m_opened = false;
    bool m_closing = false;
    bool m_destroying = false;
    bool m_deferred = false;  // frames handed to deleteLater; released when the last one goes
    int m_busy = 0;
};

} // namespace pf
