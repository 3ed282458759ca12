#pragma once
// An 8-bit image whose pixels index a palette (QImage::Format_Indexed8, rows top-down,
// each row a multiple of 4 bytes). It keeps the palette's day and night colour tables and
// shows one of them; either is 256 entries long, so every pixel value has a colour
// (values past the palette are black). Copied or scaled into a Dc with BitBlt/StretchBlt.
#include <cstdint>

#include <QImage>

#include "platform/gui/Palette.h"

namespace pf {

class PaletteBitmap {
public:
    PaletteBitmap() = default;
    // Every pixel 0. A size that cannot be allocated gives a null bitmap.
    PaletteBitmap(std::int32_t width, std::int32_t height, const Palette& day);

    bool IsNull() const { return m_image.isNull(); }
    std::int32_t Width() const { return m_image.width(); }
    std::int32_t Height() const { return m_image.height(); }
    std::int32_t Stride() const { return std::int32_t(m_image.bytesPerLine()); }
    std::uint8_t* Bits() { return m_image.bits(); }
    const std::uint8_t* Bits() const { return m_image.constBits(); }
    std::uint8_t* Row(std::int32_t y) { return m_image.scanLine(y); }
    const std::uint8_t* Row(std::int32_t y) const { return m_image.constScanLine(y); }
    void Fill(std::uint8_t index) { m_image.fill(uint(index)); }

    // The palette, with its night copy made from it; the table shown stays day or night.
    void SetPalette(const Palette& day);
    const Palette& DayPalette() const { return m_day; }
    const Palette& NightPalette() const { return m_night; }
    void UseNight(bool night);
    bool IsNight() const { return m_isNight; }
    const ColorTable& CurrentTable() const { return m_isNight ? m_nightTable : m_dayTable; }

    // The image with the current colour table (for Qt code that wants a QImage).
    const QImage& Image() const { return m_image; }

private:
    QImage m_image;
    Palette m_day, m_night;
    ColorTable m_dayTable, m_nightTable;
    bool m_isNight = false;
};

} // namespace pf
