#pragma once
// One recorded point of a track: where and when.
#include "model/core/LatLon.h"
#include "model/core/NavClock.h"

struct TrackPoint {
    LatLon position;
    double time = 0.0; // OLE date, local time (what the program shows)
    NavTime stamp;     // the instant, for age limits (free of daylight-saving changes)
};

// The point of a position recorded at an instant.
TrackPoint MakeTrackPoint(const LatLon& position, NavTime at);
