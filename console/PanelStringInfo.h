#pragma once
// One text item of an instrument pane (a label, a name or a value): its text, its place and
// extent in the pane, its font and colour, and its record in the console block.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Types.h"
#include "platform/gui/Font.h"

class QWidget;

namespace pf {
class Archive;
}

class CPanelStringInfo {
public:
    // The record's size in bytes.
    static constexpr std::size_t kRecordSize = 108;
    // Bounds kept when a record is read: font heights and widths by magnitude, places and
    // extents in pixels.
    static constexpr std::int32_t kMaxFontField = 1000;
    static constexpr std::int32_t kMaxPixels = 10000;

    // The text and the capacity (characters the item's area is sized for). The widest
    // text held within the capacity is what a value's extent is measured over, so that a
    // shorter value never narrows its pane.
    const std::string& Text() const { return m_text; }
    int Length() const { return m_length; }
    int Capacity() const { return m_capacity; }
    const std::string& WidestText() const { return m_widest; }
    // A new text and capacity: the widest text becomes this one.
    void Reset(std::string_view text, int capacity);
    // A text within the capacity; `wider` says whether it measures wider than the widest
    // text held, which it then replaces.
    void SetText(std::string_view text, bool wider);

    // Copies the description, makes the font from it and takes the colour.
    void SetFont(const pf::LogFont& logFont, pf::COLORREF color);
    // The font dialog on the item's own font and colour: on OK the width becomes 0, the font
    // is made again, the colour taken, and it returns true; Cancel changes nothing.
    bool EditFont(QWidget* parent = nullptr);
    // Makes the font again from the description.
    void RecreateFont();

    // The 108-byte record (no text). Reading bounds what a damaged file could hold.
    void Serialize(pf::Archive& ar);

    // The text's origin and extent in the pane, pixels.
    std::int32_t m_x = 0, m_y = 0, m_cx = 0, m_cy = 0;
    pf::Font m_font;
    pf::LogFont m_logFont;
    pf::COLORREF m_color = 0;
    std::int32_t m_spare = 0;

private:
    std::string m_text;
    std::string m_widest;
    int m_length = 0;
    int m_capacity = 0;
};

// The items' default font: "Arial", character height 15 pixels, normal weight, proof
// quality, variable pitch of the Swiss family (the colour is black).
pf::LogFont DefaultPaneFont();
