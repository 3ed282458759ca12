#pragma once
// A mark's Icon page: the 18 mark symbols in an owner-drawn list with their names, a
// preview of the mark's symbol and Use Icon. GUI thread.
#include "platform/core/Types.h"
#include "platform/widgets/ListBox.h"
#include "sheets/pages/NavPropertyPage.h"

#include <cstdint>

class CNavMarkBase;

// The list of mark symbols: each row the symbol at (left + 4, top + 4) and its name from
// left + 24, a selected row's name in the highlight colours; no focus rectangle. A double
// click gives the mark the symbol.
class CIconListBox : public pf::ListBox {
    Q_OBJECT
public:
    explicit CIconListBox(QWidget* parent = nullptr);
    ~CIconListBox() override;

    // The mark whose symbol a double click sets (its identity: a deleted mark is not used).
    CNavObjRef m_mark;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

class CNOIcon : public CNavPropertyPage {
    Q_OBJECT
public:
    static constexpr std::uint32_t kResourceId = 183;
    static constexpr int kIdList = 1231;
    static constexpr int kIdPreview = 1237;
    static constexpr int kIdUseIcon = 1238;
    static constexpr int kItemHeight = 24;

    CNOIcon();

    void UpdateFields(bool checkLiveness);

    CIconListBox* List() const;

    pf::Rect m_previewRect{};   // the preview in page coordinates
    pf::Point m_iconPoint{};    // the symbol's top left, centred in the preview
    int m_currentIcon = 0;

protected:
    bool OnInitDialog() override;
    void OnShowWindow(bool shown) override;
    void OnCommand(int id) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TakePreviewRect();
};

// The symbol of the mark becomes `symbol`, with its hint; false when the mark is gone.
bool SetMarkSymbol(const CNavObjRef& mark, int symbol);
