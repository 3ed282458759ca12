#pragma once
// Which marks and annotations, routes, boundaries or tracks are visible (dialog 276, the
// main frame's View commands). The rows hold the objects by identity; OK applies the
// checks with the rules of VisibilityChange and broadcasts one refresh. GUI thread.
#include "model/objects/NavObjRef.h"
#include "platform/widgets/Dialog.h"

#include <string>
#include <vector>

class CCheckedListBox;

// Makes the object visible or hidden with what follows from it: an object that becomes
// visible is recomputed in every view (under the model lock); a boundary's marks follow
// it; a visible route shows all its marks; a hidden route hides each of its marks unless
// another route that owns the mark is visible.
void ApplyVisibility(CNavObject& object, bool visible);

class CSelectVisibleDlg : public pf::Dialog {
    Q_OBJECT
public:
    // `title`: "Marks and Annotations", "Routes", "Boundaries" or "Tracks".
    explicit CSelectVisibleDlg(std::string title, QWidget* parent = nullptr);

    CCheckedListBox* List() const { return m_list; }
    // Row i holds object i.
    const std::vector<CNavObjRef>& Objects() const { return m_objects; }

    std::string m_title;
    std::vector<CNavObjRef> m_objects;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCommand(int id) override;  // All, None, Active Only

private:
    // Refills the list with the same rows and the checks given, keeping its top row, and
    // repaints it at once (the list only appends and reads checks).
    void SetChecks(const std::vector<bool>& checks);
    // Whether the object is the boat's active mark, active route or live track, as the
    // title asks.
    bool IsActiveObject(const CNavObject* object) const;

    CCheckedListBox* m_list = nullptr;
};
