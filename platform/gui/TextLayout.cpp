#include "platform/gui/TextLayout.h"

#include <algorithm>

#include "platform/gui/GlyphAdvances.h"

namespace pf {

namespace {

std::vector<std::u32string> SplitLines(const std::u32string& text, bool single)
{
    std::vector<std::u32string> lines;
    if (single) {
        std::u32string one;
        for (char32_t c : text)
            if (c != U'\r' && c != U'\n')
                one.push_back(c);
        lines.push_back(one);
        return lines;
    }
    std::u32string cur;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c == U'\r' || c == U'\n') {
            lines.push_back(cur);
            cur.clear();
            if (c == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n')
                ++i;
        } else {
            cur.push_back(c);
        }
    }
    lines.push_back(cur);
    return lines;
}

std::u32string StripPrefixes(const std::u32string& s)
{
    std::u32string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == U'&') {
            if (i + 1 < s.size() && s[i + 1] == U'&') {
                out.push_back(U'&');
                ++i;
            }
            continue;
        }
        out.push_back(s[i]);
    }
    return out;
}

} // namespace

std::int32_t TabbedWidth(const Font& font, std::u32string_view line, bool expandTabs)
{
    const std::int32_t tab = std::max(1, 8 * font.Metrics().aveCharWidth);
    std::int32_t x = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i == line.size() || (expandTabs && line[i] == U'\t')) {
            x += font.TextWidth(line.substr(start, i - start));
            if (i < line.size())
                x = (x / tab + 1) * tab;
            start = i + 1;
        }
    }
    return x;
}

TextLayout LayOutText(const Font& font, std::string_view utf8, std::uint32_t format, std::int32_t wrapWidth)
{
    const bool single = (format & TextFormat::kSingleLine) != 0;
    const bool tabs = (format & TextFormat::kExpandTabs) != 0;
    std::u32string text = GlyphAdvances::DecodeUtf8(utf8);
    if (!(format & TextFormat::kNoPrefix))
        text = StripPrefixes(text);
    TextLayout out;
    out.lines = SplitLines(text, single);

    if ((format & TextFormat::kWordBreak) && !single) {
        std::vector<std::u32string> broken;
        for (const std::u32string& line : out.lines) {
            std::u32string cur;
            std::size_t i = 0;
            while (i <= line.size()) {
                std::size_t j = line.find(U' ', i);
                if (j == std::u32string::npos)
                    j = line.size();
                std::u32string candidate = cur.empty() ? line.substr(i, j - i) : cur + U' ' + line.substr(i, j - i);
                if (!cur.empty() && TabbedWidth(font, candidate, tabs) > wrapWidth) {
                    broken.push_back(cur);
                    cur = line.substr(i, j - i);
                } else {
                    cur = std::move(candidate);
                }
                i = j + 1;
            }
            broken.push_back(cur);
        }
        out.lines = std::move(broken);
    }

    for (const std::u32string& line : out.lines) {
        out.widths.push_back(TabbedWidth(font, line, tabs));
        out.width = std::max(out.width, out.widths.back());
    }
    out.lineHeight = font.Metrics().height;
    out.height = std::int32_t(out.lines.size()) * out.lineHeight;
    return out;
}

Rect CalcTextRect(const Font& font, std::string_view utf8, const Rect& r, std::uint32_t format)
{
    const TextLayout layout = LayOutText(font, utf8, format, r.Width());
    return {r.left, r.top, r.left + layout.width, r.top + layout.height};
}

} // namespace pf
