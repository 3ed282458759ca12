#pragma once
// The boat's data items and derived values, and the vector arithmetic of its motion.
//
// An item keeps its value and the value before it (both guarded by the boat's data lock), a
// state that says where the value came from, and a received-counter that input devices
// raise so that the main timer's expiry pass can tell a fresh value from a stale one. The
// state and the counter are atomic: written without the lock, read anywhere.
#include <atomic>
#include <cstdint>

#include "model/nmea/NmeaSink.h" // NavItem, NavDataState

// The values are doubles: a value read back (a heading that turns a relative wind angle into
// a direction) keeps the precision it came with.
struct NavDataItem {
    double m_value = 0.0;     // internal units (m, km/h, degrees)
    double m_prevValue = 0.0;
    std::atomic<std::int32_t> m_state{NAV_DATA_UNSET};
    std::atomic<std::uint32_t> m_received{0};
};

// A value derived toward the active mark: the value under the boat's data lock, the state
// atomic.
struct NavDerivedValue {
    double m_value = 0.0;
    std::atomic<std::int32_t> m_state{NAV_DATA_UNSET};
};

// The items the main timer expires (all but the variation).
constexpr bool ItemExpires(NavItem item) { return item != NavItem::Variation; }

// The three motion vectors' items: the water track, the ground track and the current.
inline constexpr NavItem kMotionItems[] = {NavItem::Heading, NavItem::Stw, NavItem::Cog,
                                           NavItem::Sog,     NavItem::Set, NavItem::Drift};
constexpr bool IsMotionItem(NavItem item)
{
    for (NavItem m : kMotionItems)
        if (m == item)
            return true;
    return false;
}
// The wind's items, apparent and true.
constexpr bool IsWindItem(NavItem item)
{
    return item == NavItem::Aws || item == NavItem::Awd || item == NavItem::Tws || item == NavItem::Twd;
}

// A motion vector: east and north components in the length's unit.
struct MotionVector {
    double east = 0.0;
    double north = 0.0;
    MotionVector operator+(MotionVector o) const { return {east + o.east, north + o.north}; }
    MotionVector operator-(MotionVector o) const { return {east - o.east, north - o.north}; }
};

// A compass angle (degrees, clockwise from north) and a length.
struct CourseSpeed {
    double angleDeg = 0.0;
    double length = 0.0;
};

// The length below which a vector has no direction: angle and length are both 0.
inline constexpr double kMotionVectorZero = 0.0009;

MotionVector CourseSpeedToVector(double compassDeg, double length);
// The way back; [0, 360) in practice (a result of exactly 360 can come out of the rounding
// of the arc functions, and callers wrap where it matters).
CourseSpeed VectorToCourseSpeed(MotionVector v);

// Where the wind comes from turned into where it blows to, and back.
double TurnWindDirection(double directionDeg);
// An angle wrapped into [0, 360).
double WrapDegrees(double angleDeg);
// A bearing difference wrapped into (-180, 180].
double WrapBearingDifference(double differenceDeg);
