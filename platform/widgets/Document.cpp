#include "platform/widgets/Document.h"

#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/CommandIds.h"
#include "platform/widgets/DocTemplate.h"
#include "platform/widgets/DocumentList.h"
#include "platform/widgets/MdiFrame.h"
#include "platform/widgets/View.h"

#include <algorithm>

#include <QMdiArea>

namespace pf {

namespace {

MdiFrame* MainFrameOf(ChildFrame* frame)
{
    QMdiArea* area = frame->mdiArea();
    return area ? qobject_cast<MdiFrame*>(area->window()) : nullptr;
}

} // namespace

Document::Document() = default;

Document::~Document()
{
    if (m_list)
        m_list->Remove(this);
    for (View* v : m_views)
        v->m_document = nullptr;
    for (ChildFrame* f : m_frames)
        f->m_document = nullptr;
}

void Document::SetTitle(const std::string& title)
{
    m_title = title;
    for (ChildFrame* f : m_frames) {
        f->setWindowTitle(QString::fromStdString(title));
        if (MdiFrame* main = MainFrameOf(f))
            main->UpdateFrameTitle();
    }
}

bool Document::OnCmdMsg(std::uint32_t id, CommandCall& call)
{
    if (id == kCmdFileClose && call.kind != CommandCall::Kind::Update) {
        if (call.kind == CommandCall::Kind::Run)
            OnCloseDocument();
        return true;
    }
    return CommandTarget::OnCmdMsg(id, call);
}

void Document::OnCloseDocument()
{
    if (m_closing)
        return;
    m_closing = true;
    BusyScope busy(this);  // whatever the views do while they hear of it, nothing is freed yet
    if (m_list) {
        m_list->Remove(this);
        m_list = nullptr;
    }
    for (View* v : std::vector<View*>(m_views))
        v->Closing();
    for (ChildFrame* f : std::vector<ChildFrame*>(m_frames)) {
        MdiFrame* main = MainFrameOf(f);
        f->hide();
        if (main)
            main->ChildClosing(f);
    }
}

void Document::Attach(ChildFrame* frame, View* view)
{
    m_frames.push_back(frame);
    m_views.push_back(view);
    frame->m_document = this;
    frame->m_view = view;
    view->m_document = this;
    view->m_frame = frame;
}

void Document::FrameGone(ChildFrame* frame)
{
    m_frames.erase(std::remove(m_frames.begin(), m_frames.end(), frame), m_frames.end());
    if (View* v = frame->m_view) {
        m_views.erase(std::remove(m_views.begin(), m_views.end(), v), m_views.end());
        v->m_document = nullptr;
    }
    if (m_destroying)
        return;
    if (!m_closing) {
        // The frame was destroyed from outside (its MDI area went away): the document
        // closes with it.
        OnCloseDocument();
        return;
    }
    if (m_frames.empty() && m_busy == 0)
        DestroyNow();
}

void Document::ViewGone(View* view)
{
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
    if (m_views.empty() && !m_closing && !m_destroying)
        OnCloseDocument();
}

void Document::DestroyWhenSafe()
{
    if (m_busy > 0 || m_destroying || m_deferred)
        return;
    const bool inEvent =
        std::any_of(m_frames.begin(), m_frames.end(), [](ChildFrame* f) { return f->EventDepth() > 0; }) ||
        std::any_of(m_views.begin(), m_views.end(), [](View* v) { return v->EventDepth() > 0; });
    if (inEvent && !m_frames.empty()) {
        // A Qt event of a frame or view is on the stack: the widgets go when it has
        // returned, and the document with its last frame.
        m_deferred = true;
        for (ChildFrame* f : m_frames)
            f->deleteLater();
        return;
    }
    DestroyNow();
}

void Document::DestroyNow()
{
    m_destroying = true;
    for (ChildFrame* f : std::vector<ChildFrame*>(m_frames))
        delete f;  // its destructor calls FrameGone, which does nothing more while destroying
    m_frames.clear();
    m_views.clear();
    if (DocTemplate* t = m_template)
        t->Release(this);  // deletes this document: nothing may follow
}

Document::BusyScope::BusyScope(Document* document) : m_document(document)
{
    if (m_document)
        ++m_document->m_busy;
}

Document::BusyScope::~BusyScope()
{
    if (m_document && --m_document->m_busy == 0 && m_document->m_closing) {
        if (m_document->m_deferred) {
            if (m_document->m_frames.empty())
                m_document->DestroyNow();
        } else {
            m_document->DestroyWhenSafe();
        }
    }
}

} // namespace pf
