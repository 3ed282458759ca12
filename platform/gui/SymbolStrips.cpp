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
    dc.BitBlt(x, y, kSymbolSize, kSymbolSize, m_masks, symbol * kSymbolSize, 0, Rop::SrcPaint);
    dc.BitBlt(x, y, kSymbolSize, kSymbolSize, m_symbols, symbol * kSymbolSize, 0, symbolRop);
}

void SymbolStrips::Copy(Dc& dc, int x, int y, int symbol) const
{
    if (!IsLoaded() || symbol < 0 || symbol >= kSymbolCount)
        return;
    dc.BitBlt(x, y, kSymbolSize, kSymbolSize, m_symbols, symbol * kSymbolSize, 0, Rop::SrcCopy);
}

} // namespace pf
