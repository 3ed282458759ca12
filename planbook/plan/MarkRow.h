#pragma once
// One row of the PlanBook's Marks page: a one-leg plan from the page's start values to a
// mark (name, course, distance, travel time, arrival time), as the list shows it. Plain
// code; the page owns the start values. GUI thread (the mark and its routes are read as
// they stand).
#include <ctime>
#include <string>

#include "model/core/Geodesy.h"
#include "model/core/LatLon.h"

class CNavMark;

// The page's start values.
struct MarkPlanStart {
    LatLon position;             // undefined: nothing is computed
    double plannedSogKmh = 0;
    std::time_t startTime = 0;   // calendar seconds
    BearingReference reference;
};

// The name column's width.
inline constexpr int kMarkNameColumn = 17;

// The mark's name cut to 17 characters; a waypoint (not kept, held by a route) whose name
// is shorter than 16 characters gets ":" and the name of the first route that holds it,
// cut so that the whole stays within 17 characters. Not padded.
std::string MarkRowName(const CNavMark& mark);

// "%-17.17s\t%-5.5s\t%9.9s\t%8.8s\t%11.11s": the name, the course, the distance, the time
// ("%02dh %02dm", or " inf " at no speed) and the arrival ("%02d/%02d-%02d:%02d", or
// "      never"). From an undefined start, or to a mark at an undefined position, the four
// values are "---".
std::string FormatMarkRow(const CNavMark& mark, const MarkPlanStart& start);
