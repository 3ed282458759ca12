#pragma once
// The character advances of one font, in 1/64 pixel, readable from any thread. The table
// for U+0000..U+00FF is fixed when the font is made; advances of other characters are
// added as they are measured (on the GUI thread) under a lock. Standard library only, so
// that its locking can be checked without Qt.
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace pf {

class GlyphAdvances {
public:
    using Table = std::array<std::int32_t, 256>;

    // fallback64: the advance counted for a character that has not been measured (the
    // widest one, so that an extent never comes out short).
    GlyphAdvances(const Table& latin1, std::int32_t fallback64);

    std::optional<std::int32_t> Find(char32_t c) const;
    void Insert(char32_t c, std::int32_t advance64);
    std::int32_t Fallback() const { return m_fallback; }

    // The width in whole pixels of the text (the sum of the advances, rounded half up);
    // characters without an advance count as the fallback.
    std::int32_t Width(std::u32string_view text) const;

    // UTF-8 to code points; a byte that does not start or continue a valid sequence
    // becomes U+FFFD.
    static std::u32string DecodeUtf8(std::string_view utf8);

private:
    Table m_latin1{};
    std::int32_t m_fallback = 0;
    mutable std::shared_mutex m_lock; // guards m_more
    std::unordered_map<char32_t, std::int32_t> m_more;
};

} // namespace pf
