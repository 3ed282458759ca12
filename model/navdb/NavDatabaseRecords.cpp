/*
 * Copies the live navigation model into plain records and builds a model back from such records.
 * SnapshotModel, under the model lock, turns each object into an ObjectRecord with an optional
 * part for each kind of class the object belongs to. BuildModel goes the other way: it validates
 * the records, makes all the objects, fills and adopts them one by one, and only then resolves
 * their references. Links travel as ids, with 0 for none, and on the way back Ownership settles
 * the two-sided ones while ReferenceFilter checks a track's boat. Links that do not hold up are
 * counted instead of failing the load, and LeftOutReferencesText words those counts. A field added
 * to Snapshot has to be added to Fill too.
 */
#include "model/navdb/NavDatabaseRecords.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "model/vessel/NavBoat.h"
#include "model/objects/NavBoundary.h"
#include "model/objects/NavBoundaryCircle.h"
#include "model/objects/NavBoundaryMark.h"
#include "model/navdb/NavDatabaseSql.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRangeBearing.h"
#include "model/objects/NavRangeBearingMark.h"
#include "model/objects/NavRoute.h"
#include "model/objects/NavTrack.h"
#include "model/vessel/NavVesselLink.h"
#include "platform/core/Text.h"

namespace navdb {

namespace {

// --- snapshot ------------------------------------------------------------------------

// The identity of a referenced object, or 0 when the manager does not hold it.
std::uint32_t LiveId(const CNavObjectManager& manager, const CNavObjRef& ref)
{
    return ref.m_id != 0 && manager.FindObject(ref.m_id) ? ref.m_id : 0;
}

// A data item's state after a restart, which has no current value yet. What a device
// gave, or what was computed from it, is no longer shown (the value is held); what the user
// gave is the value held (NAV_DATA_NONE), as when dead reckoning is switched off.
std::int32_t StoredItemState(std::int32_t state)
{
    // Runs when a snapshot is taken and again in Fill, so the mapping has to be stable when
    // repeated: a simulated item becomes NAV_DATA_NONE the first time and stays so the second, and
    // NAV_DATA_UNSET falls to the default and stays unset.
    switch (state) {
    case NAV_DATA_SIMULATED:
    case NAV_DATA_NONE:
        return NAV_DATA_NONE;
    default:
        return NAV_DATA_UNSET;
    }
}

// Whole nanoseconds since the epoch of NavTime's own clock, so that a track point's stamp does not
// depend on that clock's tick: 1.5 s after the epoch gives 1500000000.
std::int64_t StampNs(NavTime t)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// The inverse of StampNs. duration_cast cuts towards zero where the clock ticks more coarsely than
// a nanosecond, but a value that StampNs made from the same clock is a whole number of its ticks
// and comes back exactly.
NavTime TimeOfStamp(std::int64_t ns)
{
    return NavTime(std::chrono::duration_cast<NavTime::duration>(std::chrono::nanoseconds(ns)));
}

// Tests the object against each kind in turn with dynamic_cast, so an object that passes several
// tests gets several parts. The parts set here must be the ones PartsOf derives from the class
// name, or ValidateModel will refuse the model when it is loaded. The caller holds the model lock.
ObjectRecord Snapshot(const CNavObjectManager& manager, const CNavObject& object)
{
    ObjectRecord r;
    r.id = object.Id();
    r.className = std::string(object.GetRuntimeClass().Name());
    r.type = object.m_type;
    r.name = object.m_name;
    r.prevName = object.m_prevName;
    r.description = object.m_description;
    r.visible = object.m_visible;
    r.lockState = object.m_lockState;
    r.color = object.m_color;
    r.created = object.m_created;

    if (const auto* p = dynamic_cast<const CNavMarkBase*>(&object)) {
        PositionedRecord& pr = r.positioned.emplace();
        {
            // Both under one hold: a worker may move the object meanwhile (the boat).
            std::scoped_lock lock(p->m_positionLock);
            pr.position = p->m_position;
            pr.prevPosition = p->m_prevPosition;
        }
        pr.nameDx = p->m_nameOffset.x;
        pr.nameDy = p->m_nameOffset.y;
        pr.descDx = p->m_descOffset.x;
        pr.descDy = p->m_descOffset.y;
        pr.labelFlags = p->m_labelFlags;
        // m_arrived is read with load() because it is atomic and not covered by the position lock
        // above.
        pr.arrived = p->m_arrived.load();
        pr.arrivalRadiusKm = p->m_arrivalRadius;
        pr.symbol = p->m_symbol;
    }
    if (const auto* m = dynamic_cast<const CNavMark*>(&object)) {
        MarkRecord& mr = r.mark.emplace();
        mr.routePointNumber = m->m_routePointNumber;
        mr.userNamed = m->m_userNamed;
        mr.keep = m->m_keep;
        mr.legSpeedKmh = m->m_legSpeed;
        for (const CNavObjRef& owner : m->m_owners)
            if (const std::uint32_t id = LiveId(manager, owner))
                mr.owners.push_back(id);
    }
    if (const auto* c = dynamic_cast<const CNavBoundaryCircle*>(&object))
        r.circle = CircleRecord{c->m_radius, c->m_alarmOutside, c->m_penWidth};
    // The optional is set even when LiveId gives 0. Its presence says that the object is of this
    // kind, which ValidateModel checks, and the 0 inside says that it has no boundary at present.
    // The same holds for lineOfMark below.
    if (const auto* b = dynamic_cast<const CNavBoundaryMark*>(&object))
        r.boundaryOfMark = LiveId(manager, b->m_boundary);
    if (const auto* l = dynamic_cast<const CNavRangeBearingMark*>(&object))
        r.lineOfMark = LiveId(manager, l->m_line);
    if (const auto* k = dynamic_cast<const CNavCollectionBase*>(&object)) {
        CollectionRecord& cr = r.collection.emplace();
        cr.penWidth = k->m_penWidth;
        cr.showLegLabels = k->m_showLegLabels;
        cr.totalLengthKm = k->m_totalLength;
        // m_marks and m_legs run in parallel by index, so the leg is looked up with the original i
        // and not with the position in the output. With marks 5, 9, 7 where 9 no longer exists,
        // the members are 5 and 7, and 7 still carries leg 2. Lengths and bearings are copied as
        // they stand, not computed again without the dropped mark.
        for (std::size_t i = 0; i < k->m_marks.size(); ++i) {
            const std::uint32_t id = LiveId(manager, k->m_marks[i]);
            if (id == 0)
                continue;
            // A distance and bearing of -1 stand for a mark without a leg entry, which happens
            // when m_legs is shorter than m_marks.
            MemberRecord member{id, -1.0, -1.0};
            if (i < k->m_legs.size()) {
                member.legDistanceKm = k->m_legs[i].m_distance;
                member.legBearingDeg = k->m_legs[i].m_bearing;
            }
            cr.members.push_back(member);
        }
    }
    if (const auto* route = dynamic_cast<const CNavRoute*>(&object)) {
        // This block has to come after the general fields, since it overwrites the colour copied
        // there while the route is active.
        r.route = RouteRecord{route->m_activeColor, route->m_inactiveColor};
        // Stored inactive: the colour the route has once the boat lets it go.
        if (route->IsActive())
            r.color = route->m_inactiveColor;
    }
    if (const auto* t = dynamic_cast<const CNavTrack*>(&object)) {
        TrackRecord& tr = r.track.emplace();
        tr.penWidth = t->m_penWidth;
        tr.boat = LiveId(manager, t->m_boat);
        tr.byCourse = t->m_byCourse;
        tr.byTime = t->m_byTime;
        tr.byDistance = t->m_byDistance;
        tr.courseChangeDeg = t->m_courseChange;
        tr.intervalS = t->m_interval;
        tr.distanceKm = t->m_distance;
        tr.lastCourseDeg = t->m_lastCourse;
        // Widened to 64 bits so that the record does not depend on the platform's size of time_t;
        // Fill casts it back.
        tr.lastTime = std::int64_t(t->m_lastTime);
        tr.lastPosition = t->m_lastPosition;
        tr.dropOld = t->m_dropOld;
        tr.ageMinutes = t->m_ageMinutes;
        // Points and length together: the recorder appends only under the model lock,
        // which the caller holds.
        tr.lengthKm = t->Length();
        for (const TrackPoint& p : t->Points())
            tr.points.push_back({p.position, p.time, StampNs(p.stamp)});
    }
    if (const auto* v = dynamic_cast<const CNavVesselBase*>(&object)) {
        VesselRecord& vr = r.vessel.emplace();
        vr.showActiveLine = v->m_showActiveLine;
        vr.trueBearings = v->m_trueBearings;
        for (std::size_t i = 0; i < std::size_t(kAlarmCount); ++i) {
            vr.alarmOn[i] = v->m_alarmOn[i];
            vr.alarmSound[i] = v->m_alarmSound[i];
        }
        vr.minDepthM = v->m_minDepth;
        vr.arrivalRadiusKm = v->m_arrivalRadius;
        vr.maxXteKm = v->m_maxXte;
        for (std::size_t i = 0; i < std::size_t(kNavItemCount); ++i) {
            const auto [value, prev] = v->ItemValues(NavItem(i));
            vr.items[i] = {value, prev, StoredItemState(v->ItemState(NavItem(i)))};
        }
        vr.lastLogTime = v->m_lastLogTime;
        vr.acceptDeviceVariation = v->m_acceptDeviceVariation;
        vr.predictorTimeMs = v->m_predictorTime;
        vr.logPath = v->LogPath();
        vr.autopilotIntervalMs = v->m_autopilotInterval;
        vr.logIntervalS = v->m_logInterval;
        vr.drPeriodMs = v->m_drPeriod;
        // m_talker is a pair of characters that need not end in a zero, so strnlen stops after
        // two: "GP" is stored whole, and a code with a zero in second place becomes a string of
        // one character.
        for (const CDevicePrecedence& d : v->DevicePrecedence())
            vr.devices.push_back({std::string(d.m_talker, strnlen(d.m_talker, 2)), d.m_port, d.m_timeout,
                                  d.m_lastHeard, d.m_lastHeardByKind});
        // Lines that the manager no longer holds are dropped, as LiveId does for single
        // references, but here the list has plain ids to begin with.
        for (std::uint32_t id : v->AnchoredLineIds())
            if (manager.FindObject(id))
                vr.anchoredLines.push_back(id);
    }
    return r;
}

// --- validation ----------------------------------------------------------------------

struct ClassParts {
    // One flag for each optional part of ObjectRecord. PartsOf and ValidateModel fill it by
    // position, so a flag that is added or moved has to be added or moved in both lists as well;
    // two swapped bools would still compile.
    bool positioned, mark, circle, boundaryMark, lineMark, collection, route, track, vessel;
    friend bool operator==(const ClassParts&, const ClassParts&) = default;
};

// Asks the runtime class rather than an object, so the records can be checked before a single
// object is made.
ClassParts PartsOf(const pf::RuntimeClass& cls)
{
    return {cls.IsDerivedFrom(CNavMarkBase::ClassObject()),
            cls.IsDerivedFrom(CNavMark::ClassObject()),
            cls.IsDerivedFrom(CNavBoundaryCircle::ClassObject()),
            cls.IsDerivedFrom(CNavBoundaryMark::ClassObject()),
            cls.IsDerivedFrom(CNavRangeBearingMark::ClassObject()),
            cls.IsDerivedFrom(CNavCollectionBase::ClassObject()),
            cls.IsDerivedFrom(CNavRoute::ClassObject()),
            cls.IsDerivedFrom(CNavTrack::ClassObject()),
            cls.IsDerivedFrom(CNavVesselBase::ClassObject())};
}

// The class returned is known, derives from CNavObject and can be created; everything else throws
// CorruptData. BuildModel relies on this when it calls CreateObject straight on the result.
const pf::RuntimeClass& NavigationClass(const std::string& name)
{
    const pf::RuntimeClass* cls = pf::RuntimeClass::Find(name);
    if (!cls || !cls->IsDerivedFrom(CNavObject::ClassObject()) || !cls->CanCreate())
        throw CorruptData("no navigation class " + name);
    return *cls;
}

// --- build ---------------------------------------------------------------------------

// The references of the records, kept when they name an object of the right kind.
class ReferenceFilter {
public:
    // Keeps a reference to the map, not a copy, so the map has to outlive the filter. In
    // BuildModel both live until the function returns.
    explicit ReferenceFilter(const std::unordered_map<std::uint32_t, CNavObject*>& objects) : objects_(objects) {}

    // Returns the id when it names an object that is a Kind, otherwise 0. An id of 0 means that no
    // link was stored and is not counted, while an unknown id adds to missing and an object of
    // another kind to wrongKind. Only the dynamic type is looked at, so the object may still be
    // unfilled.
    template <class Kind>
    std::uint32_t Keep(std::uint32_t id)
    {
        if (id == 0)
            return 0;
        auto it = objects_.find(id);
        if (it == objects_.end()) {
            ++missing_;
            return 0;
        }
        if (!dynamic_cast<Kind*>(it->second)) {
            ++wrongKind_;
            return 0;
        }
        return id;
    }
    int Missing() const { return missing_; }
    int WrongKind() const { return wrongKind_; }

private:
    const std::unordered_map<std::uint32_t, CNavObject*>& objects_;
    int missing_ = 0;
    int wrongKind_ = 0;
};

// A reference by id alone, its pointer null. BuildModel calls ResolveReferences on the objects
// once all of them are in the manager, because a reference may name an object that is adopted
// later.
CNavObjRef Ref(std::uint32_t id)
{
    return CNavObjRef(id, nullptr);
}

// Both sides of every ownership, taken from the collections' member rows: the members a
// collection keeps, the routes that own each mark, the boundary or line of each end mark
// and the lines anchored on each vessel. A file whose sides disagree (a member row or an
// owner row deleted by hand) would leave a pointer on one side to an object whose
// destructor never tells it; the member rows decide, and each link on the other side
// that they do not confirm, or that they add, counts as one reference left out.
class Ownership {
public:
    // Works in two passes. The first walks the member rows of every collection and derives who
    // owns or anchors what; the second compares that with what marks and vessels stored about
    // themselves. They cannot be merged, since a mark's record may come before the collection that
    // lists it. Needs an entry in the map for each record of the model, or objects.at throws.
    Ownership(const ModelRecord& model, const std::unordered_map<std::uint32_t, CNavObject*>& objects)
    {
        std::unordered_map<std::uint32_t, std::uint32_t> endOf; // boundary or line mark -> its collection
        for (const ObjectRecord& r : model.objects) {
            if (!r.collection)
                continue;
            const CNavObject* collection = objects.at(r.id);
            const bool boundary = dynamic_cast<const CNavBoundary*>(collection) != nullptr;
            const bool line = dynamic_cast<const CNavRangeBearing*>(collection) != nullptr;
            // The entry is created before any member is looked at, so a collection that is empty
            // or loses all its members still has a list for Members to return.
            std::vector<const MemberRecord*>& kept = members_[r.id];
            for (const MemberRecord& member : r.collection->members) {
                auto it = objects.find(member.mark);
                // An unknown id gives a null mark. A dynamic_cast of null is null, so such a row
                // fits none of the cases below and ends up counted as missing.
                const CNavObject* mark = it == objects.end() ? nullptr : it->second;
                bool fits = false;
                if (boundary || line) {
                    // An end mark belongs to one collection; a line may also end at a vessel.
                    const bool end = boundary ? dynamic_cast<const CNavBoundaryMark*>(mark) != nullptr
                                              : dynamic_cast<const CNavRangeBearingMark*>(mark) != nullptr;
                    if (end) {
                        // emplace leaves an existing entry alone, so the first collection in model
                        // order wins the mark. If boundary 3 and then boundary 8 list mark 12, it
                        // stays with 3 and the row of 8 counts as a disagreement. A second row for
                        // the mark within boundary 3 still fits.
                        const auto [claim, fresh] = endOf.emplace(member.mark, r.id);
                        fits = fresh || claim->second == r.id;
                    } else if (line && dynamic_cast<const CNavVesselBase*>(mark)) {
                        fits = true;
                        // Member rows and back links are treated differently: a line with both
                        // ends at one vessel keeps both rows, but the vessel lists that line once.
                        std::vector<std::uint32_t>& lines = anchored_[member.mark];
                        if (std::find(lines.begin(), lines.end(), r.id) == lines.end())
                            lines.push_back(r.id);
                    }
                } else if (dynamic_cast<const CNavMark*>(mark)) {
                    fits = true;
                    // Likewise a collection that passes the same mark twice keeps both members in
                    // order, while the mark names it as owner once.
                    std::vector<std::uint32_t>& owners = owners_[member.mark];
                    if (std::find(owners.begin(), owners.end(), r.id) == owners.end())
                        owners.push_back(r.id);
                }
                if (fits)
                    kept.push_back(&member);
                else if (!mark)
                    ++missing_;
                else
                    ++disagreements_;
            }
        }
        for (const ObjectRecord& r : model.objects) {
            // Indexing with [] creates an entry for a mark that no collection lists, so Owners
            // finds an empty list for it. The vessel line below does the same for AnchoredLines.
            if (r.mark)
                owners_[r.id] = Reconcile(r.mark->owners, owners_[r.id]);
            if (r.vessel)
                anchored_[r.id] = Reconcile(r.vessel->anchoredLines, anchored_[r.id]);
            // An end mark holds one link rather than a list, so one comparison replaces Reconcile.
            // Stored 7 with no member row gives 0, and stored 7 with a row in 9 gives 9; either
            // counts once. Stored 0 with no row agrees and counts nothing.
            const std::optional<std::uint32_t>& stored = r.boundaryOfMark ? r.boundaryOfMark : r.lineOfMark;
            if (stored) {
                auto it = endOf.find(r.id);
                const std::uint32_t derived = it == endOf.end() ? 0 : it->second;
                if (*stored != derived)
                    ++disagreements_;
                endOf_[r.id] = derived;
            }
        }
    }

    // The lookups use at(), which throws for an id without an entry. The constructor makes an
    // entry for each record that has the matching part, so a caller may ask only about an object
    // of the matching kind.
    const std::vector<const MemberRecord*>& Members(std::uint32_t collection) const { return members_.at(collection); }
    const std::vector<std::uint32_t>& Owners(std::uint32_t mark) const { return owners_.at(mark); }
    const std::vector<std::uint32_t>& AnchoredLines(std::uint32_t vessel) const { return anchored_.at(vessel); }
    std::uint32_t CollectionOfEnd(std::uint32_t mark) const { return endOf_.at(mark); }
    int Missing() const { return missing_; }
    int Disagreements() const { return disagreements_; }

private:
    // The stored list in its order as far as the member rows confirm it, then what they
    // add; each difference is counted.
    std::vector<std::uint32_t> Reconcile(const std::vector<std::uint32_t>& stored,
                                         const std::vector<std::uint32_t>& derived)
    {
        // With stored 4, 4, 6 and derived 6, 9 the result is 6, 9 and the count rises by three:
        // each unconfirmed 4 adds one, and so does the 9 that was missing from the stored list. A
        // confirmed id that is stored twice is kept once and its repeat counted.
        std::vector<std::uint32_t> out;
        for (std::uint32_t id : stored) {
            const bool confirmed = std::find(derived.begin(), derived.end(), id) != derived.end();
            if (confirmed && std::find(out.begin(), out.end(), id) == out.end())
                out.push_back(id);
            else
                ++disagreements_;
        }
        for (std::uint32_t id : derived)
            if (std::find(out.begin(), out.end(), id) == out.end()) {
                out.push_back(id);
                ++disagreements_;
            }
        return out;
    }

    // Points into the member rows of the ModelRecord given to the constructor, so that model must
    // stay alive and unchanged while this object is used.
    std::unordered_map<std::uint32_t, std::vector<const MemberRecord*>> members_;
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> owners_;
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> anchored_;
    // 0 for an end mark that no collection claimed.
    std::unordered_map<std::uint32_t, std::uint32_t> endOf_;
    int missing_ = 0;     // member rows naming no object
    int disagreements_ = 0;
};

// The counterpart of Snapshot, run on an object that the manager does not hold yet. It
// dereferences the optional parts without testing them, which is sound only because ValidateModel
// has matched them to the class. Owners, members, end marks and anchored lines come from links and
// not from the record, so that both sides of each ownership agree.
void Fill(CNavObject& object, const ObjectRecord& r, ReferenceFilter& refs, const Ownership& links,
          const CNavObjectManager& manager)
{
    object.m_name = r.name;
    object.m_prevName = r.prevName;
    object.m_description = r.description;
    object.m_visible = r.visible;
    object.m_lockState = r.lockState;
    object.m_color = r.color;
    object.m_created = r.created;

    if (auto* p = dynamic_cast<CNavMarkBase*>(&object)) {
        const PositionedRecord& pr = *r.positioned;
        {
            std::scoped_lock lock(p->m_positionLock);
            p->m_position = pr.position;
            p->m_prevPosition = pr.prevPosition;
        }
        p->m_nameOffset = {pr.nameDx, pr.nameDy};
        p->m_descOffset = {pr.descDx, pr.descDy};
        p->m_labelFlags = pr.labelFlags;
        p->m_arrived = pr.arrived;
        p->m_arrivalRadius = pr.arrivalRadiusKm;
        p->m_symbol = pr.symbol;
    }
    if (auto* m = dynamic_cast<CNavMark*>(&object)) {
        const MarkRecord& mr = *r.mark;
        m->m_routePointNumber = mr.routePointNumber;
        m->m_userNamed = mr.userNamed;
        m->m_keep = mr.keep;
        m->m_legSpeed = mr.legSpeedKmh;
        for (std::uint32_t owner : links.Owners(r.id))
            m->m_owners.push_back(Ref(owner));
    }
    if (auto* c = dynamic_cast<CNavBoundaryCircle*>(&object)) {
        c->m_radius = r.circle->radiusKm;
        c->m_alarmOutside = r.circle->alarmOutside;
        c->m_penWidth = r.circle->penWidth;
        // Called after the stored colour has been set above, as are the other FollowDefaultColor
        // calls in this function.
        c->FollowDefaultColor(manager.m_boundaryColor);
    }
    if (auto* b = dynamic_cast<CNavBoundaryMark*>(&object))
        b->m_boundary = Ref(links.CollectionOfEnd(r.id));
    if (auto* l = dynamic_cast<CNavRangeBearingMark*>(&object))
        l->m_line = Ref(links.CollectionOfEnd(r.id));
    if (auto* k = dynamic_cast<CNavCollectionBase*>(&object)) {
        const CollectionRecord& cr = *r.collection;
        k->m_penWidth = cr.penWidth;
        k->m_showLegLabels = cr.showLegLabels;
        k->m_totalLength = cr.totalLengthKm;
        // Each kept member adds one mark and one leg, so the two vectors end up equally long and
        // share their index. A member stored without a leg gets an entry with -1 for distance and
        // bearing.
        for (const MemberRecord* member : links.Members(r.id)) {
            k->m_marks.push_back(Ref(member->mark));
            CRangeBearingInfo leg;
            leg.m_mark = Ref(member->mark);
            leg.m_distance = member->legDistanceKm;
            leg.m_bearing = member->legBearingDeg;
            k->m_legs.push_back(leg);
        }
    }
    if (auto* route = dynamic_cast<CNavRoute*>(&object)) {
        route->m_activeColor = r.route->activeColor;
        route->m_inactiveColor = r.route->inactiveColor;
    }
    // A second test for the same base, placed after the route block so that a route has both its
    // colours before DefaultColor is asked.
    if (auto* k = dynamic_cast<CNavCollectionBase*>(&object))
        k->FollowDefaultColor(k->DefaultColor());
    if (auto* t = dynamic_cast<CNavTrack*>(&object)) {
        const TrackRecord& tr = *r.track;
        t->m_penWidth = tr.penWidth;
        // The boat is not part of the ownership that the member rows describe, so it goes through
        // the filter: an id that is unknown or names something other than a vessel link becomes 0
        // and is counted.
        t->m_boat = Ref(refs.Keep<INavVesselLink>(tr.boat));
        t->m_byCourse = tr.byCourse;
        t->m_byTime = tr.byTime;
        t->m_byDistance = tr.byDistance;
        t->m_courseChange = tr.courseChangeDeg;
        t->m_interval = tr.intervalS;
        t->m_distance = tr.distanceKm;
        t->m_lastCourse = tr.lastCourseDeg;
        t->m_lastTime = std::time_t(tr.lastTime);
        t->m_lastPosition = tr.lastPosition;
        t->m_dropOld = tr.dropOld;
        t->m_ageMinutes = tr.ageMinutes;
        std::vector<TrackPoint> points;
        points.reserve(tr.points.size());
        // The points are collected first and handed over together with the stored length, so the
        // length is the saved one and not added up again here.
        for (const TrackPointRecord& p : tr.points)
            points.push_back({p.position, p.time, TimeOfStamp(p.stampNs)});
        t->RestorePoints(std::move(points), tr.lengthKm);
        t->FollowDefaultColor(manager.m_trackColor);
    }
    if (auto* v = dynamic_cast<CNavVesselBase*>(&object)) {
        const VesselRecord& vr = *r.vessel;
        v->m_showActiveLine = vr.showActiveLine;
        v->m_trueBearings = vr.trueBearings;
        for (std::size_t i = 0; i < std::size_t(kAlarmCount); ++i) {
            v->m_alarmOn[i] = vr.alarmOn[i];
            v->m_alarmSound[i] = vr.alarmSound[i];
        }
        // The records hold these limits in double and the vessel in float, hence the narrowing
        // casts.
        v->m_minDepth = float(vr.minDepthM);
        v->m_arrivalRadius = float(vr.arrivalRadiusKm);
        v->m_maxXte = float(vr.maxXteKm);
        // The state is mapped once more because the record may come from a file with some other
        // value in it; whatever it holds, the item starts as NAV_DATA_NONE or NAV_DATA_UNSET.
        for (std::size_t i = 0; i < std::size_t(kNavItemCount); ++i)
            v->RestoreItem(NavItem(i), vr.items[i].value, vr.items[i].prevValue, StoredItemState(vr.items[i].state));
        v->m_lastLogTime = vr.lastLogTime;
        v->m_acceptDeviceVariation = vr.acceptDeviceVariation;
        v->m_predictorTime = vr.predictorTimeMs;
        v->SetLogPath(vr.logPath);
        v->m_autopilotInterval = vr.autopilotIntervalMs;
        v->m_logInterval = vr.logIntervalS;
        v->m_drPeriod = vr.drPeriodMs;
        std::vector<CDevicePrecedence> devices;
        for (const DeviceRecord& d : vr.devices) {
            CDevicePrecedence& device = devices.emplace_back();
            // Copies at most two characters and adds no terminating zero, which fits the way
            // Snapshot reads the field. A longer talker is cut to two.
            d.talker.copy(device.m_talker, 2);
            device.m_port = d.port;
            device.m_timeout = d.timeoutS;
            device.m_lastHeard = d.lastHeard;
            device.m_lastHeardByKind = d.lastHeardByKind;
        }
        v->SetDevicePrecedence(std::move(devices));
        v->RestoreAnchoredLines(links.AnchoredLines(r.id));
    }
    // The boat's fill follows its colour.
    if (auto* boat = dynamic_cast<CNavBoat*>(&object))
        boat->m_fillBrush = pf::Brush::Solid(boat->m_color);
}

} // namespace

// The lock is held over the whole walk, so the list of objects and the lookups that LiveId makes
// for their references describe the same state. Records keep the order of Objects(), and that is
// the order in which BuildModel adopts them.
ModelRecord SnapshotModel(const CNavObjectManager& manager)
{
    auto lock = manager.LockModel();
    ModelRecord model;
    const std::vector<CNavObject*> objects = manager.Objects();
    model.objects.reserve(objects.size());
    for (const CNavObject* object : objects)
        model.objects.push_back(Snapshot(manager, *object));
    return model;
}

// Throws CorruptData at the first record with a zero or repeated id, an unusable class or parts
// that do not fit. References are not checked here, because a bad one is left out and counted
// during the build and does not make the model unusable.
void ValidateModel(const ModelRecord& model)
{
    std::unordered_set<std::uint32_t> ids;
    for (const ObjectRecord& r : model.objects) {
        if (r.id == 0 || !ids.insert(r.id).second)
            throw CorruptData("identity 0 or twice");
        const ClassParts want = PartsOf(NavigationClass(r.className));
        const ClassParts have{r.positioned.has_value(),     r.mark.has_value(),       r.circle.has_value(),
                              r.boundaryOfMark.has_value(), r.lineOfMark.has_value(), r.collection.has_value(),
                              r.route.has_value(),          r.track.has_value(),      r.vessel.has_value()};
        if (want != have)
            throw CorruptData("the parts of " + r.className + " do not fit it");
    }
}

// Returns how many references were left out; structural faults throw instead. The model must be
// empty because the objects keep their stored ids, which could otherwise clash with ids in use.
LeftOutReferences BuildModel(CNavObjectManager& manager, const ModelRecord& model)
{
    if (manager.ObjectCount() != 0)
        throw std::logic_error("the navigation database loads into an empty model only");
    ValidateModel(model);

    // Every object made first, none filled or adopted: a record that does not fit its
    // class throws here and the objects made so far go without a trace.
    std::vector<std::unique_ptr<CNavObject>> made;
    std::unordered_map<std::uint32_t, CNavObject*> byId;
    // Besides saving reallocations, this keeps the hand-over below from leaking: between
    // o.release() and the end of emplace_back nothing owns the object, and with the space reserved
    // emplace_back has no allocation that could throw.
    made.reserve(model.objects.size());
    for (const ObjectRecord& r : model.objects) {
        std::unique_ptr<pf::Object> o = NavigationClass(r.className).CreateObject();
        // The cast is tried while o still owns the object, so a failed cast throws and the object
        // is freed with o.
        auto* object = dynamic_cast<CNavObject*>(o.get());
        if (!object)
            throw CorruptData("no navigation object: " + r.className);
        o.release();
        made.emplace_back(object);
        // The type code comes from the newly made object, so a record whose code contradicts its
        // class name is refused.
        if (object->m_type != r.type)
            throw CorruptData("type code of " + r.className);
        byId[r.id] = object;
    }

    // Both need the finished map, since a record may refer to an object that comes later in the
    // list.
    ReferenceFilter refs(byId);
    const Ownership links(model, byId);
    for (std::size_t i = 0; i < made.size(); ++i) {
        Fill(*made[i], model.objects[i], refs, links, manager);
        // Ownership passes from the vector to the manager one object at a time; made[i] and
        // model.objects[i] belong together because both lists were built in the same order.
        CNavObject* object = made[i].release();
        if (!manager.AdoptLoadedObject(object, model.objects[i].id))
            throw std::logic_error("an identity in use"); // validated above: cannot happen
    }
    for (CNavObject* object : manager.Objects())
        object->ResolveReferences();
    // Views are updated last, when references are resolved, and slots without a view are skipped.
    for (int view = 0; view < manager.ViewCount(); ++view)
        if (manager.View(view))
            manager.UpdateAllForView(view);
    // Both sources are merged into two figures: ids that name no object, and links whose target is
    // of the wrong kind or does not confirm them.
    return {refs.Missing() + links.Missing(), refs.WrongKind() + links.Disagreements()};
}

// Empty when nothing was left out, so a caller can test the text itself. With one missing and two
// disagreeing it reads "held 1 reference to an object that it does not contain and 2 references
// that did not agree with the objects they name. They were left out".
std::string LeftOutReferencesText(const std::string& path, const LeftOutReferences& leftOut)
{
    std::vector<std::string> parts;
    if (leftOut.missing == 1)
        parts.emplace_back("1 reference to an object that it does not contain");
    else if (leftOut.missing > 1)
        parts.push_back(pf::Format("%d references to objects that it does not contain", leftOut.missing));
    if (leftOut.disagreeing == 1)
        parts.emplace_back("1 reference that did not agree with the object it names");
    else if (leftOut.disagreeing > 1)
        parts.push_back(pf::Format("%d references that did not agree with the objects they name", leftOut.disagreeing));
    if (parts.empty())
        return {};
    // At most two parts can exist, so a plain "and" joins them, and the test above has ruled out
    // an empty list before parts[0] is read.
    const std::string found = parts.size() == 2 ? parts[0] + " and " + parts[1] : parts[0];
    return pf::Format("The file %s held %s. %s left out; everything else was loaded.", path.c_str(), found.c_str(),
                      leftOut.Total() == 1 ? "It was" : "They were");
}

} // namespace navdb
