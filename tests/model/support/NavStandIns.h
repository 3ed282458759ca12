#pragma once
// Stand-ins of every navigation class that record their drawing and their destruction,
// so that tests see the order of layers and of teardown.
#include <string>
#include <vector>

#include "model/objects/NavBoundary.h"
#include "model/objects/NavBoundaryCircle.h"
#include "model/objects/NavBoundaryMark.h"
#include "model/objects/NavDataMarkAnnotation.h"
#include "model/objects/NavMOB.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavRangeBearing.h"
#include "model/objects/NavRangeBearingMark.h"
#include "model/objects/NavRoute.h"
#include "model/objects/NavTrack.h"
#include "tests/model/support/NavTestSupport.h"

namespace navtest {

struct Event {
    std::string what; // "draw" or "death"
    std::string name;
    friend bool operator==(const Event&, const Event&) = default;
};
// The events of the running test, in order.
std::vector<Event>& Events();
std::vector<std::string> EventNames(const std::string& what);

#define NAVTEST_STAND_IN(Name, Base)                                                               \
    class Name : public Base {                                                                     \
        PF_DECLARE_RUNTIME_CLASS(Name)                                                             \
    public:                                                                                        \
        ~Name() override { Events().push_back({"death", Label()}); }                               \
        void Draw(int view, pf::Dc& dc, const pf::Rect& clip) override                             \
        {                                                                                          \
            Events().push_back({"draw", Label()});                                                 \
            if (onDraw)                                                                            \
                onDraw(dc);                                                                        \
            Base::Draw(view, dc, clip);                                                            \
        }                                                                                          \
        std::function<void(pf::Dc&)> onDraw;                                                       \
        /* the description when set: names that the objects rewrite stay out of the log */       \
        std::string Label() const { return m_description.empty() ? m_name : m_description; }      \
    };

NAVTEST_STAND_IN(RecMark, CNavMark)
NAVTEST_STAND_IN(RecMOB, CNavMOB)
NAVTEST_STAND_IN(RecBoundaryMark, CNavBoundaryMark)
NAVTEST_STAND_IN(RecRangeBearingMark, CNavRangeBearingMark)
NAVTEST_STAND_IN(RecAnnotation, CNavDataMarkAnnotation)
NAVTEST_STAND_IN(RecCircle, CNavBoundaryCircle)
NAVTEST_STAND_IN(RecRoute, CNavRoute)
NAVTEST_STAND_IN(RecBoundary, CNavBoundary)
NAVTEST_STAND_IN(RecRangeBearing, CNavRangeBearing)
NAVTEST_STAND_IN(RecTrack, CNavTrack)
NAVTEST_STAND_IN(RecBoat, StubBoat)

// A new object of the class, named.
template <class T>
T* Make(const std::string& name)
{
    T* object = g_pNavObjects->CreateNavObject<T>();
    object->m_name = name;
    return object;
}

} // namespace navtest
