#pragma once
// The question asked before a navigation object is deleted (dialog 240), and what decides
// whether it is asked at all. GUI thread.
#include "platform/widgets/Dialog.h"

#include <string>

class CNavObject;

// What ConfirmNavObjectDeletion does with an object.
struct DeletionQuestion {
    enum class Action {
        Yes,     // delete without asking (DeletionConfirmation is "F")
        Ask,     // ask with `text`
        Refuse,  // the track being recorded: the "Cannot Delete Active Track" box, then IDNO
    };
    Action action = Action::Ask;
    std::string text;
    bool hideDontPrompt = false;  // a man-overboard mark is always asked about
};

// The kind word of an object in the question ("mark", "route", ...).
std::string DeletionKindWord(const CNavObject& object);
// The decision for the object; `confirm` is false when DeletionConfirmation is "F".
DeletionQuestion DeletionQuestionFor(const CNavObject& object, bool confirm);

// IDYES (6) when the object may be deleted, else IDNO (7) or IDCANCEL (2, the dialog
// dismissed with Escape). Callers delete only on IDYES. A checked "Do not prompt" box
// stores DeletionConfirmation "F" and saves the settings.
int ConfirmNavObjectDeletion(CNavObject* object);

class CDeleteConfirmDlg : public pf::Dialog {
    Q_OBJECT
public:
    explicit CDeleteConfirmDlg(QWidget* parent = nullptr);

    bool m_dontPrompt = false;      // check box 1519
    std::string m_text;             // 1520
    bool m_hideDontPrompt = false;

protected:
    bool OnInitDialog() override;
    void OnCommand(int id) override;  // Yes (6) and No (7)
};
