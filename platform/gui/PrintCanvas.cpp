#include "platform/gui/PrintCanvas.h"

#include <QPainter>

#include "platform/gui/Dc.h"
#include "platform/gui/Palette.h"

namespace pf {

PrintCanvas::PrintCanvas(Size size, COLORREF fill)
{
    if (size.cx <= 0 || size.cy <= 0)
        return;
    m_image = QImage(size.cx, size.cy, QImage::Format_RGB32);
    if (!m_image.isNull())
        m_image.fill(ToQRgb(fill));
}

PrintCanvas::~PrintCanvas() = default;

Dc& PrintCanvas::GetDc()
{
    if (!m_dc)
        m_dc = std::make_unique<Dc>(m_image); // throws for a null canvas
    return *m_dc;
}

const QImage& PrintCanvas::Finish()
{
    m_dc.reset();
    return m_image;
}

void PrintCanvas::DrawOnto(QPainter& painter, const QRect& target, bool smooth)
{
    Finish();
    if (m_image.isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    painter.setRenderHint(QPainter::LosslessImageRendering, true); // no JPEG blur on thin lines
    painter.drawImage(target, m_image);
    painter.restore();
}

} // namespace pf
