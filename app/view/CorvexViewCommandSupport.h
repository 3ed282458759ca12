#pragma once
// What the chart view's command files share.
#include "app/view/CorvexView.h"
#include "model/objects/NavObject.h"
#include "model/objects/NavObjectManager.h"

// The selection when it still names a live object, else null.
inline CNavObject* LiveSelection(const TrackedObjectPtr& selection)
{
    return selection.IsLive() ? selection.get() : nullptr;
}

// Deletes a navigation object under the model lock (its screen records go with it).
inline void DeleteUnderLock(CNavObject* object)
{
    auto lock = LockNavModel();
    delete object;
}
