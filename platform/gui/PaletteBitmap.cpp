#include "platform/gui/PaletteBitmap.h"

namespace pf {

PaletteBitmap::PaletteBitmap(std::int32_t width, std::int32_t height, const Palette& day)
{
    if (width <= 0 || height <= 0)
        return;
    m_image = QImage(width, height, QImage::Format_Indexed8);
    if (m_image.isNull())
        return;
    m_image.fill(0u);
    SetPalette(day);
}

void PaletteBitmap::SetPalette(const Palette& day)
{
    m_day = day;
    m_night = day.NightCopy();
    m_dayTable = m_day.ToColorTable();
    m_nightTable = m_night.ToColorTable();
    if (!m_image.isNull())
        m_image.setColorTable(CurrentTable());
}

void PaletteBitmap::UseNight(bool night)
{
    m_isNight = night;
    if (!m_image.isNull())
        m_image.setColorTable(CurrentTable());
}

} // namespace pf
