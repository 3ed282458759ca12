#include "platform/gui/Palette.h"

#include <algorithm>
#include <utility>

namespace pf {

Palette::Palette(std::vector<PaletteEntry> entries, std::uint16_t version)
    : m_version(version), m_entries(std::move(entries))
{
}

COLORREF Palette::Color(int i) const
{
    const PaletteEntry& e = Entry(i);
    return RGB(e.red, e.green, e.blue);
}

Palette Palette::NightCopy() const
{
    Palette night = *this;
    for (PaletteEntry& e : night.m_entries) {
        e.red = std::uint8_t(e.red >> 1);
        e.green = std::uint8_t(e.green >> 1);
        e.blue = std::uint8_t(e.blue >> 1);
    }
    return night;
}

ColorTable Palette::ToColorTable() const
{
    ColorTable table(kTableSize, qRgb(0, 0, 0));
    const std::size_t n = std::min(m_entries.size(), std::size_t(kTableSize));
    for (std::size_t i = 0; i < n; ++i)
        table[qsizetype(i)] = qRgb(m_entries[i].red, m_entries[i].green, m_entries[i].blue);
    return table;
}

} // namespace pf
