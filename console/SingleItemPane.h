#pragma once
// What the clock and the count-down timer share: one text item at (8, 4) in a pane its
// extent plus 16 wide and plus 8 high, its font fitted after a user resize, its text
// painted transparent, and a window timer the console manager sets.
#include <cstdint>
#include <string>
#include <string_view>

#include "console/ConsolePane.h"
#include "console/PanelStringInfo.h"
#include "platform/core/Types.h"
#include "platform/widgets/WindowTimers.h"

class CSingleItemPane : public CConsolePane {
public:
    explicit CSingleItemPane(QWidget* parent = nullptr);
    ~CSingleItemPane() override;

    // The window timers of the pane (the console manager sets id 1 at 1000 ms).
    pf::WindowTimers& Timers() { return m_timers; }

    CPanelStringInfo m_timeItem;

    // What the last text change asked to repaint, and how often; fits run at paint.
    pf::Rect LastInvalidation() const { return m_lastInvalidation; }
    int Invalidations() const { return m_invalidations; }
    int Fits() const { return m_fits; }

protected:
    // Makes the window with the item's text already set (capacity, length) and the
    // default font; false when the window cannot be made.
    bool CreateSingle(QWidget* frame, std::uint32_t style, std::uint32_t id, const std::string& title,
                      const std::string& windowText);

    // A new text for the item: of the same capacity it is copied and the stored width may
    // grow (the window keeps its size); of another it takes the capacity and the pane is
    // laid out again. Then the item's area is repainted.
    void ShowText(std::string_view text, int capacity);

    // A window timer fired.
    virtual void OnTimer(std::uint32_t id) = 0;
    // The step sign of the width pass: 0 takes the sign of the field it starts from.
    virtual int WidthStepSign(const pf::LogFont& font) const = 0;
    // The border lines (docked only).
    virtual void PaintLines(pf::Dc& dc) = 0;

    void PaintBar(QPainter& painter, const QRect& updateRect) override;
    // Floating, never less high than its text.
    QSize MinimumFloatingSize() const override;
    void ComputeSizeAndPositions() override;
    // The item placed again in its new font.
    void FitFonts() override;

    // The record's item (its text kept) and size; the fitted size stays.
    void TakeItemAndSize(const CPanelStringInfo& item, std::int32_t width, std::int32_t height);

private:
    // The item's extent, at (8, 4).
    void PlaceItem();

    pf::WindowTimers m_timers;
    int m_fits = 0;
};

// Fits one item's font (widths, then heights) to a new pane size from the size it was
// fitted to: the pane is the item's extent plus 16 wide and plus 8 high. A width field of
// 0 starts from half the height field, a height field of 0 from twice the width; the
// width pass steps by `widthStepSign` (0: the sign of the field it starts from).
void FitSingleItemFont(pf::LogFont& font, std::string_view text, pf::Size newSize, pf::Size fittedSize,
                       int widthStepSign);
