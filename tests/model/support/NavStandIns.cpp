/*
 * Holds the process-wide event log that the recording classes append to when drawn or destroyed,
 * and the runtime-class definitions that let those classes be created dynamically.
 */
#include "tests/model/support/NavStandIns.h"

namespace navtest {

std::vector<Event>& Events()
{
    // Built on first use and shared by reference; events stay until a caller clears them.
    static std::vector<Event> events;
    return events;
}

std::vector<std::string> EventNames(const std::string& what)
{
    std::vector<std::string> names;
    for (const Event& e : Events())
        if (e.what == what)
            names.push_back(e.name);
    return names;
}

PF_IMPLEMENT_DYNCREATE(RecMark, CNavMark)
PF_IMPLEMENT_DYNCREATE(RecMOB, CNavMOB)
PF_IMPLEMENT_DYNCREATE(RecBoundaryMark, CNavBoundaryMark)
PF_IMPLEMENT_DYNCREATE(RecRangeBearingMark, CNavRangeBearingMark)
PF_IMPLEMENT_DYNCREATE(RecAnnotation, CNavDataMarkAnnotation)
PF_IMPLEMENT_DYNCREATE(RecCircle, CNavBoundaryCircle)
PF_IMPLEMENT_DYNCREATE(RecRoute, CNavRoute)
PF_IMPLEMENT_DYNCREATE(RecBoundary, CNavBoundary)
PF_IMPLEMENT_DYNCREATE(RecRangeBearing, CNavRangeBearing)
PF_IMPLEMENT_DYNCREATE(RecTrack, CNavTrack)
PF_IMPLEMENT_DYNCREATE(RecBoat, StubBoat)

} // namespace navtest
