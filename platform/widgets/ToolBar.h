#pragma once
// A toolbar built from a toolbar table of res/ (bitmap id, buttons, 0 for a separator):
// its buttons are the command router's actions, its pictures the table's two strips (16x15
// images for small buttons, 32x30 for large ones), and its objectName is its control-bar id
// in decimal, so that the dock-state record knows it.
#include <cstdint>

#include <QSize>
#include <QToolBar>

namespace pf {

class CommandRouter;

class ToolBar : public QToolBar {
    Q_OBJECT
public:
    static constexpr QSize kSmallImage{16, 15};
    static constexpr QSize kLargeImage{32, 30};
    static constexpr QSize kSmallButton{23, 22};
    static constexpr QSize kLargeButton{39, 36};

    ToolBar(const QString& title, std::uint32_t bitmapId, std::uint32_t barId, CommandRouter& router,
            QWidget* parent = nullptr);

    // False when the table or its pictures are missing (the toolbar is then empty).
    bool IsValid() const { return m_valid; }
    std::uint32_t BarId() const { return m_barId; }
    std::uint32_t BitmapId() const { return m_bitmapId; }

    // Large: 32x30 images in 39x36 buttons; small: 16x15 images in `smallButton` buttons.
    void SetLarge(bool large, QSize smallButton = kSmallButton);
    bool IsLarge() const { return m_large; }
    QSize ButtonSize() const;

private:
    std::uint32_t m_bitmapId;
    std::uint32_t m_barId;
    bool m_valid = false;
    bool m_large = false;
    QSize m_buttonSize = kSmallButton;
};

} // namespace pf
