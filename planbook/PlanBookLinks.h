#pragma once
// The windows the PlanBook reaches that live in the shell's object dialogs. A test may
// install its own; where a link is empty the PlanBook opens the shell's dialog. GUI thread.
#include <functional>

class QWidget;

struct PlanBookLinks {
    // The Locate dialog, modal over `parent`, with no chart view.
    std::function<void(QWidget* parent)> runLocateDialog;
};

void SetPlanBookLinks(PlanBookLinks links);
const PlanBookLinks& GetPlanBookLinks();

// Locate through the link, or, without one, the shell's Locate dialog with no chart view.
void RunPlanBookLocate(QWidget* parent);
