#pragma once
// The arrangements of the Window menu that Qt's MDI area does not offer.
#include "platform/core/Types.h"

#include <vector>

namespace pf {

// `count` windows side by side (columns) or one above the other (rows), filling `area`;
// the last column or row takes what the division leaves over.
std::vector<Rect> TileRects(const Rect& area, int count, bool sideBySide);

// Where the MDI client puts the child it creates as its `created`-th (counted from 0 over
// its whole life): down and right by `spacing` per child, starting again at the corner
// after a third of the client's height has been used. In client coordinates.
Point CascadePosition(int created, int spacing, Size client);

// `at` moved left and up, as far as needed and no further than the client's corner, so that
// a window of size `frame` lies inside the client.
Point FitInside(Point at, Size frame, Size client);

// Minimised windows of size `icon` laid along the bottom of `area`, left to right, a new
// row above the last when a row is full. Gives the top-left corners.
std::vector<Point> IconPositions(const Rect& area, Size icon, int count);

} // namespace pf
