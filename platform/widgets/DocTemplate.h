#pragma once
// A document template: a resource id (which also names the menu shown while one of its
// windows is current) and the factories of its document, child frame and view. It owns
// the documents it opened.
#include "platform/widgets/Document.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pf {

class ChildFrame;
class DocumentList;
class MdiFrame;
class View;

class DocTemplate {
public:
    using DocumentFactory = std::function<std::unique_ptr<Document>()>;
    using FrameFactory = std::function<ChildFrame*()>;
    using ViewFactory = std::function<View*()>;

    DocTemplate(std::uint32_t resourceId, DocumentList& openDocuments, DocumentFactory makeDocument,
                FrameFactory makeFrame, ViewFactory makeView);
    ~DocTemplate();
    DocTemplate(const DocTemplate&) = delete;
    DocTemplate& operator=(const DocTemplate&) = delete;

    std::uint32_t ResourceId() const { return m_resourceId; }

    // Builds a document, its child frame in the frame's MDI area and its view, runs the
    // view's OnInitialUpdate before returning, then shows and activates the frame and
    // appends the document to the list of open documents. Null when a factory gives
    // nothing; an exception from OnInitialUpdate propagates. On any failure the half-built
    // document, frame and view are destroyed and the list is unchanged.
    Document* OpenDocument(MdiFrame& frame);

    // The documents of this template that are still alive (open or closing).
    std::vector<Document*> Documents() const;

private:
    friend class Document;
    void Release(Document* document);

    std::uint32_t m_resourceId;
    DocumentList& m_list;
    DocumentFactory m_makeDocument;
    FrameFactory m_makeFrame;
    ViewFactory m_makeView;
    std::vector<std::unique_ptr<Document>> m_documents;
};

} // namespace pf
