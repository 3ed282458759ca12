#pragma once
// Points, sizes and rectangles with the rules the program's pixel arithmetic assumes:
// a rectangle's right and bottom edges are exclusive (width = right - left), as in GDI.
// Never convert through QRect::right()/bottom(), which are inclusive.
#include <algorithm>
#include <cstdint>

namespace pf {

// Division rounded towards minus infinity (pixels and zoomed positions lie on either side
// of zero); b != 0.
constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// A colour as 0x00BBGGRR.
using COLORREF = std::uint32_t;

constexpr COLORREF RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
constexpr std::uint8_t GetRValue(COLORREF c) { return std::uint8_t(c & 0xFF); }
constexpr std::uint8_t GetGValue(COLORREF c) { return std::uint8_t((c >> 8) & 0xFF); }
constexpr std::uint8_t GetBValue(COLORREF c) { return std::uint8_t((c >> 16) & 0xFF); }

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend constexpr bool operator==(Point, Point) = default;
    constexpr Point operator+(Point o) const { return {x + o.x, y + o.y}; }
    constexpr Point operator-(Point o) const { return {x - o.x, y - o.y}; }
};

struct Size {
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    friend constexpr bool operator==(Size, Size) = default;
};

struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;   // exclusive
    std::int32_t bottom = 0;  // exclusive

    friend constexpr bool operator==(const Rect&, const Rect&) = default;

    constexpr std::int32_t Width() const { return right - left; }
    constexpr std::int32_t Height() const { return bottom - top; }
    constexpr Size GetSize() const { return {Width(), Height()}; }
    constexpr Point TopLeft() const { return {left, top}; }
    constexpr Point BottomRight() const { return {right, bottom}; }
    constexpr Point CenterPoint() const { return {(left + right) / 2, (top + bottom) / 2}; }
    constexpr bool IsRectEmpty() const { return right <= left || bottom <= top; }
    constexpr bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    // Inside when left <= x < right and top <= y < bottom.
    constexpr bool PtInRect(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }

    constexpr void SetRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    constexpr void SetRectEmpty() { *this = Rect{}; }
    constexpr void OffsetRect(std::int32_t dx, std::int32_t dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    constexpr void InflateRect(std::int32_t dx, std::int32_t dy)
    {
        left -= dx;
        right += dx;
        top -= dy;
        bottom += dy;
    }
    constexpr void NormalizeRect()
    {
        if (left > right)
            std::swap(left, right);
        if (top > bottom)
            std::swap(top, bottom);
    }
    // The common part; an empty result is all zero, and the return says whether it is non-empty.
    constexpr bool IntersectRect(const Rect& a, const Rect& b)
    {
        Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
        if (r.IsRectEmpty()) {
            SetRectEmpty();
            return false;
        }
        *this = r;
        return true;
    }
    // The smallest rectangle holding both; an empty one counts for nothing.
    constexpr bool UnionRect(const Rect& a, const Rect& b)
    {
        if (a.IsRectEmpty() && b.IsRectEmpty()) {
            SetRectEmpty();
            return false;
        }
        if (a.IsRectEmpty()) {
            *this = b;
            return true;
        }
        if (b.IsRectEmpty()) {
            *this = a;
            return true;
        }
        *this = Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                     std::max(a.bottom, b.bottom)};
        return true;
    }
};

// Pixel coordinates handed to the window system for invalidation, or used to draw very
// large ellipses, are clamped one by one into [-kCoordLimit, kCoordLimit]: far-off points
// (a zoomed-in circle, a mark projected from the other side of the world) must not
// overflow the rasteriser's fixed-point arithmetic.
constexpr std::int32_t kCoordLimit = 4000;

constexpr std::int32_t ClampCoord(std::int32_t v) { return std::clamp(v, -kCoordLimit, kCoordLimit); }
constexpr Point ClampPoint(Point p) { return {ClampCoord(p.x), ClampCoord(p.y)}; }
constexpr Rect ClampRect(const Rect& r)
{
    return {ClampCoord(r.left), ClampCoord(r.top), ClampCoord(r.right), ClampCoord(r.bottom)};
}

// Whether two rectangles share a pixel or a border: touching edges count, which is the
// test drawing code uses to decide whether an object's box meets the clip rectangle.
constexpr bool RectsMeet(const Rect& a, const Rect& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

} // namespace pf
