/*
 * Stores one instant in two forms, so displayed time and age agree.
 */
#include "model/objects/TrackPoint.h"

TrackPoint MakeTrackPoint(const LatLon& position, NavTime at)
{
    TrackPoint p;
    p.position = position;
    p.time = OleDateLocal(at);
    p.stamp = at;
    return p;
}
