#pragma once
// A picture of random colours, the background that shows every pixel a drawing sets.
#include <random>

#include <QImage>

namespace testsupport {

inline QImage Noise(int w, int h, unsigned seed)
{
    std::mt19937 rng(seed);
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<QRgb*>(img.scanLine(y))[x] = 0xFF000000u | (rng() & 0xFFFFFF);
    return img;
}

} // namespace testsupport
