#include "platform/widgets/DocTemplate.h"

#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/DocumentList.h"
#include "platform/widgets/MdiFrame.h"
#include "platform/widgets/View.h"

#include <algorithm>

namespace pf {

DocTemplate::DocTemplate(std::uint32_t resourceId, DocumentList& openDocuments,
                         DocumentFactory makeDocument, FrameFactory makeFrame, ViewFactory makeView)
    : m_resourceId(resourceId), m_list(openDocuments), m_makeDocument(std::move(makeDocument)),
      m_makeFrame(std::move(makeFrame)), m_makeView(std::move(makeView))
{
}

DocTemplate::~DocTemplate()
{
    for (Document* d : Documents()) {
        d->m_closing = true;
        if (d->m_list) {
            d->m_list->Remove(d);
            d->m_list = nullptr;
        }
        d->DestroyNow();
    }
}

std::vector<Document*> DocTemplate::Documents() const
{
    std::vector<Document*> out;
    for (const auto& d : m_documents)
        out.push_back(d.get());
    return out;
}

Document* DocTemplate::OpenDocument(MdiFrame& frame)
{
    std::unique_ptr<Document> owned = m_makeDocument ? m_makeDocument() : nullptr;
    if (!owned)
        return nullptr;
    Document* doc = owned.get();
    doc->m_template = this;
    m_documents.push_back(std::move(owned));

    ChildFrame* child = m_makeFrame ? m_makeFrame() : nullptr;
    View* view = child && m_makeView ? m_makeView() : nullptr;
    if (!child || !view) {
        delete child;
        doc->m_closing = true;
        Release(doc);
        return nullptr;
    }
    doc->Attach(child, view);
    child->setWidget(view);
    frame.AddChild(child);
    {
        // A close or a failure inside the initial update destroys the half-built window
        // when this scope ends, never under the view's feet.
        Document::BusyScope busy(doc);
        try {
            view->OnInitialUpdate();
        } catch (...) {
            doc->m_closing = true;
            throw;
        }
        if (doc->m_closing)
            return nullptr;
        doc->m_opened = true;
        doc->m_list = &m_list;
        m_list.Append(doc);
    }
    doc->SetTitle(doc->GetTitle());
    frame.ShowNewChild(child);
    return doc;
}

void DocTemplate::Release(Document* document)
{
    auto it = std::find_if(m_documents.begin(), m_documents.end(),
                           [&](const std::unique_ptr<Document>& d) { return d.get() == document; });
    if (it == m_documents.end())
        return;
    std::unique_ptr<Document> dying = std::move(*it);
    m_documents.erase(it);
}

} // namespace pf
