#include "model/NavDatabaseSchema.h"

#include <cmath>
#include <map>
#include <utility>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <sqlite3.h>

#include "model/NavDatabaseSql.h"

namespace navdb {

namespace {

// Every reference is checked at the commit, so rows may be written in any order.
#define NAVDB_REF(table) "REFERENCES " table "(id) DEFERRABLE INITIALLY DEFERRED"

constexpr const char* kSchema[] = {
    "CREATE TABLE object ("
    " id INTEGER PRIMARY KEY CHECK (id BETWEEN 1 AND 4294967295),"
    " seq INTEGER NOT NULL UNIQUE,"
    " class TEXT NOT NULL,"
    " type INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " prev_name TEXT NOT NULL,"
    " description TEXT NOT NULL,"
    " visible INTEGER NOT NULL,"
    " lock_state INTEGER NOT NULL,"
    " color INTEGER NOT NULL,"
    " created REAL"
    ") STRICT",

    "CREATE TABLE positioned ("
    " id INTEGER PRIMARY KEY " NAVDB_REF("object") ","
    " latitude REAL, longitude REAL, prev_latitude REAL, prev_longitude REAL,"
    " name_dx INTEGER NOT NULL, name_dy INTEGER NOT NULL,"
    " desc_dx INTEGER NOT NULL, desc_dy INTEGER NOT NULL,"
    " label_flags INTEGER NOT NULL,"
    " arrived INTEGER NOT NULL,"
    " arrival_radius_km REAL,"
    " symbol INTEGER NOT NULL"
    ") STRICT",

    "CREATE TABLE mark ("
    " id INTEGER PRIMARY KEY " NAVDB_REF("positioned") ","
    " route_point_number INTEGER NOT NULL,"
    " user_named INTEGER NOT NULL,"
    " keep INTEGER NOT NULL,"
    " leg_speed_kmh REAL"
    ") STRICT",

    "CREATE TABLE collection ("
    " id INTEGER PRIMARY KEY " NAVDB_REF("object") ","
    " pen_width INTEGER NOT NULL,"
    " show_leg_labels INTEGER NOT NULL,"
    " total_length_km REAL"
    ") STRICT",

    // The routes that hold a mark, in the mark's order.
    "CREATE TABLE mark_owner ("
    " mark INTEGER NOT NULL " NAVDB_REF("mark") ","
    " seq INTEGER NOT NULL,"
    " owner INTEGER NOT NULL " NAVDB_REF("collection") ","
    " PRIMARY KEY (mark, seq)"
    ") STRICT, WITHOUT ROWID",

    "CREATE TABLE circle ("
    " id INTEGER PRIMARY KEY " NAVDB_REF("positioned") ","
    " radius_km REAL,"
    " alarm_outside INTEGER NOT NULL,"
    " pen_width INTEGER NOT NULL"
    ") STRICT",

    "CREATE TABLE boundary_mark ("
    " id INTEGER PRIMARY KEY " NAVDB_REF("positioned") ","
    " boundary INTEGER " NAVDB_REF("collection") ""
    ") STRICT",

    "CREATE TABLE range_bearing_mark ("
    " id INTEGER PRIMARY KEY " NAVDB_REF("positioned") ","
    " line INTEGER " NAVDB_REF("collection") ""
    ") STRICT",

    // The places of a collection, in order, each with the leg that ends there; a mark
    // may stand in several collections and in several places of one.
    "CREATE TABLE member ("
    " collection INTEGER NOT NULL " NAVDB_REF("collection") ","
    " seq INTEGER NOT NULL,"
    " mark INTEGER NOT NULL " NAVDB_REF("positioned") ","
    " leg_distance_km REAL,"
    " leg_bearing_deg REAL,"
    " PRIMARY KEY (collection, seq)"
    ") STRICT, WITHOUT ROWID",
    "CREATE INDEX member_mark ON member (mark)",

    "CREATE TABLE route ("
    " id INTEGER PRIMARY KEY " NAVDB_REF("collection") ","
    " active_color INTEGER NOT NULL,"
    " inactive_color INTEGER NOT NULL"
    ") STRICT",

    "CREATE TABLE track ("
    " id INTEGER PRIMARY KEY " NAVDB_REF("object") ","
    " pen_width INTEGER NOT NULL,"
    " length_km REAL,"
    " boat INTEGER " NAVDB_REF("object") ","
    " by_course INTEGER NOT NULL, by_time INTEGER NOT NULL, by_distance INTEGER NOT NULL,"
    " course_change_deg REAL,"
    " interval_s INTEGER NOT NULL,"
    " distance_km REAL,"
    " last_course_deg REAL,"
    " last_time INTEGER NOT NULL,"
    " last_latitude REAL, last_longitude REAL,"
    " drop_old INTEGER NOT NULL,"
    " age_minutes INTEGER NOT NULL"
    ") STRICT",

    // The boat: its settings; its alarms, data items, devices and anchored lines below.
    "CREATE TABLE vessel ("
    " id INTEGER PRIMARY KEY " NAVDB_REF("positioned") ","
    " show_active_line INTEGER NOT NULL,"
    " true_bearings INTEGER NOT NULL,"
    " min_depth_m REAL, arrival_radius_km REAL, max_xte_km REAL,"
    " last_log_time INTEGER NOT NULL,"
    " accept_device_variation INTEGER NOT NULL,"
    " predictor_time_ms INTEGER NOT NULL,"
    " log_path TEXT NOT NULL,"
    " autopilot_interval_ms INTEGER NOT NULL,"
    " log_interval_s INTEGER NOT NULL,"
    " dr_period_ms INTEGER NOT NULL"
    ") STRICT",

    "CREATE TABLE vessel_alarm ("
    " vessel INTEGER NOT NULL " NAVDB_REF("vessel") ","
    " alarm INTEGER NOT NULL,"
    " is_on INTEGER NOT NULL,"
    " sound INTEGER NOT NULL,"
    " PRIMARY KEY (vessel, alarm)"
    ") STRICT, WITHOUT ROWID",

    "CREATE TABLE vessel_item ("
    " vessel INTEGER NOT NULL " NAVDB_REF("vessel") ","
    " item INTEGER NOT NULL,"
    " value REAL, prev_value REAL,"
    " state INTEGER NOT NULL,"
    " PRIMARY KEY (vessel, item)"
    ") STRICT, WITHOUT ROWID",

    // The input devices in their order of precedence.
    "CREATE TABLE device ("
    " vessel INTEGER NOT NULL " NAVDB_REF("vessel") ","
    " seq INTEGER NOT NULL,"
    " talker TEXT NOT NULL,"
    " port INTEGER NOT NULL,"
    " timeout_s INTEGER NOT NULL,"
    " last_heard INTEGER NOT NULL,"
    " PRIMARY KEY (vessel, seq)"
    ") STRICT, WITHOUT ROWID",

    // When each kind of data was last taken from a device.
    "CREATE TABLE device_heard ("
    " vessel INTEGER NOT NULL,"
    " seq INTEGER NOT NULL,"
    " kind INTEGER NOT NULL,"
    " last_heard INTEGER NOT NULL,"
    " PRIMARY KEY (vessel, seq, kind),"
    " FOREIGN KEY (vessel, seq) REFERENCES device (vessel, seq) DEFERRABLE INITIALLY DEFERRED"
    ") STRICT, WITHOUT ROWID",

    "CREATE TABLE anchored_line ("
    " vessel INTEGER NOT NULL " NAVDB_REF("vessel") ","
    " seq INTEGER NOT NULL,"
    " line INTEGER NOT NULL " NAVDB_REF("collection") ","
    " PRIMARY KEY (vessel, seq)"
    ") STRICT, WITHOUT ROWID",

    "CREATE TABLE track_point ("
    " track INTEGER NOT NULL " NAVDB_REF("track") ","
    " seq INTEGER NOT NULL,"
    " latitude REAL, longitude REAL,"
    " time REAL,"
    " stamp_ns INTEGER NOT NULL,"
    " PRIMARY KEY (track, seq)"
    ") STRICT, WITHOUT ROWID",
};

// Children before parents, so that even an immediate check would pass.
constexpr const char* kTables[] = {"anchored_line", "device_heard",  "device",        "vessel_item", "vessel_alarm",
                                   "vessel",        "track_point",   "track",         "route",       "member",
                                   "range_bearing_mark", "boundary_mark", "circle",   "mark_owner",  "collection",
                                   "mark",          "positioned",    "object"};

using SchemaRow = std::tuple<std::string, std::string, std::string, std::string>;

std::vector<SchemaRow> SchemaRows(SqlConnection& db)
{
    std::vector<SchemaRow> rows;
    SqlStatement s(db, "SELECT type, name, tbl_name, coalesce(sql, '') FROM sqlite_schema ORDER BY type, name");
    while (s.Step())
        rows.emplace_back(s.Text(0), s.Text(1), s.Text(2), s.Text(3));
    return rows;
}

// The schema rows a file of this version holds, made once in memory.
const std::vector<SchemaRow>& ExpectedSchemaRows()
{
    static const std::vector<SchemaRow> rows = [] {
        SqlConnection mem;
        mem.Open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        CreateSchema(mem);
        return SchemaRows(mem);
    }();
    return rows;
}

// --- writing -------------------------------------------------------------------------

void BindLatLon(SqlStatement& s, int index, const LatLon& p)
{
    s.Bind(index, p.latitude).Bind(index + 1, p.longitude);
}

std::int64_t B(bool v)
{
    return v ? 1 : 0;
}

class Writer {
public:
    explicit Writer(SqlConnection& db)
        : object_(db, "INSERT INTO object VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)"),
          positioned_(db, "INSERT INTO positioned VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)"),
          mark_(db, "INSERT INTO mark VALUES (?1, ?2, ?3, ?4, ?5)"),
          owner_(db, "INSERT INTO mark_owner VALUES (?1, ?2, ?3)"),
          circle_(db, "INSERT INTO circle VALUES (?1, ?2, ?3, ?4)"),
          boundaryMark_(db, "INSERT INTO boundary_mark VALUES (?1, ?2)"),
          lineMark_(db, "INSERT INTO range_bearing_mark VALUES (?1, ?2)"),
          collection_(db, "INSERT INTO collection VALUES (?1, ?2, ?3, ?4)"),
          member_(db, "INSERT INTO member VALUES (?1, ?2, ?3, ?4, ?5)"),
          route_(db, "INSERT INTO route VALUES (?1, ?2, ?3)"),
          track_(db, "INSERT INTO track VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, "
                     "?16)"),
          point_(db, "INSERT INTO track_point VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
          vessel_(db, "INSERT INTO vessel VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)"),
          alarm_(db, "INSERT INTO vessel_alarm VALUES (?1, ?2, ?3, ?4)"),
          item_(db, "INSERT INTO vessel_item VALUES (?1, ?2, ?3, ?4, ?5)"),
          device_(db, "INSERT INTO device VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
          heard_(db, "INSERT INTO device_heard VALUES (?1, ?2, ?3, ?4)"),
          anchored_(db, "INSERT INTO anchored_line VALUES (?1, ?2, ?3)")
    {
    }

    void Write(const ObjectRecord& r, std::int64_t seq)
    {
        const auto id = std::int64_t(r.id);
        object_.Bind(1, id).Bind(2, seq).BindText(3, r.className).Bind(4, std::int64_t(r.type));
        object_.BindText(5, r.name).BindText(6, r.prevName).BindText(7, r.description);
        object_.Bind(8, B(r.visible)).Bind(9, std::int64_t(r.lockState)).Bind(10, std::int64_t(r.color));
        object_.Bind(11, r.created).Run();

        if (const auto& p = r.positioned) {
            positioned_.Bind(1, id);
            BindLatLon(positioned_, 2, p->position);
            BindLatLon(positioned_, 4, p->prevPosition);
            positioned_.Bind(6, std::int64_t(p->nameDx)).Bind(7, std::int64_t(p->nameDy));
            positioned_.Bind(8, std::int64_t(p->descDx)).Bind(9, std::int64_t(p->descDy));
            positioned_.Bind(10, std::int64_t(p->labelFlags)).Bind(11, B(p->arrived));
            positioned_.Bind(12, p->arrivalRadiusKm).Bind(13, std::int64_t(p->symbol)).Run();
        }
        if (const auto& m = r.mark) {
            mark_.Bind(1, id).Bind(2, std::int64_t(m->routePointNumber)).Bind(3, B(m->userNamed));
            mark_.Bind(4, B(m->keep)).Bind(5, m->legSpeedKmh).Run();
            for (std::size_t i = 0; i < m->owners.size(); ++i)
                owner_.Bind(1, id).Bind(2, std::int64_t(i)).Bind(3, std::int64_t(m->owners[i])).Run();
        }
        if (const auto& c = r.circle) {
            circle_.Bind(1, id).Bind(2, c->radiusKm).Bind(3, B(c->alarmOutside));
            circle_.Bind(4, std::int64_t(c->penWidth)).Run();
        }
        if (r.boundaryOfMark)
            boundaryMark_.Bind(1, id).BindRef(2, *r.boundaryOfMark).Run();
        if (r.lineOfMark)
            lineMark_.Bind(1, id).BindRef(2, *r.lineOfMark).Run();
        if (const auto& k = r.collection) {
            collection_.Bind(1, id).Bind(2, std::int64_t(k->penWidth)).Bind(3, B(k->showLegLabels));
            collection_.Bind(4, k->totalLengthKm).Run();
            for (std::size_t i = 0; i < k->members.size(); ++i) {
                const MemberRecord& m = k->members[i];
                member_.Bind(1, id).Bind(2, std::int64_t(i)).Bind(3, std::int64_t(m.mark));
                member_.Bind(4, m.legDistanceKm).Bind(5, m.legBearingDeg).Run();
            }
        }
        if (const auto& route = r.route)
            route_.Bind(1, id).Bind(2, std::int64_t(route->activeColor)).Bind(3, std::int64_t(route->inactiveColor)).Run();
        if (const auto& t = r.track) {
            track_.Bind(1, id).Bind(2, std::int64_t(t->penWidth)).Bind(3, t->lengthKm).BindRef(4, t->boat);
            track_.Bind(5, B(t->byCourse)).Bind(6, B(t->byTime)).Bind(7, B(t->byDistance));
            track_.Bind(8, t->courseChangeDeg).Bind(9, std::int64_t(t->intervalS)).Bind(10, t->distanceKm);
            track_.Bind(11, t->lastCourseDeg).Bind(12, t->lastTime);
            BindLatLon(track_, 13, t->lastPosition);
            track_.Bind(15, B(t->dropOld)).Bind(16, std::int64_t(t->ageMinutes)).Run();
            for (std::size_t i = 0; i < t->points.size(); ++i) {
                const TrackPointRecord& p = t->points[i];
                point_.Bind(1, id).Bind(2, std::int64_t(i));
                BindLatLon(point_, 3, p.position);
                point_.Bind(5, p.time).Bind(6, p.stampNs).Run();
            }
        }
        if (const auto& v = r.vessel)
            WriteVessel(id, *v);
    }

private:
    void WriteVessel(std::int64_t id, const VesselRecord& v)
    {
        vessel_.Bind(1, id).Bind(2, B(v.showActiveLine)).Bind(3, B(v.trueBearings));
        vessel_.Bind(4, v.minDepthM).Bind(5, v.arrivalRadiusKm).Bind(6, v.maxXteKm).Bind(7, v.lastLogTime);
        vessel_.Bind(8, B(v.acceptDeviceVariation)).Bind(9, std::int64_t(v.predictorTimeMs)).BindText(10, v.logPath);
        vessel_.Bind(11, std::int64_t(v.autopilotIntervalMs)).Bind(12, std::int64_t(v.logIntervalS));
        vessel_.Bind(13, std::int64_t(v.drPeriodMs)).Run();
        for (std::size_t i = 0; i < v.alarmOn.size(); ++i)
            alarm_.Bind(1, id).Bind(2, std::int64_t(i)).Bind(3, B(v.alarmOn[i])).Bind(4, std::int64_t(v.alarmSound[i])).Run();
        for (std::size_t i = 0; i < v.items.size(); ++i) {
            item_.Bind(1, id).Bind(2, std::int64_t(i)).Bind(3, v.items[i].value).Bind(4, v.items[i].prevValue);
            item_.Bind(5, std::int64_t(v.items[i].state)).Run();
        }
        for (std::size_t i = 0; i < v.devices.size(); ++i) {
            const DeviceRecord& d = v.devices[i];
            device_.Bind(1, id).Bind(2, std::int64_t(i)).BindText(3, d.talker).Bind(4, std::int64_t(d.port));
            device_.Bind(5, std::int64_t(d.timeoutS)).Bind(6, d.lastHeard).Run();
            for (std::size_t k = 0; k < d.lastHeardByKind.size(); ++k)
                heard_.Bind(1, id).Bind(2, std::int64_t(i)).Bind(3, std::int64_t(k)).Bind(4, d.lastHeardByKind[k]).Run();
        }
        for (std::size_t i = 0; i < v.anchoredLines.size(); ++i)
            anchored_.Bind(1, id).Bind(2, std::int64_t(i)).Bind(3, std::int64_t(v.anchoredLines[i])).Run();
    }

    SqlStatement object_, positioned_, mark_, owner_, circle_, boundaryMark_, lineMark_, collection_, member_,
        route_, track_, point_, vessel_, alarm_, item_, device_, heard_, anchored_;
};

// --- reading -------------------------------------------------------------------------

// A stored position; a coordinate that is not a finite number makes it undefined.
LatLon ReadLatLon(const SqlStatement& s, int column)
{
    const double lat = s.Real(column);
    const double lon = s.Real(column + 1);
    if (!std::isfinite(lat) || !std::isfinite(lon))
        return LatLon();
    return LatLon(lat, lon);
}

constexpr std::int32_t kI32Min = INT32_MIN;
constexpr std::int32_t kI32Max = INT32_MAX;
constexpr std::int32_t kMaxPenWidth = 1000;
constexpr std::int32_t kMaxSymbol = 21; // the last symbol of the strips

class Reader {
public:
    explicit Reader(SqlConnection& db) : db_(db) {}

    ModelRecord Read()
    {
        ReadObjects();
        ReadPositioned();
        ReadMarks();
        ReadCircles();
        ReadMarkLinks();
        ReadCollections();
        ReadRoutes();
        ReadTracks();
        ReadVessels();
        return std::move(model_);
    }

private:
    // The record of a stored identity, or null for a part row without its object.
    ObjectRecord* Find(std::uint32_t id)
    {
        auto it = index_.find(id);
        return it == index_.end() ? nullptr : &model_.objects[it->second];
    }

    void ReadObjects()
    {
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
            if (r.id == 0 || !std::isfinite(r.created))
                throw CorruptData("object row");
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
            if (!r)
                continue;
            PositionedRecord& p = r->positioned.emplace();
            p.position = ReadLatLon(s, 1);
            p.prevPosition = ReadLatLon(s, 3);
            p.nameDx = s.Int32In(5, kI32Min, kI32Max);
            p.nameDy = s.Int32In(6, kI32Min, kI32Max);
            p.descDx = s.Int32In(7, kI32Min, kI32Max);
            p.descDy = s.Int32In(8, kI32Min, kI32Max);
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
            t.boat = s.Ref(3);
            t.byCourse = s.Bool(4);
            t.byTime = s.Bool(5);
            t.byDistance = s.Bool(6);
            t.courseChangeDeg = s.Real(7);
            t.intervalS = s.Int32In(8, kI32Min, kI32Max);
            t.distanceKm = s.Real(9);
            t.lastCourseDeg = s.Real(10);
            t.lastTime = s.Int(11);
            t.lastPosition = ReadLatLon(s, 12);
            t.dropOld = s.Bool(14);
            t.ageMinutes = s.Int32In(15, kI32Min, kI32Max);
        }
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
            const auto i = std::size_t(a.IntIn(1, 0, kAlarmCount - 1));
            r->vessel->alarmOn[i] = a.Bool(2);
            r->vessel->alarmSound[i] = a.Int32In(3, ALARM_SOUND_OFF, ALARM_SOUND_CONTINUOUS);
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
            places[{r->id, d.Int(5)}] = r->vessel->devices.size();
            r->vessel->devices.push_back(device);
        }
        SqlStatement h(db_, "SELECT vessel, seq, kind, last_heard FROM device_heard");
        while (h.Step()) {
            ObjectRecord* r = Find(h.Ref(0));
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
    std::unordered_map<std::uint32_t, std::size_t> index_;
};

} // namespace

FileKind InspectFile(SqlConnection& db)
{
    const std::int64_t applicationId = db.QueryInt("PRAGMA application_id");
    const std::int64_t version = db.QueryInt("PRAGMA user_version");
    const std::int64_t objects = db.QueryInt("SELECT count(*) FROM sqlite_schema");
    if (applicationId == 0 && version == 0 && objects == 0)
        return FileKind::Empty;
    if (applicationId != kApplicationId || version < 1)
        return FileKind::Foreign;
    if (version > kSchemaVersion)
        return FileKind::Newer;
    if (version != kSchemaVersion || SchemaRows(db) != ExpectedSchemaRows())
        return FileKind::Foreign;
    return FileKind::Current;
}

void CreateSchema(SqlConnection& db)
{
    for (const char* statement : kSchema)
        db.Exec(statement);
    db.Exec(("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str());
    db.Exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
}

void WriteModel(SqlConnection& db, const ModelRecord& model, const std::function<void()>& afterObject)
{
    for (const char* table : kTables)
        db.Exec((std::string("DELETE FROM ") + table).c_str());
    Writer writer(db);
    for (std::size_t i = 0; i < model.objects.size(); ++i) {
        writer.Write(model.objects[i], std::int64_t(i));
        if (afterObject)
            afterObject();
    }
}

ModelRecord ReadModel(SqlConnection& db)
{
    return Reader(db).Read();
}

} // namespace navdb
