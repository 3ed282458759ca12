#pragma once
// The chart's border in image pixels: whether a view of the raster shows any of what lies
// inside it, and where a view that shows none of it had better start. A skewed raster is
// the chart turned on white paper: its corners lie outside the border.
//
// Pure integer geometry, exact for any coordinates of int32 (64-bit products).
#include <vector>

#include "platform/core/Types.h"

// Whether any image pixel of the box (right and bottom exclusive) lies inside the polygon
// or on its edges. A polygon of fewer than three points has no inside to miss: true.
bool BoxMeetsBorder(const pf::Rect& box, const std::vector<pf::Point>& border);

// The border's point nearest the raster's top-left corner along the diagonal: the least
// x + y, the higher of two on the same diagonal. (0, 0) for an empty border.
pf::Point TopLeftMostPoint(const std::vector<pf::Point>& border);
