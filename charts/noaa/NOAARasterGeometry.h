#pragma once
// What every NOAA raster chart answers beyond the chart interface: the unrounded image
// pixel of a position and the position of a fractional image pixel, exactly as the
// chart's own conversions compute them before they round (the view's conversions are
// these plus the origin, the zoom and the rounding). The probe program and the oracle
// tests measure the charts through it.
//
// Pure reads of the calibration: callable wherever the chart's conversions are.
#include <vector>

#include "model/core/LatLon.h"
#include "platform/core/Text.h"
#include "platform/core/Types.h"

// A full-size image pixel with fractions: x to the right, y down; pixel (0, 0) is the
// centre of the raster's first pixel, as the REF points count.
struct NOAAImagePoint {
    double x = 0.0;
    double y = 0.0;
};

class INOAARasterGeometry {
public:
    virtual LatLon ImagePointToLatLon(double x, double y) const = 0;
    virtual NOAAImagePoint LatLonToImagePoint(const LatLon& position) const = 0;

    // The image pixels of positions (a border's), each rounded half away from zero.
    std::vector<pf::Point> ImagePixelsOf(const std::vector<LatLon>& positions) const
    {
        std::vector<pf::Point> pixels;
        pixels.reserve(positions.size());
        for (const LatLon& position : positions) {
            const NOAAImagePoint p = LatLonToImagePoint(position);
            pixels.push_back({pf::RoundHalfAway(p.x), pf::RoundHalfAway(p.y)});
        }
        return pixels;
    }

protected:
    ~INOAARasterGeometry() = default;
};
