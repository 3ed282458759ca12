#pragma once
// Rhumb-line (loxodrome) range and bearing on the navigation sphere (one degree of arc =
// 111.12 km), for the rhumb-line sentences of autopilot output. Pure, any thread.
#include "model/core/Geodesy.h"
#include "model/core/LatLon.h"

// Distance (km) and constant bearing (degrees true, in [0, 360)) along the rhumb line from
// `from` to `to`, the shorter way round in longitude. Neither position may be undefined;
// latitudes at a pole are taken a hair inside it.
RangeBearing ComputeRhumbRangeBearing(const LatLon& from, const LatLon& to);
