#pragma once
// Drawing with raster operations for a printer. Qt's printer and PDF engines ignore raster
// operations (XOR, masks, inverted symbols), so what needs them is drawn into an RGB32
// image at screen resolution, exactly as on screen, and the finished image is scaled onto
// the printer's painter.
//
//   PrintCanvas canvas({iw, ih});
//   chart.Draw(canvas.GetDc(), ...); objects.DrawAll(..., canvas.GetDc(), ...);
//   canvas.DrawOnto(printerPainter, QRect(x0, y0, pw, ph));
#include <memory>

#include <QImage>
#include <QRect>

#include "platform/core/Types.h"

class QPainter;

namespace pf {

class Dc;

class PrintCanvas {
public:
    // An image of the given size filled with one colour (white by default). A size that
    // cannot be allocated gives a null canvas, whose Dc does not exist.
    explicit PrintCanvas(Size size, COLORREF fill = 0xFFFFFF);
    ~PrintCanvas();
    PrintCanvas(const PrintCanvas&) = delete;
    PrintCanvas& operator=(const PrintCanvas&) = delete;

    bool IsNull() const { return m_image.isNull(); }
    Size GetSize() const { return {m_image.width(), m_image.height()}; }

    // The drawing context on the image (made at the first call, valid until Finish).
    Dc& GetDc();
    // Ends drawing and gives the image.
    const QImage& Finish();
    // Ends drawing and scales the image into target on the painter; smooth filtering
    // blurs thin lines, so pixels are repeated unless asked otherwise.
    void DrawOnto(QPainter& painter, const QRect& target, bool smooth = false);

private:
    QImage m_image;
    std::unique_ptr<Dc> m_dc;
};

} // namespace pf
