#include "platform/gui/GlyphAdvances.h"

namespace pf {

GlyphAdvances::GlyphAdvances(const Table& latin1, std::int32_t fallback64)
    : m_latin1(latin1), m_fallback(fallback64)
{
}

std::optional<std::int32_t> GlyphAdvances::Find(char32_t c) const
{
    if (c < m_latin1.size())
        return m_latin1[c];
    std::shared_lock lock(m_lock);
    auto it = m_more.find(c);
    if (it == m_more.end())
        return std::nullopt;
    return it->second;
}

void GlyphAdvances::Insert(char32_t c, std::int32_t advance64)
{
    if (c < m_latin1.size())
        return;
    std::unique_lock lock(m_lock);
    m_more.insert_or_assign(c, advance64);
}

std::int32_t GlyphAdvances::Width(std::u32string_view text) const
{
    std::int64_t sum = 0;
    for (char32_t c : text)
        sum += Find(c).value_or(m_fallback);
    if (sum <= 0)
        return 0;
    return std::int32_t((sum + 32) >> 6);
}

std::u32string GlyphAdvances::DecodeUtf8(std::string_view s)
{
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        int len = 0;
        char32_t c = 0;
        char32_t min = 0;
        if (b0 < 0x80) {
            out.push_back(b0);
            ++i;
            continue;
        } else if ((b0 & 0xE0) == 0xC0) {
            len = 2, c = b0 & 0x1F, min = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            len = 3, c = b0 & 0x0F, min = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            len = 4, c = b0 & 0x07, min = 0x10000;
        } else {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        bool ok = i + std::size_t(len) <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            const auto b = static_cast<unsigned char>(s[i + std::size_t(k)]);
            if ((b & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (b & 0x3F);
        }
        if (!ok || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        out.push_back(c);
        i += std::size_t(len);
    }
    return out;
}

} // namespace pf
