#pragma once
// The console's text panes: a label and a value, each in its own font and colour, in a
// pane the user docks, floats, resizes (the fonts follow) and restyles from its context
// menu. Twenty of them, one per row of kTextPaneRows.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/ConsolePane.h"
#include "console/PanelStringInfo.h"
#include "platform/core/Types.h"

// One row of the text pane table: the label, the title (tool tip) and the characters the
// value area is first sized for.
struct TextPaneRow {
    const char* label;
    const char* title;
    int width;
};
extern const std::array<TextPaneRow, 20> kTextPaneRows;

// The extent of a text in a font, pixels (the width of one line, the font's height).
using TextMeasurer = std::function<pf::Size(const pf::LogFont&, std::string_view)>;
// The extent as Qt draws it with the font Font::Create makes.
pf::Size QtTextExtent(const pf::LogFont& font, std::string_view text);
// The extent every console pane measures with: the measurer CTextDockPane::SetMeasurer
// gave, else QtTextExtent.
pf::Size PaneTextExtent(const pf::LogFont& font, std::string_view text);

// The size and the items' origins of a text pane from the label's and the value's extents.
struct TextPaneLayout {
    std::int32_t width = 0, height = 0;
    pf::Point label, value;
};
TextPaneLayout ComputeTextPaneLayout(bool showLabel, bool vertical, pf::Size label, pf::Size value);

// Fits the label's and the value's fonts (widths, then heights) to a new pane size from
// the size they were fitted to; the label is measured also while hidden. Returns the
// number of measures taken.
int FitTextPaneFonts(pf::LogFont& label, pf::LogFont& value, std::string_view labelText, std::string_view valueText,
                     bool vertical, pf::Size newSize, pf::Size fittedSize, const TextMeasurer& measure);

class CTextDockPane : public CConsolePane {
public:
    // The context menu (its commands: title font, value font, hide title, align, hide).
    static constexpr std::uint32_t kMenuId = 269;

    explicit CTextDockPane(QWidget* parent = nullptr);
    ~CTextDockPane() override;

    // Creates the pane window in the frame ("SOG: ---": the label and `width` dashes in
    // the default fonts). False when the window cannot be made; the pane then ignores
    // values.
    bool CreatePane(const std::string& label, int width, const std::string& title, QWidget* frame,
                    std::uint32_t style, std::uint32_t id);

    // The console's one way to set the value: nothing for an equal text or a pane not
    // shown; a text longer than the capacity raises it and lays the pane out again; else
    // the pane only grows, and only the value's area is repainted.
    void SetValueText(std::string_view text);
    // The inner rectangle's colour (the fix indicator); none (a brush that could not be
    // made) restores the look's default.
    void SetBackgroundColor(std::optional<pf::COLORREF> color);
    // The pane record of the console block (240 bytes). A record of another pane's id is
    // read to its end and dropped.
    void Serialize(pf::Archive& ar) override;

    bool OnCmdMsg(std::uint32_t id, pf::CommandCall& call) override;

    // Commands of the context menu.
    void OnTitleFont();
    void OnValueFont();
    void OnHideTitle();
    void OnAlignVertically();

    // Measuring (tests give a fake one); the default is QtTextExtent.
    static void SetMeasurer(TextMeasurer measurer);

    bool m_vertical = false;
    bool m_showLabel = true;
    CPanelStringInfo m_labelItem;
    CPanelStringInfo m_valueItem;

    // What SetValueText asked to repaint last, and how often it did.
    pf::Rect LastValueInvalidation() const { return m_lastInvalidation; }
    int ValueInvalidations() const { return m_invalidations; }
    // Fits run at paint so far, and the measures the last one took.
    int Fits() const { return m_fits; }
    int LastFitMeasures() const { return m_lastFitMeasures; }

protected:
    std::uint32_t MenuId() const override { return kMenuId; }
    void PrepareMenu(pf::ContextMenu& menu) override;
    void PaintBar(QPainter& painter, const QRect& updateRect) override;
    // Floating, never less high than its label and value.
    QSize MinimumFloatingSize() const override;
    void ComputeSizeAndPositions() override;
    // The items' extents and places follow the new fonts.
    void FitFonts() override;

private:
    pf::Size Extent(const pf::LogFont& font, std::string_view text) const;

    int m_fits = 0;
    int m_lastFitMeasures = 0;
};
