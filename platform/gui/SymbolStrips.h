#pragma once
// The symbols of positioned objects: two strips of 352 x 16 pixels, 22 symbols of 16 x 16
// side by side (symbol i at x = 16 i). The mask strip is white where a symbol is and black
// around it; the symbol strip holds the pictures.
//
// Drawing a symbol at (x, y): the mask with SrcPaint (OR) whitens the symbol's area, then
// the symbol with SrcAnd leaves the background around it untouched (the picture must be
// white outside its shape), or with SrcInvert inverts the whole square (the blink of the
// active mark). At load the first 18 masks are merged into their symbols with MergePaint
// (~mask | symbol), which makes everything outside those symbols white whatever the
// artwork holds there.
#include <string>
#include <vector>

#include <QImage>

#include "platform/gui/DrawObjects.h"

namespace pf {

class Dc;

class SymbolStrips {
public:
    static constexpr int kSymbolSize = 16;
    static constexpr int kSymbolCount = 22;
    static constexpr int kStripWidth = kSymbolSize * kSymbolCount; // 352
    static constexpr int kMergedCount = 18;                      // the mark icons

    // Takes both strips (any image format; kept as RGB32), checks their size and merges the
    // mark icons' masks. False, with a message in *error, when a strip is missing or of
    // the wrong size; the strips are then left empty.
    bool Load(const QImage& symbols, const QImage& masks, std::string* error = nullptr);
    // Loads both strips from image files (PNG, BMP, ...; Qt resource paths work).
    bool LoadFiles(const std::string& symbolPath, const std::string& maskPath, std::string* error = nullptr);
    bool IsLoaded() const { return !m_symbols.isNull(); }

    // The mask with SrcPaint, then the symbol with symbolRop, at (x, y) (the top-left of the
    // 16 x 16 square). A symbol index outside 0..21 draws nothing.
    void Draw(Dc& dc, int x, int y, int symbol, Rop symbolRop = Rop::SrcAnd) const;
    // The symbol alone with SrcCopy (list and combo icons).
    void Copy(Dc& dc, int x, int y, int symbol) const;

    const QImage& Symbols() const { return m_symbols; }
    const QImage& Masks() const { return m_masks; }

private:
    QImage m_symbols; // RGB32, masks of the first 18 merged in
    QImage m_masks;   // RGB32
    // Each symbol's 16 x 16 pixels, row by row, as the transfers read them (alpha set):
    // an image target draws the two operations in one pass from these.
    std::vector<QRgb> m_symbolPixels;
    std::vector<QRgb> m_maskPixels;
};

} // namespace pf
