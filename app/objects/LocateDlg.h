#pragma once
// The Locate dialog (dialog 220): centres a chart view on a typed position or on a chosen
// object. The chart view passes itself; the main frame and the PlanBook leave the view
// null, and a located target then always goes through the search for a chart window.
// The lists carry the objects' identities, resolved again at Go To. GUI thread.
#include "model/core/LatLon.h"
#include "platform/widgets/Dialog.h"

#include <cstdint>
#include <string>
#include <vector>

#include <QPointer>

class CNavObject;
class QLineEdit;

namespace pf {
class DropDownList;
class View;
} // namespace pf

// What Go To centres on; one value at a time.
enum LocateKind : int {
    LOCATE_LATLON = 1,
    LOCATE_MARK = 2,
    LOCATE_ANNOTATION = 4,
    LOCATE_BOAT = 8,
    LOCATE_ACTIVE_MARK = 16,
    LOCATE_ACTIVE_ROUTE = 32,
    LOCATE_ROUTE = 64,
};

// A row of a Locate list: the name shown and the object's identity.
struct LocateRow {
    std::string name;
    std::uint32_t id = 0;
};

// Sorts the rows once in the order of the sorted lists (names without regard to case,
// equal names in their given order), as inserting each in its sorted place would.
void SortLocateRows(std::vector<LocateRow>& rows);
// Fills the list with the rows in their order, the identity as each row's data.
void FillLocateList(pf::DropDownList& list, const std::vector<LocateRow>& rows);

class CLocateDlg : public pf::Dialog {
    Q_OBJECT
public:
    explicit CLocateDlg(QWidget* parent = nullptr);
    ~CLocateDlg() override;

    // The chart view to act on (it may close while the dialog runs), or null.
    QPointer<pf::View> m_pView;
    bool m_autoSelect = true;    // check box 1423
    LocateKind m_kind = LOCATE_MARK;

protected:
    bool OnInitDialog() override;
    void OnOK() override;  // Go To
    void OnCommand(int id) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateEnables();
    // The check of a position edit that lost the focus.
    void CheckPositionEdit(QLineEdit* edit, bool latitude);
    // Go To's target, or false when the dialog ended or stays open.
    bool FindTarget(LatLon& position, CNavObject*& object);
    CNavObject* ChosenObject(int listId) const;

    bool m_checkingEdit = false;  // a position edit's box is open
};
