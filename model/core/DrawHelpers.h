#pragma once
// Small drawing helpers shared by the navigation objects and the chart engine.
#include <cstdint>
#include <optional>
#include <utility>

#include "platform/core/Types.h"
#include "platform/gui/Palette.h"

namespace pf {
class Dc;
}

// The night copy of a day palette: as many entries, the version and every flags byte
// kept, each colour channel halved by a right shift (255 becomes 127).
pf::Palette CreateNightPalette(const pf::Palette& day);

// The part of the segment (x1, y1)-(x2, y2) inside clip, or nothing when no part is inside.
// Unlike every other rectangle test of the program, the clip here includes its right and
// bottom edges: a segment lying on the right edge is inside. The end points are computed in
// doubles and truncated toward zero.
std::optional<std::pair<pf::Point, pf::Point>> ClipSegment(const pf::Rect& clip, std::int32_t x1, std::int32_t y1,
                                                           std::int32_t x2, std::int32_t y2);

// Draws the part of the segment inside the clip rectangle with the Dc's current pen,
// nothing when no part is inside. The pixels drawn do not depend on the rectangle: the
// segment is drawn as pieces of at most kLinePiece pixels along its longer axis, whose
// ends follow from the segment alone, and only the pieces that reach the rectangle are
// drawn (with the Dc clipped to it). So a window drawn in parts, or moved with what it
// shows and drawn anew at its edges, has the same pixels as one drawn whole.
constexpr std::int32_t kLinePiece = 1024;
void DrawClippedLine(pf::Dc& dc, const pf::Rect& clip, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                     std::int32_t y2);
