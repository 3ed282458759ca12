#pragma once
// The arrangements of the Window menu that Qt's MDI area does not offer.
#include "platform/core/Types.h"

#include <vector>

namespace pf {

// `count` windows side by side (columns) or one above the other (rows), filling `area`;
// the last column or row takes what the division leaves over.
std::vector<Rect> TileRects(const Rect& area, int count, bool sideBySide);

// Minimised windows of size `icon` laid along the bottom of `area`, left to right, a new
// row above the last when a row is full. Gives the top-left corners.
std::vector<Point> IconPositions(const Rect& area, Size icon, int count);

} // namespace pf
