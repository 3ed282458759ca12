#pragma once
// A sailor's whole library of marks for the scale benchmarks: `marks` marks spread evenly
// over a box of positions, half of them (at most ten a route) in routes of ten, the rest
// standing alone and named, put into the object manager as the navigation database's load
// puts them (each under an identity of its own, with no settings written per object), and
// written to a navigation database when asked.
#include <cmath>
#include <cstdint>
#include <string>

#include "model/core/LatLon.h"
#include "model/navdb/NavDatabase.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRoute.h"

namespace bench {

struct ScaleModel {
    int marks = 20000;
    int marksPerRoute = 10;
    LatLon north{0, 0}; // the box's north-west corner (longitude positive west)
    double latitudeSpan = 1.0;
    double longitudeSpan = 1.0;
};

inline std::uint32_t& ScaleIdentity()
{
    static std::uint32_t id = 0x40000000u;
    return id;
}

template <class T>
T* AdoptNew()
{
    auto made = T::ClassObject().CreateObject();
    auto* object = static_cast<T*>(made.release());
    while (!g_pNavObjects->AdoptLoadedObject(object, ++ScaleIdentity())) {
    }
    return object;
}

// The objects into g_pNavObjects; the number of routes made.
inline int BuildScaleModel(const ScaleModel& m)
{
    const int side = std::max(1, int(std::ceil(std::sqrt(double(m.marks)))));
    const auto at = [&](int i) {
        return LatLon(m.north.latitude - m.latitudeSpan * ((i / side) + 0.5) / side,
                      m.north.longitude - m.longitudeSpan * ((i % side) + 0.5) / side);
    };
    const int inRoutes = (m.marks / 2) / m.marksPerRoute * m.marksPerRoute;
    int routes = 0;
    for (int i = 0; i < inRoutes; i += m.marksPerRoute) {
        auto* route = AdoptNew<CNavRoute>();
        route->Rename("Route " + std::to_string(++routes));
        for (int k = 0; k < m.marksPerRoute; ++k) {
            auto* mark = AdoptNew<CNavMark>();
            mark->InitNew(route->SelfRef(), at(i + k), false);
            route->InsertMark(mark);
        }
    }
    for (int i = inRoutes; i < m.marks; ++i) {
        auto* mark = AdoptNew<CNavMark>();
        mark->InitNew(CNavObjRef(), at(i), true);
        mark->Rename("Mark " + std::to_string(i - inRoutes + 1));
    }
    return routes;
}

// The model as it stands written to the navigation database at `path`.
inline bool SaveScaleModel(const std::string& path)
{
    CNavDatabase database(path);
    return database.Save(*g_pNavObjects);
}

} // namespace bench
