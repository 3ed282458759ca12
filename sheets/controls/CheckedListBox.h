#pragma once
// The list with a check square in front of every item: long texts wrap over several
// lines (cut to whole lines, the last reading "More...", past 256 pixels), and a check is
// toggled by a press and release on its square with the mouse, or by Space on the
// selected item. After every release of a pressed square, toggled or not, the owner pages
// are told: the console page first, then the devices page.
//
// Drawn and driven by its own code rather than Qt's checkable items, which toggle on the
// press and tell only of changes. A page attaches one to a list of its dialog table
// through its control factory (ForList). Items are only appended; an item's data is its
// index into the per-item arrays. GUI thread.
#include "platform/core/Types.h"
#include "platform/gui/Font.h"
#include "platform/widgets/DialogBuilder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QListWidget>

namespace pf {
class Dc;
}

// A page told of check changes (the Console and Ports: Configure pages).
class ICheckedListOwner {
public:
    virtual ~ICheckedListOwner() = default;
    virtual void OnListCheckChanged() = 0;
};

class CCheckedListBox : public QListWidget {
    Q_OBJECT
public:
    // `fixedHeight`: every item one line high (the table's "fixedheight" list).
    explicit CCheckedListBox(QWidget* parent = nullptr, bool fixedHeight = false);
    ~CCheckedListBox() override;

    // A factory that makes the list of id `listId` a check-list box.
    static pf::ControlFactory ForList(int listId);

    // Appends an item; an empty text is stored as " ".
    void AddItem(const std::string& text, bool check);
    // 1 checked, 0 not (0 for an index out of range).
    int GetCheck(int index) const;
    // Empties the arrays and the list.
    void ResetContent();

    bool IsFixedHeight() const { return m_fixedHeight; }
    // The font items are drawn and measured in (the widget's font by default).
    void SetListFont(const pf::Font& font);
    const pf::Font& ListFont() const { return m_font; }

    // Item height and width as the list measures them (variable-height lists).
    QSize MeasureItem(int index);
    // Draws item `index` in `itemRect` (viewport pixels).
    void DrawItem(pf::Dc& dc, int index, const pf::Rect& itemRect, bool selected, bool focused);

    // Told after a pressed square is released; null unless that page set it.
    ICheckedListOwner* m_consolePage = nullptr;
    ICheckedListOwner* m_devicesPage = nullptr;

    // Read-only views for the pages and tests.
    const std::vector<std::string>& Texts() const { return m_texts; }
    pf::Rect TextRect(int index) const;
    pf::Rect BoxRect(int index) const;
    int BoxSize() const { return m_boxSize; }
    int PressedBox() const { return m_pressedBox; }
    bool PressedInside() const { return m_pressedInside; }
    int KeyPressedItem() const { return m_keyPressedItem; }
    int TopIndex() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void EnsureBoxSize();
    void LayOutSquares();
    void PlaceSquare(int index, const pf::Rect& itemRect);
    void DrawSquare(pf::Dc& dc, const pf::Rect& box, bool pressed, bool checked);
    void RedrawItem(int index);
    void PressAt(const QPoint& point);
    void NotifyOwners();
    void PageDown();
    int SelectedIndex() const;
    int TextHeight() const { return m_font.Metrics().height; }

    bool m_fixedHeight;
    pf::Font m_font;
    std::vector<std::string> m_texts;
    std::vector<std::unique_ptr<pf::Rect>> m_textRects;
    std::vector<std::unique_ptr<pf::Rect>> m_boxRects;
    std::vector<std::uint16_t> m_checks;
    int m_pressedBox = -1;
    bool m_pressedInside = false;
    int m_boxSize = 0;
    int m_topIndex = 0;
    int m_keyPressedItem = -1;
};
