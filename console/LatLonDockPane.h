#pragma once
// The console's position panes: a name (at most 15 characters), the labels "Lat:" and
// "Lon:" and the latitude and longitude texts (12 characters), in a row or a column, the
// name and the labels each shown or hidden. The two labels share one appearance and the
// two values another: a change of the "Lat:" label's or the latitude's font or colour is
// copied to the other item, which keeps a font object of its own.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/ConsolePane.h"
#include "console/PanelStringInfo.h"
#include "platform/core/Types.h"

// One row of the position pane table: the name and the title (tool tip).
struct LatLonPaneRow {
    const char* name;
    const char* title;
};
extern const std::array<LatLonPaneRow, 3> kLatLonPaneRows;
inline constexpr int kLatLonValueWidth = 12;
inline constexpr int kLatLonNameMax = 15;

// The extents of the name, "Lat:", the latitude, "Lon:" and the longitude, pixels.
struct LatLonExtents {
    pf::Size name, latLabel, latValue, lonLabel, lonValue;
};

// Size and the items' origins of a position pane.
struct LatLonLayout {
    std::int32_t width = 0, height = 0;
    pf::Point name, latLabel, latValue, lonLabel, lonValue;
};
LatLonLayout ComputeLatLonLayout(bool showName, bool showLabels, bool vertical, const LatLonExtents& e);
// The width a new value needs: the natural width without the column rule, the row with
// the name only counting each value once.
std::int32_t LatLonNeededWidth(bool showName, bool showLabels, bool vertical, const LatLonExtents& e);
// The dimension the fonts are fitted by, from candidate extents (the name, "Lat:" and the
// latitude, which both values are measured as).
std::int32_t LatLonFitDimension(bool widthPass, bool showName, bool showLabels, bool vertical, pf::Size name,
                                pf::Size label, pf::Size value);

class CLatLonDockPane : public CConsolePane {
public:
    // The context menu: the text panes' commands, and the label font and hide labels.
    static constexpr std::uint32_t kMenuId = 270;
    static constexpr std::uint32_t ID_PANE_LABEL_FONT = 32921;
    static constexpr std::uint32_t ID_PANE_HIDE_LABELS = 32925;
    // Bits of the display flags.
    static constexpr std::int32_t kShowName = 1;
    static constexpr std::int32_t kShowLabels = 2;

    explicit CLatLonDockPane(QWidget* parent = nullptr);
    ~CLatLonDockPane() override;

    // Creates the pane window (the name, "Lat:" and "Lon:" above `width` dashes each, in
    // a column). False when the window cannot be made; the pane then ignores texts.
    bool CreatePane(const std::string& name, int width, const std::string& title, QWidget* frame,
                    std::uint32_t style, std::uint32_t id);

    // Nothing for an equal text or a pane not shown; a text past the capacity is cut to
    // it and the pane laid out again; else the pane only grows, and only the value's
    // area is repainted.
    void SetLatitudeText(std::string_view text);
    void SetLongitudeText(std::string_view text);
    // An empty text empties the name and leaves the layout; another is cut to 15
    // characters and the pane laid out again.
    void SetName(std::string_view text);
    // The pane record of the console block (564 bytes). The fitted size stays as it was.
    void Serialize(pf::Archive& ar) override;

    bool OnCmdMsg(std::uint32_t id, pf::CommandCall& call) override;
    void OnTitleFont();
    void OnValueFont();
    void OnLabelFont();
    void OnHideTitle();
    void OnHideLabels();
    void OnAlignVertically();

    bool ShowName() const { return (m_displayFlags & kShowName) != 0; }
    bool ShowLabels() const { return (m_displayFlags & kShowLabels) != 0; }
    LatLonExtents Extents() const;

    bool m_vertical = true;
    std::int32_t m_displayFlags = 3;
    CPanelStringInfo m_nameItem;
    CPanelStringInfo m_latLabelItem;
    CPanelStringInfo m_latValueItem;
    CPanelStringInfo m_lonLabelItem;
    CPanelStringInfo m_lonValueItem;

    // What the last value change asked to repaint, and how often; fits run at paint.
    pf::Rect LastValueInvalidation() const { return m_lastInvalidation; }
    int ValueInvalidations() const { return m_invalidations; }
    int Fits() const { return m_fits; }

protected:
    std::uint32_t MenuId() const override { return kMenuId; }
    void PrepareMenu(pf::ContextMenu& menu) override;
    void PaintBar(QPainter& painter, const QRect& updateRect) override;
    // Floating, never less high than its name and values.
    QSize MinimumFloatingSize() const override;
    void ComputeSizeAndPositions() override;
    // The lon items take the lat items' new fonts.
    void FitFonts() override;

private:
    void SetValueText(CPanelStringInfo& item, std::string_view text);
    void ComputePositions();

    int m_fits = 0;
};
