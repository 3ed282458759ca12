// The navigation database's reading: every row into records, each value checked where it
// is read.
#include "model/navdb/NavDatabaseSchema.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/core/LatLon.h"
#include "model/navdb/NavDatabaseSql.h"

namespace navdb {

namespace {

// A stored position; a coordinate that is not a finite number makes it undefined. A
// damaged coordinate far out of range (a flipped exponent bit) is brought into range as
// a typed one is, so that no pixel computed from it can overflow.
LatLon ReadLatLon(const SqlStatement& s, int column)
{
    const double lat = s.Real(column);
    const double lon = s.Real(column + 1);
    // Either coordinate being NaN or infinite discards both, so a position is never half usable.
    // The test comes first because clamping or wrapping such a value would not yield a meaningful
    // coordinate.
    if (!std::isfinite(lat) || !std::isfinite(lon))
        return LatLon();
    // Each coordinate is compared with the undefined marker on its own and then passes unchanged,
    // as clamping or wrapping could turn the marker into an ordinary coordinate.
    return LatLon(lat == LATLON_UNDEFINED ? lat : ClampLatitude(lat), lon == LATLON_UNDEFINED ? lon : WrapLongitude(lon));
}

// A label's offset from its symbol, in pixels. Labels are dragged within a window, so a
// larger offset is damage; it is held to this reach rather than refuse the file, so that
// no label corner computed from it can overflow.
constexpr std::int32_t kMaxLabelOffsetPx = 32767;

// The column is read as 64 bits and clamped before it is narrowed, so a huge value cannot wrap
// into a plausible small one: 40000 becomes 32767 and -100000 becomes -32767.
std::int32_t LabelOffset(const SqlStatement& s, int column)
{
    return std::int32_t(std::clamp<std::int64_t>(s.Int(column), -kMaxLabelOffsetPx, kMaxLabelOffsetPx));
}

// These two are passed as bounds for columns that have no narrower range of their own, so that
// only the fit into 32 bits matters.
constexpr std::int32_t kI32Min = INT32_MIN;
constexpr std::int32_t kI32Max = INT32_MAX;
constexpr std::int32_t kMaxPenWidth = 1000;
constexpr std::int32_t kMaxSymbol = 21; // the last symbol of the strips

// Collects the rows of many tables into one ModelRecord. Rows of the object table create the
// records; rows of the other tables are matched by identity and fill in parts of them. A reader
// serves for one Read, which moves the model out.
class Reader {
public:
    explicit Reader(SqlConnection& db) : db_(db) {}

    ModelRecord Read()
    {
        // Must run first: the other readers find their record through the index it fills, and with
        // an empty index they would skip their rows without an error.
        ReadObjects();
        ReadPositioned();
        ReadMarks();
        ReadCircles();
        ReadMarkLinks();
        ReadCollections();
        ReadRoutes();
        ReadTracks();
        ReadVessels();
        // A member is not moved implicitly on return, so without std::move the whole model would
        // be copied. Afterwards index_ no longer matches model_.
        return std::move(model_);
    }

private:
    // The record of a stored identity, or null for a part row without its object.
    ObjectRecord* Find(std::uint32_t id)
    {
        auto it = index_.find(id);
        // The pointer leads into the objects vector. It stays valid during the later readers
        // because only ReadObjects appends to that vector.
        return it == index_.end() ? nullptr : &model_.objects[it->second];
    }

    void ReadObjects()
    {
        // The order by seq becomes the order of model_.objects; the record itself gets no seq, so
        // its place in the vector is what carries the stored order.
        SqlStatement s(db_, "SELECT id, class, type, name, prev_name, description, visible, lock_state, color, "
                            "created FROM object ORDER BY seq");
        while (s.Step()) {
            ObjectRecord r;
            r.id = s.Ref(0);
            r.className = s.Text(1);
            r.type = s.Int32In(2, 0, 11);
            r.name = s.Text(3);
            r.prevName = s.Text(4);
            r.description = s.Text(5);
            r.visible = s.Bool(6);
            r.lockState = s.Int32In(7, 0, 2);
            r.color = std::uint32_t(s.IntIn(8, 0, 0xFFFFFF));
            r.created = s.Real(9);
            // Identity 0 means "no object" in the references read below, where a 0 owner, member
            // or line is skipped, so no object may bear it.
            if (r.id == 0 || !std::isfinite(r.created))
                throw CorruptData("object row");
            // The size before the push_back is the position this record is about to get: 0 for the
            // first object, 1 for the second. emplace leaves an existing entry alone and reports
            // false, which is how a repeated identity shows.
            if (!index_.emplace(r.id, model_.objects.size()).second)
                throw CorruptData("identity twice");
            model_.objects.push_back(std::move(r));
        }
    }

    void ReadPositioned()
    {
        SqlStatement s(db_, "SELECT id, latitude, longitude, prev_latitude, prev_longitude, name_dx, name_dy, "
                            "desc_dx, desc_dy, label_flags, arrived, arrival_radius_km, symbol FROM positioned");
        while (s.Step()) {
            ObjectRecord* r = Find(s.Ref(0));
            // A part row whose object is absent is passed over rather than refused; the other part
            // tables are treated the same way.
            if (!r)
                continue;
            // The part exists only once its row is found, so an empty optional later tells that
            // the object had no such row.
            PositionedRecord& p = r->positioned.emplace();
            p.position = ReadLatLon(s, 1);
            // ReadLatLon takes two adjacent columns, here 3 and 4 after 1 and 2 for the position,
            // which is why the label offsets start at 5.
            p.prevPosition = ReadLatLon(s, 3);
            p.nameDx = LabelOffset(s, 5);
            p.nameDy = LabelOffset(s, 6);
            p.descDx = LabelOffset(s, 7);
            p.descDy = LabelOffset(s, 8);
            p.labelFlags = s.Int32In(9, 0, 3);
            p.arrived = s.Bool(10);
            p.arrivalRadiusKm = s.Real(11);
            p.symbol = s.Int32In(12, 0, kMaxSymbol);
        }
    }

    void ReadMarks()
    {
        SqlStatement s(db_, "SELECT id, route_point_number, user_named, keep, leg_speed_kmh FROM mark");
        while (s.Step()) {
            ObjectRecord* r = Find(s.Ref(0));
            if (!r)
                continue;
            MarkRecord& m = r->mark.emplace();
            m.routePointNumber = s.Int32In(1, kI32Min, kI32Max);
            m.userNamed = s.Bool(2);
            m.keep = s.Bool(3);
            m.legSpeedKmh = s.Real(4);
        }
        // Runs after the mark rows, since an owner is added only to a record that already has its
        // mark part. Sorting by seq within a mark keeps the owners in stored order.
        SqlStatement o(db_, "SELECT mark, owner FROM mark_owner ORDER BY mark, seq");
        while (o.Step()) {
            ObjectRecord* r = Find(o.Ref(0));
            const std::uint32_t owner = o.Ref(1);
            if (r && r->mark && owner != 0)
                r->mark->owners.push_back(owner);
        }
    }

    void ReadCircles()
    {
        SqlStatement s(db_, "SELECT id, radius_km, alarm_outside, pen_width FROM circle");
        while (s.Step())
            if (ObjectRecord* r = Find(s.Ref(0)))
                r->circle = CircleRecord{s.Real(1), s.Bool(2), s.Int32In(3, 0, kMaxPenWidth)};
    }

    // Both links are set directly on the object record, so they do not depend on its mark part
    // having been read.
    void ReadMarkLinks()
    {
        SqlStatement b(db_, "SELECT id, boundary FROM boundary_mark");
        while (b.Step())
            if (ObjectRecord* r = Find(b.Ref(0)))
                r->boundaryOfMark = b.Ref(1);
        SqlStatement l(db_, "SELECT id, line FROM range_bearing_mark");
        while (l.Step())
            if (ObjectRecord* r = Find(l.Ref(0)))
                r->lineOfMark = l.Ref(1);
    }

    void ReadCollections()
    {
        SqlStatement s(db_, "SELECT id, pen_width, show_leg_labels, total_length_km FROM collection");
        while (s.Step())
            if (ObjectRecord* r = Find(s.Ref(0)))
                r->collection = CollectionRecord{s.Int32In(1, 0, kMaxPenWidth), s.Bool(2), s.Real(3), {}};
        SqlStatement m(db_, "SELECT collection, mark, leg_distance_km, leg_bearing_deg FROM member "
                            "ORDER BY collection, seq");
        while (m.Step()) {
            ObjectRecord* r = Find(m.Ref(0));
            const std::uint32_t mark = m.Ref(1);
            // Only a 0 mark is dropped here; whether the mark's identity belongs to an object is
            // not looked up at this point.
            if (r && r->collection && mark != 0)
                r->collection->members.push_back({mark, m.Real(2), m.Real(3)});
        }
    }

    void ReadRoutes()
    {
        SqlStatement s(db_, "SELECT id, active_color, inactive_color FROM route");
        while (s.Step())
            if (ObjectRecord* r = Find(s.Ref(0)))
                r->route = RouteRecord{std::uint32_t(s.IntIn(1, 0, 0xFFFFFF)), std::uint32_t(s.IntIn(2, 0, 0xFFFFFF))};
    }

    void ReadTracks()
    {
        SqlStatement s(db_, "SELECT id, pen_width, length_km, boat, by_course, by_time, by_distance, "
                            "course_change_deg, interval_s, distance_km, last_course_deg, last_time, last_latitude, "
                            "last_longitude, drop_old, age_minutes FROM track");
        while (s.Step()) {
            ObjectRecord* r = Find(s.Ref(0));
            if (!r)
                continue;
            TrackRecord& t = r->track.emplace();
            t.penWidth = s.Int32In(1, 0, kMaxPenWidth);
            t.lengthKm = s.Real(2);
            // The boat is kept as an identity, not resolved to a record.
            t.boat = s.Ref(3);
            t.byCourse = s.Bool(4);
            t.byTime = s.Bool(5);
            t.byDistance = s.Bool(6);
            t.courseChangeDeg = s.Real(7);
            t.intervalS = s.Int32In(8, kI32Min, kI32Max);
            t.distanceKm = s.Real(9);
            t.lastCourseDeg = s.Real(10);
            t.lastTime = s.Int(11);
            // Takes columns 12 and 13, so the next field is read from column 14.
            t.lastPosition = ReadLatLon(s, 12);
            t.dropOld = s.Bool(14);
            t.ageMinutes = s.Int32In(15, kI32Min, kI32Max);
        }
        // Points are appended in seq order within each track, and their place in the list is the
        // only trace of that order.
        SqlStatement p(db_, "SELECT track, latitude, longitude, time, stamp_ns FROM track_point ORDER BY track, seq");
        while (p.Step()) {
            ObjectRecord* r = Find(p.Ref(0));
            if (r && r->track)
                r->track->points.push_back({ReadLatLon(p, 1), p.Real(3), p.Int(4)});
        }
    }

    void ReadVessels()
    {
        SqlStatement s(db_, "SELECT id, show_active_line, true_bearings, min_depth_m, arrival_radius_km, max_xte_km, "
                            "last_log_time, accept_device_variation, predictor_time_ms, log_path, "
                            "autopilot_interval_ms, log_interval_s, dr_period_ms FROM vessel");
        while (s.Step()) {
            ObjectRecord* r = Find(s.Ref(0));
            if (!r)
                continue;
            VesselRecord& v = r->vessel.emplace();
            v.showActiveLine = s.Bool(1);
            v.trueBearings = s.Bool(2);
            v.minDepthM = s.Real(3);
            v.arrivalRadiusKm = s.Real(4);
            v.maxXteKm = s.Real(5);
            v.lastLogTime = s.Int(6);
            v.acceptDeviceVariation = s.Bool(7);
            // The lower bound is -1 here, while the other whole-number settings of this row start
            // at 0.
            v.predictorTimeMs = s.Int32In(8, -1, kI32Max);
            v.logPath = s.Text(9);
            v.autopilotIntervalMs = s.Int32In(10, 0, kI32Max);
            v.logIntervalS = s.Int32In(11, 0, kI32Max);
            v.drPeriodMs = s.Int32In(12, 0, kI32Max);
        }
        // Every alarm and every item has its row: a boat without them is not whole.
        std::unordered_map<std::uint32_t, int> alarms, items;
        SqlStatement a(db_, "SELECT vessel, alarm, is_on, sound FROM vessel_alarm");
        while (a.Step()) {
            ObjectRecord* r = Find(a.Ref(0));
            if (!r || !r->vessel)
                continue;
            // The bounds matter beyond validation: the number indexes two fixed arrays, whose last
            // element is kAlarmCount - 1.
            const auto i = std::size_t(a.IntIn(1, 0, kAlarmCount - 1));
            r->vessel->alarmOn[i] = a.Bool(2);
            r->vessel->alarmSound[i] = a.Int32In(3, ALARM_SOUND_OFF, ALARM_SOUND_CONTINUOUS);
            // Rows are counted, not distinct alarm numbers, so the check below relies on a vessel
            // having one row per alarm.
            ++alarms[r->id];
        }
        SqlStatement it(db_, "SELECT vessel, item, value, prev_value, state FROM vessel_item");
        while (it.Step()) {
            ObjectRecord* r = Find(it.Ref(0));
            if (!r || !r->vessel)
                continue;
            const auto i = std::size_t(it.IntIn(1, 0, kNavItemCount - 1));
            r->vessel->items[i] = {it.Real(2), it.Real(3), it.Int32In(4, NAV_DATA_UNSET, NAV_DATA_DEVICE)};
            ++items[r->id];
        }
        // operator[] gives 0 for a boat that had no rows at all, so that boat fails the comparison
        // as well. Objects without a vessel part are not tested.
        for (const ObjectRecord& r : model_.objects)
            if (r.vessel && (alarms[r.id] != kAlarmCount || items[r.id] != kNavItemCount))
                throw CorruptData("a boat without all its alarms and items");

        SqlStatement d(db_, "SELECT vessel, talker, port, timeout_s, last_heard, seq FROM device ORDER BY vessel, seq");
        std::map<std::pair<std::uint32_t, std::int64_t>, std::size_t> places; // (boat, seq): index in its list
        while (d.Step()) {
            ObjectRecord* r = Find(d.Ref(0));
            if (!r || !r->vessel)
                continue;
            DeviceRecord device;
            device.talker = d.Text(1);
            if (device.talker.size() > 2)
                throw CorruptData("a talker of more than two letters");
            device.port = d.Int32In(2, 1, 32);
            device.timeoutS = d.Int32In(3, 0, kI32Max);
            device.lastHeard = d.Int(4);
            // Stored seq numbers may have gaps, list positions do not. If a boat's devices have
            // seq 0 and 4, they get places 0 and 1, and a device_heard row with seq 4 then updates
            // devices[1]. The size is taken before the push_back, so it is the new device's place.
            places[{r->id, d.Int(5)}] = r->vessel->devices.size();
            r->vessel->devices.push_back(device);
        }
        SqlStatement h(db_, "SELECT vessel, seq, kind, last_heard FROM device_heard");
        while (h.Step()) {
            ObjectRecord* r = Find(h.Ref(0));
            // find, unlike operator[], adds nothing for an unknown pair, so a heard row without
            // its device is recognised and skipped.
            auto place = places.find({h.Ref(0), h.Int(1)});
            if (!r || !r->vessel || place == places.end())
                continue;
            r->vessel->devices[place->second].lastHeardByKind[std::size_t(h.IntIn(2, 0, kNmeaDataKindCount - 1))] =
                h.Int(3);
        }
        SqlStatement l(db_, "SELECT vessel, line FROM anchored_line ORDER BY vessel, seq");
        while (l.Step()) {
            ObjectRecord* r = Find(l.Ref(0));
            const std::uint32_t line = l.Ref(1);
            if (r && r->vessel && line != 0)
                r->vessel->anchoredLines.push_back(line);
        }
    }

    SqlConnection& db_;
    ModelRecord model_;
    // Holds positions instead of pointers because the vector may reallocate while ReadObjects
    // appends. Removing or reordering objects during the read would make the entries wrong.
    std::unordered_map<std::uint32_t, std::size_t> index_;
};

} // namespace

// Issues many separate SELECTs, so the caller should hold a transaction to have them see one
// state; Load calls it under BEGIN EXCLUSIVE. When CorruptData is thrown, the partly filled model
// is destroyed with the reader and the caller gets none of it.
ModelRecord ReadModel(SqlConnection& db)
{
    return Reader(db).Read();
}

} // namespace navdb
