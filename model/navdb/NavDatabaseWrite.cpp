// The navigation database's writing: the rows of the objects that differ from the last
// save replaced (every row, when the file's model is not known).
#include "model/navdb/NavDatabaseSchema.h"

#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/navdb/NavDatabaseSql.h"

namespace navdb {

namespace {

// Fills two neighbouring parameters, latitude at index and longitude at index + 1, so the caller
// goes on at index + 2. In the positioned row the calls at 2 and 4 take up 2 to 5, and the next
// bind is 6.
void BindLatLon(SqlStatement& s, int index, const LatLon& p)
{
    s.Bind(index, p.latitude).Bind(index + 1, p.longitude);
}

// Flags are stored as the integers 1 and 0.
std::int64_t B(bool v)
{
    return v ? 1 : 0;
}

// One prepared insert per table, reused for each object of a save. It only inserts: rows the file
// already has for an object must be deleted first, or the old ones would remain beside the new or
// collide with them.
class Writer {
public:
    // The inserts name no columns, so the parameter numbers have to follow the column order of the
    // tables, and their count the number of columns. A column added to the schema needs a change
    // both here and in the binds below.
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

    // Puts down the object's own row first and then one row for each part it has, parents before
    // the rows that hang on them. The seq is the object's place in the creation order and is
    // chosen by the caller; it need not equal the index in the model.
    void Write(const ObjectRecord& r, std::int64_t seq)
    {
        const auto id = std::int64_t(r.id);
        object_.Bind(1, id).Bind(2, seq).BindText(3, r.className).Bind(4, std::int64_t(r.type));
        object_.BindText(5, r.name).BindText(6, r.prevName).BindText(7, r.description);
        object_.Bind(8, B(r.visible)).Bind(9, std::int64_t(r.lockState)).Bind(10, std::int64_t(r.color));
        object_.Bind(11, r.created).Run();

        // A part the object lacks gets no row at all, rather than a row of nulls.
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
            // The index goes into the row because a table has no order of its own; it keeps the
            // sequence of the owners. The members, points and vessel lists below are numbered from
            // 0 in the same way.
            for (std::size_t i = 0; i < m->owners.size(); ++i)
                owner_.Bind(1, id).Bind(2, std::int64_t(i)).Bind(3, std::int64_t(m->owners[i])).Run();
        }
        if (const auto& c = r.circle) {
            circle_.Bind(1, id).Bind(2, c->radiusKm).Bind(3, B(c->alarmOutside));
            circle_.Bind(4, std::int64_t(c->penWidth)).Run();
        }
        // Whether the part exists decides on the row, not what the reference inside it holds.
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
            // Takes parameters 13 and 14, which is why the next bind is 15.
            BindLatLon(track_, 13, t->lastPosition);
            track_.Bind(15, B(t->dropOld)).Bind(16, std::int64_t(t->ageMinutes)).Run();
            // The points have no change tracking of their own. When a track of 5000 points gains
            // one, the whole object differs, so its rows are deleted and 5001 points are inserted
            // again.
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
    // The vessel's row goes in before its alarms, items, devices and anchored lines, which carry
    // the same id in their first column.
    void WriteVessel(std::int64_t id, const VesselRecord& v)
    {
        vessel_.Bind(1, id).Bind(2, B(v.showActiveLine)).Bind(3, B(v.trueBearings));
        vessel_.Bind(4, v.minDepthM).Bind(5, v.arrivalRadiusKm).Bind(6, v.maxXteKm).Bind(7, v.lastLogTime);
        vessel_.Bind(8, B(v.acceptDeviceVariation)).Bind(9, std::int64_t(v.predictorTimeMs)).BindText(10, v.logPath);
        vessel_.Bind(11, std::int64_t(v.autopilotIntervalMs)).Bind(12, std::int64_t(v.logIntervalS));
        vessel_.Bind(13, std::int64_t(v.drPeriodMs)).Run();
        // The sounds are read with the index of alarmOn, so alarmSound must be at least as long.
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
            // A row here is named by vessel, device index and kind index together: kind 4 of the
            // second device is bound as id, 1, 4. Reordering the kinds would change the meaning of
            // rows already saved.
            for (std::size_t k = 0; k < d.lastHeardByKind.size(); ++k)
                heard_.Bind(1, id).Bind(2, std::int64_t(i)).Bind(3, std::int64_t(k)).Bind(4, d.lastHeardByKind[k]).Run();
        }
        for (std::size_t i = 0; i < v.anchoredLines.size(); ++i)
            anchored_.Bind(1, id).Bind(2, std::int64_t(i)).Bind(3, std::int64_t(v.anchoredLines[i])).Run();
    }

    // The statements are bound again after each Run, and each insert binds its full set of
    // parameters, so no value of the previous object carries over.
    SqlStatement object_, positioned_, mark_, owner_, circle_, boundaryMark_, lineMark_, collection_, member_,
        route_, track_, point_, vessel_, alarm_, item_, device_, heard_, anchored_;
};
// Every table, with the column that names the object a row belongs to; children before
// parents, so that even an immediate check would pass.
constexpr std::pair<const char*, const char*> kRowsOfObject[] = {
    {"anchored_line", "vessel"},  {"device_heard", "vessel"},       {"device", "vessel"},
    {"vessel_item", "vessel"},    {"vessel_alarm", "vessel"},       {"vessel", "id"},
    {"track_point", "track"},     {"track", "id"},                  {"route", "id"},
    {"member", "collection"},     {"range_bearing_mark", "id"},     {"boundary_mark", "id"},
    {"circle", "id"},             {"mark_owner", "mark"},           {"collection", "id"},
    {"mark", "id"},               {"positioned", "id"},             {"object", "id"}};

// Deletes every row of one object.
class Remover {
public:
    // Table and column names cannot be bound as parameters, so they are put into the text, as in
    // "DELETE FROM member WHERE collection = ?1". Only the id is bound.
    explicit Remover(SqlConnection& db)
    {
        statements_.reserve(std::size(kRowsOfObject));
        for (const auto& [table, column] : kRowsOfObject)
            statements_.push_back(std::make_unique<SqlStatement>(
                db, std::string("DELETE FROM ") + table + " WHERE " + column + " = ?1"));
    }
    // Runs the delete of each table without asking what kind of object it was. So a part that the
    // object had at the last save and has since lost leaves no row behind.
    void Remove(std::uint32_t id)
    {
        for (auto& s : statements_)
            s->Bind(1, std::int64_t(id)).Run();
    }

private:
    std::vector<std::unique_ptr<SqlStatement>> statements_;
};

// Whether every object the file holds keeps its place: the seqs of the saved objects
// rise in the model's order, and the objects not saved yet come after all of them (new
// objects are appended at the end of the creation order).
bool SavedOrderHolds(const ModelRecord& model, const SavedModel& saved)
{
    // Below the first seq a full write gives out, which is 0.
    std::int64_t last = -1;
    bool newSeen = false;
    for (const ObjectRecord& r : model.objects) {
        const auto it = saved.at.find(r.id);
        if (it == saved.at.end()) {
            // From here on a saved object would sit behind a new one, although the new one is
            // about to get a higher seq.
            newSeen = true;
            continue;
        }
        // With saved seqs 0, 1, 2, the model order 0, 2, new holds, since gaps do no harm. The
        // orders 1, 0 and 0, new, 2 do not. Equality is refused too, so a saved object listed
        // twice leads to a full write.
        if (newSeen || it->second.seq <= last)
            return false;
        last = it->second.seq;
    }
    return true;
}

} // namespace

// Brings the file in line with the model and leaves in saved what the next call compares against.
// No transaction is begun or committed here: the deletes and inserts form one unit only if the
// caller makes them so. In the patching branch saved changes along with the rows, so after an
// exception it no longer describes the file.
void WriteModel(SqlConnection& db, ModelRecord model, std::optional<SavedModel>& saved,
                const std::function<void()>& afterObject, WriteStats* stats)
{
    WriteStats counted;
    Writer writer(db);
    if (saved && SavedOrderHolds(model, *saved)) {
        // What the file holds is patched, not made anew: no allocation for the objects
        // that stay, which are nearly all of them.
        Remover remover(db);
        for (std::size_t i = 0; i < model.objects.size(); ++i) {
            const ObjectRecord& r = model.objects[i];
            // One lookup serves both cases: an object already saved yields its entry, a new one
            // gets a fresh entry to be filled in below.
            auto [it, added] = saved->at.try_emplace(r.id);
            SavedModel::Place& place = it->second;
            if (added) {
                // Numbers are not given out twice. With seqs 0, 1, 2 saved, removing the last
                // object and adding another gives the new one 3, so it still sorts behind the
                // rest.
                place.seq = saved->nextSeq++;
                writer.Write(r, place.seq);
                ++counted.written;
            } else if (!(saved->model.objects[place.index] == r)) {
                // The comparison used place.index, which at this point still refers to the model
                // of the last save. The rows are replaced under the old seq, so a changed object
                // keeps its place in the order.
                remover.Remove(r.id);
                writer.Write(r, place.seq);
                ++counted.written;
            }
            // Must come after the comparison. If the second of three objects was deleted, the
            // third is compared at its old index 2 and then recorded at 1, its index in the model
            // that becomes the saved one below.
            place.index = i;
            place.seen = true;
            // Called for unchanged objects as well, so the calls add up to the number of objects
            // in the model.
            if (afterObject)
                afterObject();
        }
        // What the loop above did not meet is gone from the model. The exchange reads the mark and
        // clears it in one step, so the next save starts with no object marked.
        for (auto it = saved->at.begin(); it != saved->at.end();) {
            if (std::exchange(it->second.seen, false)) {
                ++it;
                continue;
            }
            remover.Remove(it->first);
            ++counted.removed;
            it = saved->at.erase(it);
        }
        // Only now may the old model go, as the comparisons needed it up to the last object.
        saved->model = std::move(model);
    } else {
        counted.full = true;
        // Empties whole tables instead of going by ids, so rows of objects that saved knows
        // nothing about go too.
        for (const auto& [table, column] : kRowsOfObject)
            db.Exec((std::string("DELETE FROM ") + table).c_str());
        SavedModel next;
        next.at.reserve(model.objects.size());
        for (std::size_t i = 0; i < model.objects.size(); ++i) {
            writer.Write(model.objects[i], std::int64_t(i));
            // Index and seq start out equal and drift apart once a later patch removes an object.
            next.at.emplace(model.objects[i].id, SavedModel::Place{i, std::int64_t(i), false});
            ++counted.written;
            if (afterObject)
                afterObject();
        }
        // The objects took 0 to size - 1. This has to be read before the model is moved from.
        next.nextSeq = std::int64_t(model.objects.size());
        next.model = std::move(model);
        // Replaced only when all rows are written; until then saved keeps its former value.
        saved = std::move(next);
    }
    if (stats)
        *stats = counted;
}

} // namespace navdb
