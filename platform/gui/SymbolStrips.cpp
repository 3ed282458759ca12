#include "platform/gui/SymbolStrips.h"

#include <QString>

#include "platform/core/Text.h"
#include "platform/gui/Dc.h"

namespace pf {

namespace {

bool CheckStrip(const QImage& img, const char* what, std::string* error)
{
    if (img.isNull()) {
        if (error)
            *error = Format("The %s strip could not be read.", what);
        return false;
    }
    if (img.width() != SymbolStrips::kStripWidth || img.height() != SymbolStrips::kSymbolSize) {
        if (error)
            *error = Format("The %s strip is %d x %d pixels; it must be %d x %d.", what, img.width(), img.height(),
                            SymbolStrips::kStripWidth, SymbolStrips::kSymbolSize);
        return false;
    }
    return true;
}

} // namespace

bool SymbolStrips::Load(const QImage& symbols, const QImage& masks, std::string* error)
{
    m_symbols = QImage();
    m_masks = QImage();
    if (!CheckStrip(symbols, "symbol", error) || !CheckStrip(masks, "mask", error))
        return false;
    QImage sym = symbols.convertToFormat(QImage::Format_RGB32);
    QImage mask = masks.convertToFormat(QImage::Format_RGB32);
    {
        Dc dc(sym);
        dc.BitBlt(0, 0, kMergedCount * kSymbolSize, kSymbolSize, mask, 0, 0, Rop::MergePaint);
    }
    m_symbols = std::move(sym);
    m_masks = std::move(mask);
    m_symbolPixels.assign(std::size_t(kSymbolCount) * kSymbolSize * kSymbolSize, 0);
    m_maskPixels.assign(m_symbolPixels.size(), 0);
    for (int s = 0; s < kSymbolCount; ++s)
        for (int y = 0; y < kSymbolSize; ++y)
            for (int x = 0; x < kSymbolSize; ++x) {
                const std::size_t i = (std::size_t(s) * kSymbolSize + y) * kSymbolSize + x;
                m_symbolPixels[i] = reinterpret_cast<const QRgb*>(m_symbols.constScanLine(y))[s * kSymbolSize + x] | 0xFF000000u;
                m_maskPixels[i] = reinterpret_cast<const QRgb*>(m_masks.constScanLine(y))[s * kSymbolSize + x] | 0xFF000000u;
            }
    return true;
}

bool SymbolStrips::LoadFiles(const std::string& symbolPath, const std::string& maskPath, std::string* error)
{
    return Load(QImage(QString::fromStdString(symbolPath)), QImage(QString::fromStdString(maskPath)), error);
}

void SymbolStrips::Draw(Dc& dc, int x, int y, int symbol, Rop symbolRop) const
{
    if (!IsLoaded() || symbol < 0 || symbol >= kSymbolCount)
        return;
    QImage* target = dc.Image();
    if (!target || (symbolRop != Rop::SrcAnd && symbolRop != Rop::SrcInvert)) {
        dc.BitBlt(x, y, kSymbolSize, kSymbolSize, m_masks, symbol * kSymbolSize, 0, Rop::SrcPaint);
        dc.BitBlt(x, y, kSymbolSize, kSymbolSize, m_symbols, symbol * kSymbolSize, 0, symbolRop);
        return;
    }
    // Both transfers in one pass, pixel by pixel as they compute it: the mask or-ed in,
    // then the symbol and-ed (or xor-ed) with the result.
    Rect d;
    if (!d.IntersectRect({x, y, x + kSymbolSize, y + kSymbolSize}, dc.GetClipBox()))
        return;
    const bool invert = symbolRop == Rop::SrcInvert;
    const std::size_t first = std::size_t(symbol) * kSymbolSize * kSymbolSize;
    for (std::int32_t row = d.top; row < d.bottom; ++row) {
        QRgb* out = reinterpret_cast<QRgb*>(target->scanLine(row));
        const std::size_t at = first + std::size_t(row - y) * kSymbolSize - std::size_t(x);
        for (std::int32_t col = d.left; col < d.right; ++col) {
            const QRgb merged = (m_maskPixels[at + std::size_t(col)] | out[col]) | 0xFF000000u;
            const QRgb s = m_symbolPixels[at + std::size_t(col)];
            out[col] = (invert ? s ^ merged : s & merged) | 0xFF000000u;
        }
    }
}

void SymbolStrips::Copy(Dc& dc, int x, int y, int symbol) const
{
    if (!IsLoaded() || symbol < 0 || symbol >= kSymbolCount)
        return;
    dc.BitBlt(x, y, kSymbolSize, kSymbolSize, m_symbols, symbol * kSymbolSize, 0, Rop::SrcCopy);
}

} // namespace pf
