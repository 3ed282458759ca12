#pragma once
// Wide lines and ellipses as the rasteriser fills them, kept by shape: the pixels a line
// of a given pen from (0, 0) to (dx, dy), or an ellipse of a given box size, sets.
//
// Stroking a line with round caps, or an ellipse, flattens Bezier curves every time it is
// drawn, which costs far more than filling its few hundred pixels. A Dc on an image draws
// these shapes from their masks instead: a mask is made once, by drawing the shape with
// the same Qt pen into a scratch image and keeping which pixels were set, and then filled
// wherever the shape is drawn again at any place (the rasteriser's output moves with the
// shape by whole pixels). Shapes that do not give whole pixels (antialiased pens), or are
// too large for a scratch image, are not kept: the caller draws them itself.
//
// The masks are kept per thread (a Dc belongs to the thread that draws) and forgotten all
// at once when too many are held.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <QPen>

#include "platform/core/Types.h"
#include "platform/gui/DrawObjects.h"

class QImage;

namespace pf {

// One row's stretch [x0, x1) at y, relative to the shape's origin.
struct ShapeSpan {
    std::int16_t y, x0, x1;
};
using ShapeMask = std::vector<ShapeSpan>;

// The mask of a line drawn with a solid `pen` from (0, 0) to delta (its origin the
// start), or null (a dashed pen's shapes are never kept).
const ShapeMask* LineMask(Point delta, const QPen& pen);
// The mask of an unfilled ellipse drawn with `pen` in the box of `size` (QPainter's box:
// its right and bottom edges included), its origin the box's top-left corner, or null.
const ShapeMask* EllipseMask(Size size, const QPen& pen);

// Fills the mask placed at `origin` on a 32-bit image inside `clipBox`: in the pen's
// colour, or mixed with the pixels by the mode (Rop2 Nop leaves them).
void FillMask(QImage& target, const Rect& clipBox, Point origin, const ShapeMask& mask, COLORREF color, Rop2 mode);

// How many masks this thread holds (tests).
std::size_t ShapeMaskCount();

} // namespace pf
