#pragma once
// The calibration of a Mercator BSB raster: where each image pixel lies in the projected
// plane. Image pixels are those of the whole raster at full size (x to the right, y down);
// projected units are centimetres of paper at the native scale, x growing west.
//
//   projected x = leftEasting - (X cos(-skew) - Y sin(-skew)) * unitsPerPixelX
//   projected y = topNorthing - (Y cos(-skew) + X sin(-skew)) * unitsPerPixelY
//
// The calibration is fitted to ALL reference points by least squares: the header's SK=
// is rounded (half a degree off on some NOAA panels), and the extreme-point calibration
// that trusts it puts a chart's own REF points many pixels away from where they belong.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "charts/bsb/BsbHeader.h"

namespace bsb {

struct MercatorCalibration {
    std::uint32_t scale = 0;
    double unitsPerPixelX = 0.0;
    double unitsPerPixelY = 0.0;
    double leftEasting = 0.0;
    double topNorthing = 0.0;
    double skewDeg = 0.0;          // 0: north-up
    double dateLineEasting = 0.0;  // projected x of the 180th meridian

    // Full-size image pixel to position, and back (unrounded), as a frame chart converts.
    Position PixelToPosition(double x, double y) const;
    void PositionToPixel(const Position& p, double& x, double& y) const;
};

// The four corners, in the order NW, NE, SE, SW.
struct Corner {
    Position position;
    Pixel pixel;
};
using Corners = std::array<Corner, 4>;
enum CornerIndex { kNW = 0, kNE = 1, kSE = 2, kSW = 3 };

// Fits the calibration to every REF point. North-up charts (`headerSkewDeg` 0) keep skew 0
// and get their scales and origin fitted; skewed ones get the angle fitted too, starting
// from the affine fit of the points (not from the header), and the angle is given as the
// turn nearest the header's value. Nothing when the points cannot determine it: fewer
// than two distinct pixel columns and rows north-up, or points on one line when skewed.
std::optional<MercatorCalibration> FitCalibration(const std::vector<Pixel>& pixels,
                                                  const std::vector<Position>& positions, std::uint32_t scale,
                                                  double headerSkewDeg);

// The calibration that the extreme REF points and the header's SK= give on their own
// (the leftmost and rightmost points for the x scale, the topmost and bottommost for y,
// REF 1 for the origin; skewed charts by the extreme positions and the header's skew).
// Kept to measure how far that calibration is off; nothing when it divides by zero.
std::optional<MercatorCalibration> ExtremePointCalibration(const std::vector<Pixel>& pixels,
                                                           const std::vector<Position>& positions,
                                                           std::uint32_t scale, double headerSkewDeg);

// The largest distance, in pixels, between a REF point's pixel and where its position
// falls under the calibration.
double MaxRefErrorPx(const MercatorCalibration& cal, const std::vector<Pixel>& pixels,
                     const std::vector<Position>& positions);

// The chart's corners: north-up, the box around the PLY border with the pixels its
// corners fall on; skewed, the raster's own corners (0, 0), (width, 0), (width, height),
// (0, height), only the NW one with its position.
Corners ComputeCorners(const MercatorCalibration& cal, const BsbHeader& header);

// Whether the corner pixels lie on the raster (its width and height included).
bool CornersOnRaster(const Corners& corners, std::int32_t width, std::int32_t height);

// The north-up image pixel of a position, rounded half away from zero, with the date-line
// rule: when the raster's left edge lies east of Greenwich (leftEasting < 0) a position
// west of Greenwich is carried round the world.
Pixel CornerToImagePixel(const MercatorCalibration& cal, const Position& p);

} // namespace bsb
