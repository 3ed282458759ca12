#pragma once
// The drop-down list of the 18 mark symbols on the Misc. page: each item the symbol from
// the object manager's strip and its name, 20 pixels high, in the order of the item data
// (16 x the symbol index); closing the list and a change of the selection tell the owner
// page. GUI thread.
#include <QComboBox>

#include <cstdint>

class CPPOptionsConfirmation;

class CIconComboBox : public QComboBox {
    Q_OBJECT
public:
    static constexpr int kItemHeight = 20;

    explicit CIconComboBox(QWidget* parent = nullptr);
    ~CIconComboBox() override;

    // Adds an item of empty text in its place by item data; returns its index.
    int AddItem(std::uint32_t itemData);
    std::uint32_t ItemData(int index) const;

    void hidePopup() override;

    CPPOptionsConfirmation* m_pOwnerPage = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
};
