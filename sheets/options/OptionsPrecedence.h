#pragma once
// Ports: Prioritize: the input devices in the boat's order of precedence, as text rows (the
// list's only storage until Apply reads them back), with Add, Edit, Delete and the two
// arrows that move the selected row. Nothing reaches the boat before Apply.
#include "platform/widgets/PropertySheet.h"

#include <QAbstractButton>
#include <QPixmap>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDeviceEntryDlg;
class QListWidget;

// A button drawn with four pictures: up, pressed, focused and disabled.
class CBitmapButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CBitmapButton(QWidget* parent = nullptr);
    // The pictures named `name` + "U", "D", "F", "X" in res/bitmaps; false when one is
    // missing. The button takes the size of the first.
    bool LoadBitmaps(const std::string& name);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<QPixmap, 4> m_pictures;
};

class CPPOptionsPrecedence : public pf::PropertyPage {
    Q_OBJECT
public:
    static constexpr std::uint32_t kResourceId = 211;
    static constexpr int kIdAdd = 1310, kIdEdit = 1319, kIdDelete = 1312, kIdList = 1307;
    static constexpr int kIdUp = 1313, kIdDown = 1314;

    CPPOptionsPrecedence();
    ~CPPOptionsPrecedence() override;

    QListWidget* List() const;
    std::vector<std::string> Rows() const;
    CDeviceEntryDlg& DeviceDialog() { return *m_pDeviceDialog; }

    void OnAdd();
    void OnEdit();
    void OnDelete();
    void OnMoveUp();
    void OnMoveDown();

protected:
    bool OnInitDialog() override;
    void OnCommand(int id) override;

private:
    void EnableRowButtons(bool enable);
    void Changed();

    std::unique_ptr<CDeviceEntryDlg> m_pDeviceDialog;
};
