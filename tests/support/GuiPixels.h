#pragma once
// Pixel probes for window tests: a widget's picture, and the colour at a point as a
// COLORREF (0x00BBGGRR) or as an index into a chart palette.
#include "platform/core/Types.h"

#include <vector>

#include <QImage>

class QWidget;

namespace helmora::test {

// What the widget shows, at one image pixel per widget pixel.
QImage Grab(QWidget* widget);
pf::COLORREF PixelAt(const QImage& image, int x, int y);
// The index of the pixel's colour in `palette`, or -1 when it is none of them.
int PaletteIndexAt(const QImage& image, int x, int y, const std::vector<pf::COLORREF>& palette);
// How many pixels of the rectangle (exclusive right and bottom) have the colour.
int CountPixels(const QImage& image, const pf::Rect& area, pf::COLORREF colour);

} // namespace helmora::test
