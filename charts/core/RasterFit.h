#pragma once
// The calibration of a raster in a projected plane, fitted to all of its reference points
// by least squares: a turn of the raster (its skew) with separate scales across and down.
// The one fit of the program: the BSB calibration of a Mercator chart and the polyconic
// NOAA chart both use it.
//
//   projected x = leftEasting - (X cos(-skew) - Y sin(-skew)) * unitsPerPixelX
//   projected y = topNorthing - (Y cos(-skew) + X sin(-skew)) * unitsPerPixelY
//
// (X, Y) a full-size image pixel, projected x growing WEST, y north. A header's SK= is
// rounded, and a calibration from the extreme points alone places a chart's own points
// many pixels off; the fit places them as closely as the model allows.
#include <cstdint>
#include <optional>
#include <vector>

#include "charts/core/Projection.h"
#include "platform/core/Types.h"

namespace projection {

struct RasterFit {
    double unitsPerPixelX = 0.0;
    double unitsPerPixelY = 0.0;
    double leftEasting = 0.0;   // projected x at turned column 0
    double topNorthing = 0.0;   // projected y at turned row 0
    double skewDeg = 0.0;       // 0: north-up
    double maxErrorPx = 0.0;    // the farthest reference point from where the fit puts it
};

// North-up (headerSkewDeg 0: no turn) or with the turn fitted too, starting from the
// affine fit of the points, given as the turn nearest the header's value. Nothing when the
// points cannot determine it: fewer than two distinct columns and rows, points on one
// line when skewed, or a fit whose scales are not positive.
std::optional<RasterFit> FitRaster(const std::vector<pf::Point>& pixels, const std::vector<Projected>& projected,
                                   double headerSkewDeg);

} // namespace projection
