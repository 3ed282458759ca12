#pragma once
// The boat's symbol: seven points around the boat's view pixel (bow, the hull's four
// corners, the bow again and the heading stick), laid out for the chart's rotation and
// turned clockwise by the boat's heading on a screen whose y grows downward. Pure
// functions.
#include <array>
#include <cstdint>

#include "platform/core/Types.h"

using BoatPolygon = std::array<pf::Point, 7>;

// The symbol of heading 0 on a chart rotated by skewDeg (0 for north up), each coordinate
// rounded half away from zero.
BoatPolygon BoatSymbolModel(double skewDeg);
// The model turned by h degrees: (x cos h - y sin h, x sin h + y cos h), rounded again.
BoatPolygon RotateBoatSymbol(const BoatPolygon& model, double headingDeg);

// The angle the symbol points to: the true heading while the heading is simulated,
// computed or from a device; else the course over ground in those states; else north (a
// value held without a current source, states 0 and 1, counts as none).
// The heading is held in the boat's bearing reference (magnetic = true - variation).
double BoatSymbolAngle(std::int32_t headingState, double heading, bool trueBearings, double variationDeg,
                       std::int32_t cogState, double cog);
