#pragma once
// A list box and a drop-down list that keep the rules the program's list pages are written
// for: rows added in their sorted place or inserted exactly where asked, a 64-bit value per
// row, the selection and the top row read and set by index (-1 for none), redraw switched
// off around a refill, tab-separated rows drawn at tab stops given in dialog units, and a
// selection-change notification only for what the user does, never for the program's own
// changes. Indices out of range are refused with -1 and change nothing.
//
// Texts are UTF-8, as the dialog accessors take them.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QComboBox>
#include <QListWidget>

namespace pf {

namespace res {
struct DialogControl;
}

// The order of sorted lists: the texts compared without regard to case
// (QString::compare with Qt::CaseInsensitive), so "->Harbour" comes before "Anchorage".
// Negative, zero or positive as a is before, equal to or after b. Dialogs and list pages
// share it, so that the same rows never come out in two orders.
int CompareListText(const QString& a, const QString& b);

// Where a new text goes in a sorted list of `count` rows whose i-th text is textAt(i):
// after every row that does not compare after it (a new row follows its equals). Binary
// search: the rows are taken to be in order, as they are while only this adds them.
int SortedInsertIndex(int count, const std::function<QString(int)>& textAt, const QString& text);

class ListBox : public QListWidget {
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent = nullptr, bool sorted = false);
    ~ListBox() override;

    bool IsSorted() const { return m_sorted; }
    void SetSorted(bool sorted) { m_sorted = sorted; }

    // Rows. AddString puts the text in its sorted place when the list is sorted, at the
    // end otherwise; InsertString puts it exactly at the index (-1: at the end) and never
    // sorts. Both return the new row's index. DeleteString returns the number of rows
    // left. A deleted selected row leaves the list without a selection.
    int AddString(const std::string& text);
    int InsertString(int index, const std::string& text);
    int DeleteString(int index);
    std::string GetText(int index) const;  // empty for a bad index
    int GetCount() const { return count(); }
    void ResetContent();

    // The value a row carries (0 for a new row); it moves with its row. GetItemData of a
    // bad index is all ones (-1), which is nobody's identity.
    static constexpr std::uint64_t kBadItemData = ~std::uint64_t{0};
    int SetItemData(int index, std::uint64_t value);
    std::uint64_t GetItemData(int index) const;

    // The selected row or -1. SetCurSel(-1) clears the selection; SetCurSel scrolls its row
    // into view and returns it.
    int GetCurSel() const;
    int SetCurSel(int index);
    // The first row shown; SetTopIndex scrolls as far towards it as the list can.
    int GetTopIndex() const;
    int SetTopIndex(int index);

    // Off: nothing repaints until it is switched on again, which repaints once.
    void SetRedraw(bool redraw);

    // Tab stops in dialog units of the list's font, ascending. A single stop repeats at
    // that distance; no stops means one every 32 dialog units.
    void SetTabStops(std::vector<int> dialogUnits);
    // The stops in pixels from a row's text origin, for the current font.
    std::vector<int> TabStopPixels() const;

signals:
    // The user changed the selection (mouse or keys).
    void selChange();
    // The user double-clicked the row.
    void dblClk(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class UserInput;
    bool ValidIndex(int index) const { return index >= 0 && index < count(); }

    bool m_sorted;
    std::vector<int> m_tabStopsDu;
    int m_userInputDepth = 0;
    int m_selectionBeforeInput = -1;
};

class DropDownList : public QComboBox {
    Q_OBJECT
public:
    explicit DropDownList(QWidget* parent = nullptr, bool sorted = false);
    ~DropDownList() override;

    bool IsSorted() const { return m_sorted; }
    void SetSorted(bool sorted) { m_sorted = sorted; }

    int AddString(const std::string& text);
    int InsertString(int index, const std::string& text);
    int DeleteString(int index);
    std::string GetText(int index) const;
    int GetCount() const { return count(); }
    void ResetContent();

    static constexpr std::uint64_t kBadItemData = ListBox::kBadItemData;
    int SetItemData(int index, std::uint64_t value);
    std::uint64_t GetItemData(int index) const;

    int GetCurSel() const { return currentIndex(); }
    int SetCurSel(int index);

    void SetRedraw(bool redraw);

signals:
    // The user chose an entry (from the popup, with the keys or the wheel).
    void selChange();

private:
    bool ValidIndex(int index) const { return index >= 0 && index < count(); }

    bool m_sorted;
};

// A control factory for the dialog builder: a ListBox for every single-selection list box
// and a DropDownList for every combo box of a table, sorted as the table says; null (the
// builder's own control) for anything else.
std::function<QWidget*(const res::DialogControl&, QWidget* parent)> WindowsListFactory();

} // namespace pf
