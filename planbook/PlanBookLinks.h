#pragma once
// The windows the PlanBook reaches that live in the shell's object dialogs: the program
// installs them (app/program/main.cpp); where a link is empty the PlanBook uses a
// stand-in. GUI thread.
#include <functional>

class QWidget;

struct PlanBookLinks {
    // The Locate dialog, modal over `parent`, with no chart view.
    std::function<void(QWidget* parent)> runLocateDialog;
};

void SetPlanBookLinks(PlanBookLinks links);
const PlanBookLinks& GetPlanBookLinks();

// Locate through the link, or, without one, the Locate dialog's table run modally with no
// behaviour behind it.
void RunPlanBookLocate(QWidget* parent);
