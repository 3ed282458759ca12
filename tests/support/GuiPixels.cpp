#include "tests/support/GuiPixels.h"

#include <algorithm>

#include <QPixmap>
#include <QWidget>

namespace helmora::test {

QImage Grab(QWidget* widget)
{
    QPixmap pixmap = widget->grab();
    pixmap.setDevicePixelRatio(1.0);
    return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
}

pf::COLORREF PixelAt(const QImage& image, int x, int y)
{
    const QRgb rgb = image.pixel(x, y);
    return pf::RGB(std::uint8_t(qRed(rgb)), std::uint8_t(qGreen(rgb)), std::uint8_t(qBlue(rgb)));
}

int PaletteIndexAt(const QImage& image, int x, int y, const std::vector<pf::COLORREF>& palette)
{
    const pf::COLORREF c = PixelAt(image, x, y);
    const auto it = std::find(palette.begin(), palette.end(), c);
    return it == palette.end() ? -1 : int(it - palette.begin());
}

int CountPixels(const QImage& image, const pf::Rect& area, pf::COLORREF colour)
{
    int count = 0;
    for (int y = std::max(0, area.top); y < std::min(image.height(), area.bottom); ++y)
        for (int x = std::max(0, area.left); x < std::min(image.width(), area.right); ++x)
            if (PixelAt(image, x, y) == colour)
                ++count;
    return count;
}

} // namespace helmora::test
