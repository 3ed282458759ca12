#pragma once
// Lines of text laid out the way DrawText draws them, computed from a font's advance table
// alone, so that worker threads (label geometry under the model lock) get the same
// rectangles the GUI thread draws.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Types.h"
#include "platform/gui/Font.h"

namespace pf {

// Format flags of DrawText, or-ed.
struct TextFormat {
    static constexpr std::uint32_t kLeft = 0x0;
    static constexpr std::uint32_t kCenter = 0x1;
    static constexpr std::uint32_t kRight = 0x2;
    static constexpr std::uint32_t kTop = 0x0;
    static constexpr std::uint32_t kVCenter = 0x4; // single line only
    static constexpr std::uint32_t kBottom = 0x8;  // single line only
    static constexpr std::uint32_t kWordBreak = 0x10;
    static constexpr std::uint32_t kSingleLine = 0x20;
    static constexpr std::uint32_t kExpandTabs = 0x40; // tab stops every 8 average characters
    static constexpr std::uint32_t kNoClip = 0x100;
    static constexpr std::uint32_t kCalcRect = 0x400;
    static constexpr std::uint32_t kNoPrefix = 0x800; // else "&&" shows "&" and a lone "&" vanishes
};

struct TextLayout {
    std::vector<std::u32string> lines; // as drawn: prefixes removed, breaks applied
    std::vector<std::int32_t> widths;  // of each line
    std::int32_t width = 0;            // the widest line
    std::int32_t height = 0;           // lines x line height (an empty text is one line)
    std::int32_t lineHeight = 0;
};

// Splits at "\n", "\r\n" and "\r" (unless kSingleLine, which drops them), and with
// kWordBreak also at blanks so that lines fit wrapWidth (a longer word stays whole).
// Any thread.
TextLayout LayOutText(const Font& font, std::string_view utf8, std::uint32_t format, std::int32_t wrapWidth);

// The rectangle DrawText with kCalcRect makes of r: r's left and top, the text's width and
// height. Any thread.
Rect CalcTextRect(const Font& font, std::string_view utf8, const Rect& r, std::uint32_t format);

// The width of one line, tabs expanded when asked.
std::int32_t TabbedWidth(const Font& font, std::u32string_view line, bool expandTabs);

} // namespace pf
