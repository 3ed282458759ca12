#pragma once
// A logical palette: a version word and a list of colours, each with a flags byte that
// is kept but not interpreted here. Charts have at most 16 entries, the plotting grid 3;
// an 8-bit bitmap's pixels index into it.
#include <cstdint>
#include <vector>

#include <QList>
#include <QRgb>

#include "platform/core/Types.h"

namespace pf {

struct PaletteEntry {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t flags = 0;
    friend constexpr bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

// A colour table for QImage::Format_Indexed8, always 256 entries long so that no pixel
// value can lie past it (entries beyond the palette are black).
using ColorTable = QList<QRgb>;

class Palette {
public:
    static constexpr std::uint16_t kVersion = 0x300;
    static constexpr int kTableSize = 256;

    Palette() = default;
    explicit Palette(std::vector<PaletteEntry> entries, std::uint16_t version = kVersion);

    std::uint16_t Version() const { return m_version; }
    std::int32_t Count() const { return std::int32_t(m_entries.size()); }
    bool IsEmpty() const { return m_entries.empty(); }
    const std::vector<PaletteEntry>& Entries() const { return m_entries; }
    const PaletteEntry& Entry(int i) const { return m_entries.at(std::size_t(i)); }
    void SetEntry(int i, const PaletteEntry& e) { m_entries.at(std::size_t(i)) = e; }
    void Append(const PaletteEntry& e) { m_entries.push_back(e); }
    COLORREF Color(int i) const;

    // The night copy: as many entries, the version and every flags byte kept, each of
    // red, green and blue shifted right by one bit (255 becomes 127).
    Palette NightCopy() const;

    // The palette as a 256-entry colour table (opaque colours, padding black).
    ColorTable ToColorTable() const;

    friend bool operator==(const Palette&, const Palette&) = default;

private:
    std::uint16_t m_version = kVersion;
    std::vector<PaletteEntry> m_entries;
};

// COLORREF (0x00BBGGRR) and Qt's QRgb (0xAARRGGBB) are byte-swapped; these two are the
// only conversions between them.
constexpr QRgb ToQRgb(COLORREF c)
{
    return 0xFF000000u | (QRgb(GetRValue(c)) << 16) | (QRgb(GetGValue(c)) << 8) | QRgb(GetBValue(c));
}
constexpr COLORREF FromQRgb(QRgb c)
{
    return RGB(std::uint8_t((c >> 16) & 0xFF), std::uint8_t((c >> 8) & 0xFF), std::uint8_t(c & 0xFF));
}

} // namespace pf
