#pragma once
// Rows of the PlanBook's Tracks and Boundaries pages. Plain code over the model. A track
// row may be built while the boat's recording thread appends to the track: the vessel's
// position is read first under its own lock, then the track's count, last point and length
// together under the point lock, and no other lock is taken meanwhile.
#include <string>

class CNavBoundary;
class CNavTrack;

// The length a track row shows, km: the recorded length, plus the distance from the last
// point to the boat for the live track only (the line the chart draws to the boat); a
// finished track keeps its recorded length as the boat moves on.
struct TrackRowValues {
    std::string vesselName; // empty when the track has no vessel
    int pointCount = 0;
    double lengthKm = 0;
};
TrackRowValues TrackRowOf(const CNavTrack& track);

// "%-20.20s\t%-35.35s\t%5d\t%5.1lf %-5.5s": the vessel's name, the track's name, the number
// of points, the length in the display distance unit and the unit's name.
std::string FormatTrackRow(const CNavTrack& track);

// "%.150s\t%.2lf %-10s": the boundary's name, its total length in the display distance
// unit and the unit's name.
std::string FormatBoundaryRow(const CNavBoundary& boundary);
