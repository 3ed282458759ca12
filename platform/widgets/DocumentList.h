#pragma once
// The application's list of open documents, in the order they were opened. A document
// enters it when its template has opened it completely and leaves it the moment it starts
// to close, so a loop that closes the first document while the list is not empty ends.
// Not owning: the templates own their documents. GUI thread only.
#include <cstddef>
#include <vector>

namespace pf {

class Document;
class View;

class DocumentList {
public:
    DocumentList() = default;
    DocumentList(const DocumentList&) = delete;
    DocumentList& operator=(const DocumentList&) = delete;
    ~DocumentList();

    const std::vector<Document*>& Documents() const { return m_documents; }
    bool empty() const { return m_documents.empty(); }
    std::size_t size() const { return m_documents.size(); }
    Document* front() const { return m_documents.empty() ? nullptr : m_documents.front(); }
    bool Contains(const Document* document) const;

    // The views of every open document, documents in opening order and each document's
    // views in their order, with `skip` (the sender of a broadcast) left out.
    std::vector<View*> ViewsInOrder(const View* skip = nullptr) const;

    // Closes the first document until none is left.
    void CloseAll();

private:
    friend class Document;
    friend class DocTemplate;
    void Append(Document* document);
    void Remove(Document* document);

    std::vector<Document*> m_documents;
};

} // namespace pf
