#pragma once
// The update-hint state of the process, as a fresh start has it: the queue empty, its
// drop count zero, no receivers, no request actions, no print preview and broadcasts on.
//
// The thread tests all run in one process, one after the other. A navigation-object
// manager's teardown shuts the broadcasts for good (in the program nothing comes after
// it), so a test that makes a manager holds this guard, declared before the manager:
// the guard puts the state back once the manager is gone, and the tests after it find
// broadcasts that deliver. A test that counts what the queue delivers holds one too, so
// that it checks the queue and not what an earlier test left behind.
#include "model/core/UpdateHints.h"

class HintStateGuard {
public:
    HintStateGuard() { Fresh(); }
    ~HintStateGuard() { Fresh(); }
    HintStateGuard(const HintStateGuard&) = delete;
    HintStateGuard& operator=(const HintStateGuard&) = delete;

private:
    static void Fresh()
    {
        SetHintReceivers({});
        SetHintRequestActions({});
        g_bPreviewRunning = false;
        SetHintBroadcastShutdown(false);
        ResetUpdateHintQueue();
    }
};
