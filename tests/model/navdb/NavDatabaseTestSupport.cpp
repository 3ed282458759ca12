/*
 * Builds a navigation model with many kinds of objects, changes it in a fixed way, and writes its
 * state out as text that can be compared as plain strings. The model functions work on the global
 * g_pNavObjects and g_pBoat, so a manager must exist before BuildEveryKind runs. The pointers it
 * returns are what StopVoyage works on, while ChangeTheModel finds its objects by name and so also
 * works on a model that was loaded afresh. The dump functions only read the manager they are
 * given. The last part reads and writes whole files and runs SQL on a database file.
 */
#include "tests/model/navdb/NavDatabaseTestSupport.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <sqlite3.h>

#include "model/core/AppSettings.h"
#include "model/objects/NavBoundaryMark.h"
#include "model/core/NavClock.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRangeBearingMark.h"
#include "platform/core/Text.h"

namespace navdbtest {

namespace {

// Fixed stamps built from plain seconds keep the track points the same in each run, whatever the
// wall clock says.
NavTime At(std::int64_t seconds)
{
    return NavTime(std::chrono::seconds(seconds));
}

// Makes a new mark and ties it to the route from both sides: the mark gets the route's reference
// through InitNew, and the route gets the mark through InsertMark. That is why no AddOwnerRef
// follows here, as it does in Join.
CNavMark* RoutePoint(CNavRoute* route, const LatLon& p)
{
    auto* m = g_pNavObjects->CreateNavObject<CNavMark>();
    m->InitNew(route->SelfRef(), p, false);
    route->InsertMark(m);
    return m;
}

// Puts a mark that already exists into a further route. InitNew has already run for it, so the
// reference to this owner has to be added by hand, or the mark would not name the route among its
// owners.
void Join(CNavMark* m, CNavRoute* route)
{
    m->AddOwnerRef(route);
    route->InsertMark(m);
}

} // namespace

// The boat comes first because the tracks and the anchored line refer to it, and the route is
// activated last, when its marks and the boat's live track are there. The dump follows the
// manager's object order, so moving a creation here can move lines in it.
EveryKind BuildEveryKind(navtest::TestChartView& chart)
{
    EveryKind k;
    k.boat = g_pNavObjects->CreateNavObject<CNavBoat>();
    CNavBoat& b = *k.boat;
    // Two positions in a row, one pixel apart, so that the current and the previous position can
    // differ; the dump has a line for each.
    b.SetPositionQuiet(chart.At(200, 150));
    b.SetPositionQuiet(chart.At(201, 150));
    b.Rename("Wanderer");
    b.SetColor(0x00204080);
    g_pBoat = k.boat;
    // Heading is listed twice, 118.0 and then 119.5, because the dump prints a previous value
    // beside the current one.
    const std::pair<NavItem, double> values[] = {{NavItem::Depth, 7.5},  {NavItem::Heading, 118.0},
                                                 {NavItem::Heading, 119.5}, {NavItem::Cog, 123.25},
                                                 {NavItem::Sog, 11.5},   {NavItem::Stw, 10.75},
                                                 {NavItem::Awd, 45.0},   {NavItem::Aws, 20.0}};
    for (auto [item, value] : values) {
        b.SetItemState(item, NAV_DATA_DEVICE);
        b.SetItemValue(item, value);
    }
    b.SetVariation(-12.5);
    b.m_showActiveLine = false;
    b.SetTrueBearings(false);
    // The switch is set at index 2 and the sound at index 4, so an index that is shifted or mixed
    // up shows in the alarm lines of the dump.
    b.m_alarmOn[2] = true;
    b.m_alarmSound[4] = 3;
    // 3.5, 0.25 and 0.5 are exact in binary, so widening these floats to double in DumpVessel adds
    // no rounding noise.
    b.m_minDepth = 3.5f;
    b.m_arrivalRadius = 0.25f;
    b.m_maxXte = 0.5f;
    b.m_lastLogTime = 1680000000;
    b.m_acceptDeviceVariation = false;
    b.SetPredictorTime(120000);
    // The bytes C3 A5 are one UTF-8 letter. A hex escape in C++ runs on as long as hex digits
    // follow; here it ends at the t. A letter from a to f in that place would be drawn into the
    // escape and need a split literal.
    b.SetLogPath("/home/skipper/logs/b\xC3\xA5tlog.txt");
    b.m_autopilotInterval = 2000;
    b.m_logInterval = 600;
    b.m_drPeriod = 500;
    std::vector<CDevicePrecedence> devices{CDevicePrecedence("GP", 3, 15, 1680000000),
                                           CDevicePrecedence("", 1, 10, 1680000100),
                                           CDevicePrecedence("II", 32, 5, 1680000200)};
    // The per-kind times go in before the list is handed to the boat, in different slots of two
    // devices, so that a mixed-up slot or device shows in the dump.
    devices[0].m_lastHeardByKind[1] = 1680000321;
    devices[2].m_lastHeardByKind[4] = 1680000444;
    b.SetDevicePrecedence(devices);

    k.active = g_pNavObjects->CreateNavObject<CNavRoute>();
    k.active->Rename("Harbour run");
    k.active->m_description = "via the \xC3\xB8stre channel";
    RoutePoint(k.active, chart.At(20, 20));
    RoutePoint(k.active, chart.At(60, 30));
    // Third mark of this route, kept in the result because it is joined to the loop further down
    // and so has two owners.
    k.shared = RoutePoint(k.active, chart.At(100, 60));
    k.shared->Rename("Fairway \"buoy\"");
    k.shared->m_userNamed = true;
    k.shared->m_legSpeed = 12.5;
    RoutePoint(k.active, chart.At(140, 40));

    k.loop = g_pNavObjects->CreateNavObject<CNavRoute>();
    // ChangeTheModel looks for this exact name to find the route it deletes; change both together.
    k.loop->Rename("Round the island");
    // The loop ends up with four entries from three marks: start, shared, one more, and start
    // again. Only two of the marks are created here.
    CNavMark* start = RoutePoint(k.loop, chart.At(300, 200));
    Join(k.shared, k.loop);
    RoutePoint(k.loop, chart.At(320, 260));
    Join(start, k.loop); // the loop ends where it starts
    // m_legs is indexed without a check, so this has to stay after the marks are inserted.
    k.loop->m_legs[0].m_distance = 3.5; // the PlanBook's leg from the boat
    k.loop->m_legs[0].m_bearing = 270.25;
    k.loop->SetColor(0x00336699);
    // Written straight to the field, while the man-overboard mark below goes through SetLockState.
    // The dump prints both the field and what GetLockState answers.
    k.loop->m_lockState = LOCK_STATE_LOCKED;

    k.kept = g_pNavObjects->CreateNavObject<CNavMark>();
    // The empty reference stands where RoutePoint passes its route: this mark has no owner.
    k.kept->InitNew({}, chart.At(50, 250), true);
    // The line break is part of the name, and ChangeTheModel compares with the whole string, break
    // included.
    k.kept->Rename("Anchorage\nnorth side");
    k.kept->m_description = "good holding\nin 5 m";
    k.kept->m_labelFlags = CNavMarkBase::kShowName | CNavMarkBase::kShowDescription;
    k.kept->m_symbol = 7;
    k.kept->m_arrivalRadius = 0.125;
    k.kept->m_descOffset = {3, -44};

    k.note = g_pNavObjects->CreateNavObject<CNavDataMarkAnnotation>();
    k.note->InitNew(chart.At(180, 20));
    k.note->m_name = "Note";
    k.note->m_description = "Rocks \xE2\x80\x94 keep clear";
    k.note->m_labelFlags = 3;
    k.note->m_visible = false;

    k.mob = g_pNavObjects->CreateNavObject<CNavMOB>();
    k.mob->InitNew(chart.At(210, 160));
    k.mob->Rename("Man Overboard - 00:03:12");
    k.mob->SetLockState(LOCK_STATE_LOCKED);
    k.mob->m_arrived = true;

    k.circle = g_pNavObjects->CreateNavObject<CNavBoundaryCircle>();
    k.circle->InitNew(chart.At(250, 80));
    k.circle->m_radius = 1.852;
    k.circle->m_alarmOutside = true;
    k.circle->m_penWidth = 5;
    k.circle->SetColor(0x00123456);

    k.boundary = g_pNavObjects->CreateNavObject<CNavBoundary>();
    k.boundary->Rename("Firing range");
    // Three corners, each given the boundary's own reference in InitNew and then inserted, the
    // same two-sided link that RoutePoint makes.
    for (auto [x, y] : {std::pair{330, 10}, std::pair{380, 20}, std::pair{370, 90}}) {
        auto* v = g_pNavObjects->CreateNavObject<CNavBoundaryMark>();
        v->InitNew(k.boundary->SelfRef(), chart.At(x, y));
        k.boundary->InsertMark(v);
    }
    k.boundary->m_showLegLabels = true;

    k.line = g_pNavObjects->CreateNavObject<CNavRangeBearing>();
    // InitNew of these marks takes only a position, so the link back to the line is added after
    // the insert. Without it the dump's "line" field would not point to this line.
    for (auto [x, y] : {std::pair{30, 120}, std::pair{90, 180}}) {
        auto* e = g_pNavObjects->CreateNavObject<CNavRangeBearingMark>();
        e->InitNew(chart.At(x, y));
        k.line->InsertMark(e);
        e->AddOwnerRef(k.line);
    }
    k.anchored = g_pNavObjects->CreateNavObject<CNavRangeBearing>();
    // The boat itself serves as the first end of this line. It needs the owner reference as the
    // other end does; the dump lists the lines anchored on a vessel under "anchoredLine".
    k.anchored->InsertMark(k.boat);
    k.boat->AddOwnerRef(k.anchored);
    auto* far = g_pNavObjects->CreateNavObject<CNavRangeBearingMark>();
    far->InitNew(chart.At(260, 210));
    k.anchored->InsertMark(far);
    far->AddOwnerRef(k.anchored);
    k.finished = g_pNavObjects->CreateNavObject<CNavTrack>();
    k.finished->InitNew("Passage to the island", k.boat->SelfRef());
    k.finished->m_byDistance = true;
    k.finished->m_distance = 0.25;
    k.finished->m_dropOld = true;
    k.finished->m_ageMinutes = 90;
    k.finished->m_lastPosition = chart.At(10, 10);
    k.finished->m_lastTime = 1680688800;
    // Forty points, 37 s apart, with x growing by 3 and y jumping about. For i = 5 that is x = 25,
    // y = 10 + 25 % 17 = 18, at 185 s after the first.
    for (int i = 0; i < 40; ++i)
        k.finished->AppendPoint(chart.At(10 + i * 3, 10 + (i * i) % 17), At(1680688800 + i * 37));
    k.finished->SetColor(0x0000AA00);

    // The clock is held at a fixed second while the track is started, so that what the start takes
    // from it is the same in each run. The override is taken out again straight afterwards.
    SetNavClock([] { return At(1680768000); });
    b.StartStopTrack(true, true, true, false, 10, 30);
    SetNavClock({});
    // Can only be asked for once StartStopTrack has begun the track.
    k.live = b.LiveTrack();
    k.live->m_lastCourse = 123.5;
    // Three hundred points, 30 s apart. The integer division moves x once in three points, from
    // 200 down to 101, while y runs from 150 down to 101 and starts over every fifty points.
    for (int i = 0; i < 300; ++i)
        k.live->AppendPoint(chart.At(200 - i / 3, 150 - (i % 50)), At(1680768000 + i * 30));

    // Marks are counted from 0, so 1 is the second mark of the route.
    k.active->Activate(k.boat, 1);
    return k;
}

void StopVoyage(EveryKind& k)
{
    k.active->Deactivate(k.boat);
    // The recording is known on both sides, in the boat and in the track's own flag.
    // DumpActivation reads the two separately, so both must be cleared.
    k.boat->ForgetLiveTrack(k.live);
    k.live->m_live = false;
    // What the user gave (dead reckoning) is the value held; what a device gave, or was
    // computed from one, is not shown.
    for (int i = 0; i < kNavItemCount; ++i) {
        // Read once, before any change, so an item that has just become NAV_DATA_NONE is not
        // judged a second time. Items in other states than the three tested keep theirs.
        const std::int32_t state = k.boat->ItemState(NavItem(i));
        if (state == NAV_DATA_SIMULATED)
            k.boat->SetItemState(NavItem(i), NAV_DATA_NONE);
        else if (state == NAV_DATA_DEVICE || state == NAV_DATA_COMPUTED)
            k.boat->SetItemState(NavItem(i), NAV_DATA_UNSET);
    }
}

// The clock and the identity counter are set before anything is created, so that the annotation
// gets the same time and identity on each run. The fixed clock is still installed on return,
// unlike in BuildEveryKind.
void ChangeTheModel()
{
    SetNavClock([] { return NavTime(std::chrono::seconds(1700000000)); });
    g_pSettings->SetValue(AppSetting::OIDSequenceNumber, "4000");
    for (CNavObject* o : g_pNavObjects->Objects()) {
        if (o->m_name == "Round the island") {
            // The search ends right after the delete: o is gone, and the list being walked may
            // have changed with it. The remaining changes therefore start a new pass.
            delete o;
            break;
        }
    }
    for (CNavObject* o : g_pNavObjects->Objects()) {
        // rfind with position 0 is a test for the beginning of the name, since the rest of it may
        // vary. The sixty points are one second apart and run from latitude 10.0 down to 9.941.
        if (auto* t = dynamic_cast<CNavTrack*>(o); t && t->m_name.rfind("VESSEL TRACK - Created", 0) == 0)
            for (int i = 0; i < 60; ++i)
                t->AppendPoint(LatLon(10.0 - i * 0.001, 20.0), At(1700000000 + i));
        if (o->m_name == "Anchorage\nnorth side")
            o->Rename("Anchorage, moved");
    }
    // Created after the loops, so that the object list does not grow while it is being walked.
    auto* note = g_pNavObjects->CreateNavObject<CNavDataMarkAnnotation>();
    note->InitNew(LatLon(9.9, 19.9));
    note->m_name = "Added later";
}

// The global boat pointer is cleared before its manager goes, so that it is not left pointing to
// an object of the old one. The pointers in an EveryKind built earlier belong to that old manager
// too.
int RestartManager(navtest::TestChartView& chart)
{
    g_pBoat = nullptr;
    DeleteNavObjectManager();
    CreateNavObjectManager();
    return g_pNavObjects->RegisterView(&chart);
}

// --- the dump ----------------------------------------------------------------------------

namespace {

// Collects the text of one dump. The typed writers all end in Field, which fixes the form of a
// line. The manager is held by reference, to look up identities, and must outlive the dump.
class Dump {
public:
    explicit Dump(const CNavObjectManager& manager) : manager_(manager) {}

    void Field(const char* name, const std::string& value) { out_ << "  " << name << " = " << value << "\n"; }
    void Int(const char* name, long long v) { Field(name, std::to_string(v)); }
    // Hexadecimal floating point shows each bit of a double, so two values that differ only in the
    // last place give different lines; 7.5 comes out as 0x1.ep+2.
    void Real(const char* name, double v) { Field(name, pf::Format("%a", v)); }
    void Pos(const char* name, const LatLon& p) { Field(name, pf::Format("%a %a", p.latitude, p.longitude)); }
    // The brackets make empty texts and blanks at either end visible. Line breaks are written as
    // they are, so one text can run over several lines.
    void Text(const char* name, const std::string& v) { Field(name, "[" + v + "]"); }
    std::string Ref(const CNavObjRef& r) const
    {
        // Identity 0 means no object, so a pointer beside it is a contradiction. For other
        // identities the pointer must be set and equal the manager's object: 17 with a null or
        // foreign pointer gives "17 BAD". The pointer is only compared, not followed.
        if (r.m_id == 0)
            return r.m_pObject ? "0 BAD" : "0";
        const bool ok = r.m_pObject && r.m_pObject == manager_.FindObject(r.m_id);
        return std::to_string(r.m_id) + (ok ? "" : " BAD");
    }
    void RefField(const char* name, const CNavObjRef& r) { Field(name, Ref(r)); }
    std::ostringstream& Out() { return out_; }
    std::string Str() const { return out_.str(); }

private:
    const CNavObjectManager& manager_;
    std::ostringstream out_;
};

// The casts below are separate tests, not an else chain: an object gets the lines of each tested
// class it derives from. A field added to a class needs its line here, or a round trip that loses
// it goes unnoticed.
void DumpObject(Dump& d, const CNavObject& o)
{
    d.Out() << "object " << o.Id() << " " << o.GetRuntimeClass().Name() << "\n";
    d.Field("self", d.Ref(o.SelfRef()));
    d.Int("type", o.m_type);
    d.Text("name", o.m_name);
    d.Text("prevName", o.m_prevName);
    d.Text("description", o.m_description);
    d.Int("visible", o.m_visible);
    d.Int("lockState", o.m_lockState);
    d.Int("GetLockState", o.GetLockState());
    d.Int("color", o.m_color);
    d.Real("created", o.m_created);
    if (const auto* p = dynamic_cast<const CNavMarkBase*>(&o)) {
        d.Pos("position", p->GetPosition());
        d.Pos("prevPosition", p->GetPrevPosition());
        d.Field("nameOffset", pf::Format("%d %d", p->m_nameOffset.x, p->m_nameOffset.y));
        d.Field("descOffset", pf::Format("%d %d", p->m_descOffset.x, p->m_descOffset.y));
        d.Int("labelFlags", p->m_labelFlags);
        d.Int("arrived", p->m_arrived.load());
        d.Real("arrivalRadius", p->m_arrivalRadius);
        d.Int("symbol", p->m_symbol);
    }
    if (const auto* m = dynamic_cast<const CNavMark*>(&o)) {
        d.Int("routePointNumber", m->m_routePointNumber);
        d.Int("userNamed", m->m_userNamed);
        d.Int("keep", m->m_keep);
        d.Real("legSpeed", m->m_legSpeed);
        std::string owners;
        // The owners are joined in stored order, as in "12;15;", so a changed order counts as a
        // difference too.
        for (const CNavObjRef& r : m->m_owners)
            owners += d.Ref(r) + ";";
        d.Field("owners", owners);
    }
    if (const auto* c = dynamic_cast<const CNavBoundaryCircle*>(&o)) {
        d.Real("radius", c->m_radius);
        d.Int("alarmOutside", c->m_alarmOutside);
        d.Int("penWidth", c->m_penWidth);
        d.Int("ownPen", c->m_pen.has_value());
    }
    if (const auto* b = dynamic_cast<const CNavBoundaryMark*>(&o))
        d.RefField("boundary", b->m_boundary);
    if (const auto* l = dynamic_cast<const CNavRangeBearingMark*>(&o))
        d.RefField("line", l->m_line);
    if (const auto* k = dynamic_cast<const CNavCollectionBase*>(&o)) {
        d.Int("penWidth", k->m_penWidth);
        d.Int("showLegLabels", k->m_showLegLabels);
        d.Real("totalLength", k->m_totalLength);
        d.Int("ownPen", k->m_pen.has_value());
        // Marks are written in sequence and repeated if they occur twice, so the start of the loop
        // appears both first and last.
        for (std::size_t i = 0; i < k->m_marks.size(); ++i)
            d.Field("mark", d.Ref(k->m_marks[i]));
        for (const CRangeBearingInfo& leg : k->m_legs)
            d.Field("leg", d.Ref(leg.m_mark) + pf::Format(" %a %a", leg.m_distance, leg.m_bearing));
    }
    if (const auto* r = dynamic_cast<const CNavRoute*>(&o)) {
        d.Int("activeColor", r->m_activeColor);
        d.Int("inactiveColor", r->m_inactiveColor);
    }
    if (const auto* t = dynamic_cast<const CNavTrack*>(&o)) {
        d.Int("penWidth", t->m_penWidth);
        d.Real("length", t->Length());
        d.RefField("boat", t->m_boat);
        d.Field("rules", pf::Format("%d %d %d %a %d %a", t->m_byCourse, t->m_byTime, t->m_byDistance,
                                    t->m_courseChange, t->m_interval, t->m_distance));
        d.Real("lastCourse", t->m_lastCourse);
        d.Int("lastTime", t->m_lastTime);
        d.Pos("lastPosition", t->m_lastPosition);
        d.Field("dropOld", pf::Format("%d %d", t->m_dropOld, t->m_ageMinutes));
        d.Int("ownPen", t->m_pen.has_value());
        // Each point carries its time twice, as a floating-point number and as a clock stamp. Both
        // are written, the stamp as whole nanoseconds, so a disagreement between them after
        // loading shows.
        for (const TrackPoint& p : t->Points())
            d.Field("point", pf::Format("%a %a %a %lld", p.position.latitude, p.position.longitude, p.time,
                                        static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                                   p.stamp.time_since_epoch())
                                                                   .count())));
    }
}

// Adds to the lines DumpObject has just written for the same object, so it must be called directly
// after it.
void DumpVessel(Dump& d, const CNavVesselBase& v)
{
    d.Int("showActiveLine", v.m_showActiveLine);
    d.Int("trueBearings", v.TrueBearings());
    for (int i = 0; i < kAlarmCount; ++i)
        d.Field("alarm", pf::Format("%d on %d sound %d", i, int(v.m_alarmOn[std::size_t(i)]),
                                    v.m_alarmSound[std::size_t(i)].load()));
    d.Field("thresholds", pf::Format("%a %a %a", double(v.m_minDepth), double(v.m_arrivalRadius.load()),
                                     double(v.m_maxXte)));
    for (int i = 0; i < kNavItemCount; ++i)
        d.Field("item", pf::Format("%s %a %a %d", NavItemName(NavItem(i)), v.ItemValue(NavItem(i)),
                                   v.ItemPrevValue(NavItem(i)), v.ItemState(NavItem(i))));
    d.Int("lastLogTime", v.m_lastLogTime);
    d.Int("acceptDeviceVariation", v.m_acceptDeviceVariation);
    d.Int("predictorTime", v.m_predictorTime);
    d.Text("logPath", v.LogPath());
    d.Field("intervals", pf::Format("%d %d %d", v.m_autopilotInterval.load(), v.m_logInterval.load(),
                                    v.m_drPeriod.load()));
    for (const CDevicePrecedence& dev : v.DevicePrecedence()) {
        std::string kinds;
        // All slots are written, empty ones included, so a time that lands in the wrong slot
        // changes the line.
        for (std::int64_t t : dev.m_lastHeardByKind)
            kinds += " " + std::to_string(t);
        // The precision limits the talker to two characters, so it needs no terminating zero.
        d.Field("device", pf::Format("[%.2s] %d %d %lld", dev.m_talker, dev.m_port, dev.m_timeout,
                                     static_cast<long long>(dev.m_lastHeard)) +
                              kinds);
    }
    for (std::uint32_t id : v.AnchoredLineIds())
        d.Int("anchoredLine", id);
}

} // namespace

// Objects first, in the manager's order, then the typed lists, which hold only references to them.
std::string DumpModel(const CNavObjectManager& manager)
{
    Dump d(manager);
    for (const CNavObject* o : manager.Objects()) {
        DumpObject(d, *o);
        if (const auto* v = dynamic_cast<const CNavVesselBase*>(o))
            DumpVessel(d, *v);
        if (const auto* b = dynamic_cast<const CNavBoat*>(o))
            d.Int("fill", b->m_fillBrush.color);
    }
    // A list without entries still gets its heading, so an entry that turns up in the wrong list
    // changes two lines.
    for (int list = 0; list < kNavListCount; ++list) {
        d.Out() << "list " << list << ":";
        for (const CNavObjRef& r : manager.List(NavList(list)))
            d.Out() << " " << d.Ref(r);
        d.Out() << "\n";
    }
    return d.Str();
}

// Marks, routes and tracks write a line only when something about them is active, while a vessel
// writes its line regardless. With one boat at rest the result has to equal kBoatAtRest character
// by character, so a change of wording here belongs there as well.
std::string DumpActivation(const CNavObjectManager& manager)
{
    Dump d(manager);
    for (const CNavObject* o : manager.Objects()) {
        // Either sign is enough: a link to a boat, or a symbol drawn with another raster operation
        // than the usual SrcAnd.
        if (const auto* p = dynamic_cast<const CNavMarkBase*>(o))
            if (!p->m_linkedBoat.IsEmpty() || p->m_symbolRop.load() != pf::Rop::SrcAnd)
                d.Out() << o->m_name << ": linked to " << d.Ref(p->m_linkedBoat) << ", rop "
                        << unsigned(p->m_symbolRop.load()) << "\n";
        if (const auto* r = dynamic_cast<const CNavRoute*>(o))
            if (r->IsActive())
                d.Out() << o->m_name << ": followed by " << d.Ref(r->m_boat) << "\n";
        if (const auto* t = dynamic_cast<const CNavTrack*>(o))
            if (t->m_live)
                d.Out() << o->m_name << ": live\n";
        if (const auto* b = dynamic_cast<const CNavVesselBase*>(o)) {
            auto gate = [](const PauseGate& g) { return g.IsOpen() ? "open" : "shut"; };
            // A missing mark, route or track becomes "-", which also keeps a null pointer from
            // being followed.
            d.Out() << "boat: mark " << (b->ActiveMark() ? b->ActiveMark()->m_name : "-") << ", route "
                    << (b->ActiveRoute() ? b->ActiveRoute()->m_name : "-") << ", track "
                    << (b->LiveTrack() ? "live" : "-") << ", simulating " << b->Simulating() << ", logging "
                    << b->Logging() << ", fixes " << (b->m_acceptDevicePosition ? "taken" : "ignored")
                    << ", gates: dead reckoning " << gate(b->m_drGate) << ", log " << gate(b->m_logGate)
                    << ", track " << gate(b->m_trackGate) << ", arrival " << gate(b->m_arrivalGate) << "\n";
        }
    }
    return d.Str();
}

// --- files -----------------------------------------------------------------------------------

std::string ReadBytes(const std::filesystem::path& p)
{
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

void RunSql(const std::filesystem::path& db, const std::string& sql)
{
    sqlite3* h = nullptr;
    // SQLite usually hands out a handle even when opening fails, so it is closed on this path too;
    // closing a null handle does nothing. A missing file is created.
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(h);
        throw std::runtime_error("cannot open " + db.string());
    }
    char* error = nullptr;
    const int rc = sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &error);
    // The message is copied before its buffer is freed, and the connection is closed before the
    // throw, so neither is leaked. Statements ahead of a failing one stay in effect unless the SQL
    // opened a transaction itself.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close_v2(h);
    if (rc != SQLITE_OK)
        throw std::runtime_error("SQL failed: " + message + " in " + sql);
}

} // namespace navdbtest
