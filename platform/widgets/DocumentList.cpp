#include "platform/widgets/DocumentList.h"

#include "platform/widgets/Document.h"

#include <algorithm>

namespace pf {

DocumentList::~DocumentList()
{
    for (Document* d : m_documents)
        d->m_list = nullptr;
}

bool DocumentList::Contains(const Document* document) const
{
    return std::find(m_documents.begin(), m_documents.end(), document) != m_documents.end();
}

std::vector<View*> DocumentList::ViewsInOrder(const View* skip) const
{
    std::vector<View*> views;
    for (Document* d : m_documents)
        for (View* v : d->Views())
            if (v != skip)
                views.push_back(v);
    return views;
}

void DocumentList::CloseAll()
{
    // Each close takes the document out of the list at once, so this always ends.
    while (!m_documents.empty())
        m_documents.front()->OnCloseDocument();
}

void DocumentList::Append(Document* document)
{
    if (!Contains(document))
        m_documents.push_back(document);
}

void DocumentList::Remove(Document* document)
{
    m_documents.erase(std::remove(m_documents.begin(), m_documents.end(), document), m_documents.end());
}

} // namespace pf
