#pragma once
// The views that hear update hints: those of every open document, documents in the order
// they were opened (model/core/UpdateHints.h asks for them once per broadcast and skips the
// sender). A view hears hints when it also implements IUpdateHintReceiver. Inline, so that
// this library needs only the model's headers.
#include "model/core/UpdateHints.h"
#include "platform/widgets/CommandRouter.h"
#include "platform/widgets/DocumentList.h"
#include "platform/widgets/View.h"

#include <vector>

namespace pf {

inline std::vector<IUpdateHintReceiver*> HintReceivingViews(const DocumentList& documents)
{
    std::vector<IUpdateHintReceiver*> receivers;
    for (View* view : documents.ViewsInOrder())
        if (auto* receiver = dynamic_cast<IUpdateHintReceiver*>(view))
            receivers.push_back(receiver);
    return receivers;
}

// Makes the broadcast reach the views of `documents`, and run the update pass of the
// command routers after it (a broadcast may change what the menus and toolbars show).
// `documents` must outlive the installation (call with null to take it back).
inline void InstallDocumentViewsProvider(const DocumentList* documents)
{
    if (!documents) {
        SetDocumentViewsProvider(nullptr);
        return;
    }
    SetDocumentViewsProvider([documents] {
        CommandRouter::ScheduleUpdateEverywhere();
        return HintReceivingViews(*documents);
    });
}

} // namespace pf
