#pragma once
// The drawing tools a Dc selects (pens and brushes, plain values) and the raster
// operations it applies.
#include <cstdint>

#include "platform/core/Types.h"

namespace pf {

enum class PenStyle : std::uint8_t { Solid, Dash, Dot, DashDot, DashDotDot, Null, InsideFrame };

// A pen of width 0 or 1 is a one-pixel pen: lines leave out their last pixel and the
// dash styles draw their pattern (dash 18 on 6 off, dot 3 on 3 off, ...). A wider pen has
// round ends and joins and always draws solid, whatever its style.
struct Pen {
    PenStyle style = PenStyle::Solid;
    std::int32_t width = 1;
    COLORREF color = 0;

    static constexpr Pen Solid(std::int32_t w, COLORREF c) { return {PenStyle::Solid, w, c}; }
    static constexpr Pen Dashed(COLORREF c) { return {PenStyle::Dash, 1, c}; }
    static constexpr Pen Dotted(COLORREF c) { return {PenStyle::Dot, 1, c}; }
    static constexpr Pen Null() { return {PenStyle::Null, 0, 0}; }
    constexpr bool IsNull() const { return style == PenStyle::Null; }
    friend constexpr bool operator==(const Pen&, const Pen&) = default;
};

enum class BrushStyle : std::uint8_t { Solid, Hollow };

struct Brush {
    BrushStyle style = BrushStyle::Solid;
    COLORREF color = 0xFFFFFF;

    static constexpr Brush Solid(COLORREF c) { return {BrushStyle::Solid, c}; }
    static constexpr Brush Hollow() { return {BrushStyle::Hollow, 0}; }
    constexpr bool IsHollow() const { return style == BrushStyle::Hollow; }
    friend constexpr bool operator==(const Brush&, const Brush&) = default;
};

// Raster operations of block transfers: the result of each pixel as a function of the
// brush (P), the source (S) and the destination (D), bit by bit. The value's bits 16..23
// are the truth table, bit ((P << 2) | (S << 1) | D) giving the result; the numbers are
// the usual 32-bit codes of these operations.
enum class Rop : std::uint32_t {
    SrcCopy = 0x00CC0020,    // S
    SrcPaint = 0x00EE0086,   // S | D
    SrcAnd = 0x008800C6,     // S & D
    SrcInvert = 0x00660046,  // S ^ D
    SrcErase = 0x00440328,   // S & ~D
    NotSrcCopy = 0x00330008, // ~S
    NotSrcErase = 0x001100A6, // ~(S | D)
    MergeCopy = 0x00C000CA,  // P & S
    MergePaint = 0x00BB0226, // ~S | D
    PatCopy = 0x00F00021,    // P
    PatPaint = 0x00FB0A09,   // P | ~S | D
    PatInvert = 0x005A0049,  // P ^ D
    DstInvert = 0x00550009,  // ~D
    Blackness = 0x00000042,  // 0
    Whiteness = 0x00FF0062,  // 1
};

constexpr std::uint8_t TruthTable(Rop rop) { return std::uint8_t((std::uint32_t(rop) >> 16) & 0xFF); }
constexpr bool RopUsesSource(Rop rop)
{
    const std::uint8_t t = TruthTable(rop);
    return ((t >> 2) & 0x33) != (t & 0x33);
}
constexpr bool RopUsesBrush(Rop rop)
{
    const std::uint8_t t = TruthTable(rop);
    return ((t >> 4) & 0x0F) != (t & 0x0F);
}

// Applies a raster operation to 24-bit colours held as 0x00RRGGBB (any consistent byte
// order works: the operation is bitwise).
constexpr std::uint32_t ApplyRop(std::uint8_t table, std::uint32_t p, std::uint32_t s, std::uint32_t d)
{
    std::uint32_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if (table & (1u << i))
            r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return r & 0x00FFFFFFu;
}

// Mixing modes of lines, outlines and fills: the pen or brush colour (P) with the
// destination (D). The numbers are the usual ones (1..16).
enum class Rop2 : std::uint8_t {
    Black = 1,       // 0
    NotMergePen,     // ~(P | D)
    MaskNotPen,      // ~P & D
    NotCopyPen,      // ~P
    MaskPenNot,      // P & ~D
    Not,             // ~D
    XorPen,          // P ^ D
    NotMaskPen,      // ~(P & D)
    MaskPen,         // P & D
    NotXorPen,       // ~(P ^ D)
    Nop,             // D
    MergeNotPen,     // ~P | D
    CopyPen,         // P
    MergePenNot,     // P | ~D
    MergePen,        // P | D
    White,           // 1
};

// Applies a line mixing mode to 24-bit colours (bitwise, like ApplyRop): the mode's value
// minus one is its truth table, bit ((P << 1) | D) giving the result.
constexpr std::uint32_t ApplyRop2(Rop2 mode, std::uint32_t p, std::uint32_t d)
{
    const unsigned t = unsigned(mode) - 1;
    std::uint32_t r = 0;
    if (t & 1)
        r |= ~p & ~d;
    if (t & 2)
        r |= ~p & d;
    if (t & 4)
        r |= p & ~d;
    if (t & 8)
        r |= p & d;
    return r & 0x00FFFFFFu;
}

} // namespace pf
