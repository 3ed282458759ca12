#pragma once
// The navigation model as plain records: what the navigation database stores of every
// object, and the two passes between records and live objects.
//
// A save takes the records from the live objects under the locks (SnapshotModel) and
// writes them afterwards; a load reads every record first and only then builds the
// objects (BuildModel), so a file that fails half-way builds nothing.
//
// What is stored: every object's class, identity, creation order and fields; what only
// matters while the program runs is not (screen records, pens, the blink, the flags of a
// running update). The links of a running voyage are stored inactive: the boat's active
// mark and route and its live track, a mark's or route's link to the boat and a track's
// live flag are not stored, so a loaded model has nothing active and every worker gate
// of the boat stays as its construction leaves it: so are the boat's simulation and its
// automatic log (off), and its data items keep their values with no value current (a
// restart has heard from no device yet). The objects themselves, with their points, are
// kept.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/vessel/AlarmSignals.h"
#include "model/nmea/DevicePrecedence.h"
#include "model/core/LatLon.h"
#include "model/nmea/NmeaSink.h"

class CNavObjectManager;

namespace navdb {

// The positioned part (every CNavMarkBase).
struct PositionedRecord {
    LatLon position;
    LatLon prevPosition;
    std::int32_t nameDx = 0, nameDy = 0;
    std::int32_t descDx = 0, descDy = 0;
    std::int32_t labelFlags = 0;
    bool arrived = false;
    double arrivalRadiusKm = 0.0;
    std::int32_t symbol = 0;
    friend bool operator==(const PositionedRecord&, const PositionedRecord&) = default;
};

struct MarkRecord {
    std::int32_t routePointNumber = 0;
    bool userNamed = false;
    bool keep = false;
    double legSpeedKmh = 1.0;
    std::vector<std::uint32_t> owners; // the routes that hold the mark, in the mark's order
    friend bool operator==(const MarkRecord&, const MarkRecord&) = default;
};

struct CircleRecord {
    double radiusKm = 0.0;
    bool alarmOutside = false;
    std::int32_t penWidth = 3;
    friend bool operator==(const CircleRecord&, const CircleRecord&) = default;
};

// One place in a collection: the mark there and the leg that ends at it.
struct MemberRecord {
    std::uint32_t mark = 0;
    double legDistanceKm = -1.0;
    double legBearingDeg = -1.0;
    friend bool operator==(const MemberRecord&, const MemberRecord&) = default;
};

struct CollectionRecord {
    std::int32_t penWidth = 2;
    bool showLegLabels = true;
    double totalLengthKm = -1.0;
    std::vector<MemberRecord> members; // in order; a mark may stand in several places
    friend bool operator==(const CollectionRecord&, const CollectionRecord&) = default;
};

struct RouteRecord {
    std::uint32_t activeColor = 0;
    std::uint32_t inactiveColor = 0;
    friend bool operator==(const RouteRecord&, const RouteRecord&) = default;
};

struct TrackPointRecord {
    LatLon position;
    double time = 0.0;       // OLE date, local time
    std::int64_t stampNs = 0; // the instant, nanoseconds since the Unix epoch
    friend bool operator==(const TrackPointRecord&, const TrackPointRecord&) = default;
};

struct TrackRecord {
    std::int32_t penWidth = 1;
    double lengthKm = 0.0;
    std::uint32_t boat = 0;
    bool byCourse = false, byTime = false, byDistance = false;
    double courseChangeDeg = 0.0;
    std::int32_t intervalS = 0;
    double distanceKm = 0.0;
    double lastCourseDeg = 9999.0;
    std::int64_t lastTime = 0; // calendar seconds
    LatLon lastPosition;
    bool dropOld = false;
    std::int32_t ageMinutes = 0;
    std::vector<TrackPointRecord> points; // oldest first
    friend bool operator==(const TrackRecord&, const TrackRecord&) = default;
};

// One input device of the boat's list.
struct DeviceRecord {
    std::string talker; // two letters, or empty for any talker
    std::int32_t port = 1;
    std::int32_t timeoutS = 10;
    std::int64_t lastHeard = 0;
    std::array<std::int64_t, kNmeaDataKindCount> lastHeardByKind{};
    friend bool operator==(const DeviceRecord&, const DeviceRecord&) = default;
};

struct ItemRecord {
    double value = 0.0;
    double prevValue = 0.0;
    std::int32_t state = 0; // 0 never set, 1 no current value
    friend bool operator==(const ItemRecord&, const ItemRecord&) = default;
};

// The boat (every CNavVesselBase): its settings, alarms, items, devices and anchored lines.
struct VesselRecord {
    bool showActiveLine = true;
    bool trueBearings = true;
    std::array<bool, kAlarmCount> alarmOn{};
    std::array<std::int32_t, kAlarmCount> alarmSound{};
    double minDepthM = 0.0;
    double arrivalRadiusKm = 0.0;
    double maxXteKm = 0.0;
    std::array<ItemRecord, kNavItemCount> items{};
    std::int64_t lastLogTime = 0;
    bool acceptDeviceVariation = true;
    std::int32_t predictorTimeMs = -1;
    std::string logPath;
    std::int32_t autopilotIntervalMs = 1000;
    std::int32_t logIntervalS = 1800;
    std::int32_t drPeriodMs = 1000;
    std::vector<DeviceRecord> devices;      // first = highest precedence
    std::vector<std::uint32_t> anchoredLines;
    friend bool operator==(const VesselRecord&, const VesselRecord&) = default;
};

// An optional part kept on the heap: the parts that few objects have (the boat's, a
// track's) cost a pointer in every other record, so a snapshot of a large model stays
// small. Compares and copies by value, like std::optional.
template <class T>
class Boxed {
public:
    Boxed() = default;
    Boxed(const Boxed& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
    Boxed(Boxed&&) noexcept = default;
    Boxed& operator=(const Boxed& other)
    {
        value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
        return *this;
    }
    Boxed& operator=(Boxed&&) noexcept = default;

    T& emplace() { return *(value_ = std::make_unique<T>()); }
    bool has_value() const { return value_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    T& operator*() const { return *value_; }
    T* operator->() const { return value_.get(); }
    friend bool operator==(const Boxed& a, const Boxed& b)
    {
        return a.has_value() == b.has_value() && (!a.has_value() || *a.value_ == *b.value_);
    }

private:
    std::unique_ptr<T> value_;
};

struct ObjectRecord {
    std::uint32_t id = 0;
    std::string className;
    std::int32_t type = 0;
    std::string name;
    std::string prevName;
    std::string description;
    bool visible = true;
    std::int32_t lockState = 0;
    std::uint32_t color = 0;
    double created = 0.0; // OLE date, local time

    // The parts of the object's classes, each present exactly when the class has it.
    std::optional<PositionedRecord> positioned;
    std::optional<MarkRecord> mark;
    std::optional<CircleRecord> circle;
    std::optional<std::uint32_t> boundaryOfMark; // a boundary mark's boundary (0: none)
    std::optional<std::uint32_t> lineOfMark;     // a range/bearing mark's line (0: none)
    std::optional<CollectionRecord> collection;
    std::optional<RouteRecord> route;
    Boxed<TrackRecord> track;
    Boxed<VesselRecord> vessel;

    friend bool operator==(const ObjectRecord&, const ObjectRecord&) = default;
};

// Every object in creation order.
struct ModelRecord {
    std::vector<ObjectRecord> objects;
    friend bool operator==(const ModelRecord&, const ModelRecord&) = default;
};

// The records of every object of the manager, taken under the model lock (positions
// under their objects' locks, track points under their track's lock). A reference to an
// object the manager does not hold is left out, so that the stored references always
// name stored objects. GUI thread.
ModelRecord SnapshotModel(const CNavObjectManager& manager);

// Checks what a snapshot cannot guarantee of records read from a file: every class is a
// navigation class that can be made, has exactly the parts of its kind, identities are
// unique and not 0. Throws CorruptData.
void ValidateModel(const ModelRecord& model);

// Builds the objects into an empty manager (no identity drawn yet), oldest first, under
// their stored identities, bypassing creation and placement; then every object resolves
// its references once. A reference to an identity that no object has, or to an object of
// the wrong kind, is dropped. Each ownership is taken from the collections' member rows
// (a route's marks, a boundary's or a line's ends, the boat in an anchored line); the
// other side (a mark's owners, an end's collection, the boat's anchored lines) is derived
// from them, and every stored link that disagrees is one more reference left out. The
// numbers dropped are returned, by kind. Throws CorruptData (and
// builds nothing) when a record does not fit the class it names. GUI thread.
struct LeftOutReferences {
    int missing = 0;     // naming an identity that no object of the file has
    int disagreeing = 0; // naming an object of another kind, or a side of an ownership the other side does not confirm
    int Total() const { return missing + disagreeing; }
};
LeftOutReferences BuildModel(CNavObjectManager& manager, const ModelRecord& model);

// The load's warning of the references left out of the file at `path` (none: empty).
std::string LeftOutReferencesText(const std::string& path, const LeftOutReferences& leftOut);

} // namespace navdb
