/*
 * Turns one snapshot of the boat's navigation into NMEA sentences for an autopilot. A mask picks
 * the sentences; for each set bit a Context derives the shared values from the snapshot, and the
 * builder in that row of the table lays out the fields. A builder that lacks data either returns
 * nothing, and the sentence is left out, or returns a void form with status V and the usual number
 * of fields. Distances and speeds come in as kilometres and km/h and are converted on output, and
 * bearings are held as true until they are written.
 */
#include "model/nmea/NmeaAutopilot.h"

#include "model/core/AppSettings.h"
#include "model/core/Geodesy.h"
#include "model/nmea/NmeaOutput.h"
#include "model/nmea/NmeaRhumbLine.h"
#include "model/core/UnitSettings.h"
#include "platform/core/Text.h"

#include <array>
#include <cmath>
#include <ctime>

namespace {

using Fields = std::vector<NmeaOutField>;

// The result lies above -180 and up to 180: 350 becomes -10, and -180 itself becomes 180.
double Wrap180(double deg)
{
    deg = std::remainder(deg, 360.0);
    return deg <= -180 ? deg + 360 : deg;
}

std::string Nm(double km)
{
    return NmeaDecimal(km * KM_TO_NM, 3);
}

// The factor for distances also serves for speeds, as the hour is common to both: 18.52 km/h is 10
// knots.
std::string Knots(double kmh)
{
    return NmeaDecimal(kmh * KM_TO_NM, 2);
}

// What the builders share, worked out once per snapshot.
struct Context {
    // References, so a Context must not outlive the settings and the snapshot it was made from.
    const NmeaAutopilotSettings& settings;
    const NmeaNavSnapshot& boat;
    std::int64_t utcMs;

    bool hasPosition = false;
    bool hasMark = false;
    std::string markName, legStartName;
    // Empty means there is no current value; the builders test these rather than the snapshot's
    // own fields.
    std::optional<double> rangeKm, bearingDeg, xteKm, vmgKmh, legBearingDeg;
    std::optional<RangeBearing> rhumbToMark, legGreatCircle, legRhumb;
    bool circleEntered = false, perpendicularPassed = false;

    Context(const NmeaAutopilotSettings& s, const NmeaNavSnapshot& b, std::int64_t t)
        : settings(s), boat(b), utcMs(t)
    {
        hasPosition = !b.position.IsUndefined();
        hasMark = b.hasActiveMark && !b.markPosition.IsUndefined();
        // Without a mark the values below stay empty or false even if the snapshot still has
        // current ones. A builder that finds rangeKm or rhumbToMark set therefore knows there is a
        // mark.
        if (!hasMark)
            return;
        markName = SanitiseNmeaName(b.markName);
        legStartName = SanitiseNmeaName(b.legStartName);
        if (b.rangeKm.Current())
            rangeKm = b.rangeKm.value;
        if (b.bearingDeg.Current())
            bearingDeg = b.bearingDeg.value;
        if (b.xteKm.Current())
            xteKm = b.xteKm.value;
        if (b.vmgKmh.Current())
            vmgKmh = b.vmgKmh.value;
        if (hasPosition)
            rhumbToMark = ComputeRhumbRangeBearing(b.position, b.markPosition);
        // Without a start of the leg both leg results stay empty, and the sentences for the leg's
        // length are left out.
        if (!b.legStart.IsUndefined()) {
            legGreatCircle = ComputeRangeBearing(b.legStart, b.markPosition);
            legRhumb = ComputeRhumbRangeBearing(b.legStart, b.markPosition);
        }
        // The snapshot's own leg bearing goes first; failing that, the great circle bearing at the
        // start of the leg stands in.
        if (b.legBearingDeg.Current())
            legBearingDeg = b.legBearingDeg.value;
        else if (legGreatCircle)
            legBearingDeg = legGreatCircle->bearingDeg;
        // An unknown range counts as not entered.
        circleEntered = rangeKm && *rangeKm <= b.markArrivalRadiusKm;
        // Wrapped first, so that a difference of 350 counts as 10 and not as passed, while 270
        // counts as 90 and does.
        perpendicularPassed = b.bearingDifferenceDeg.Current() && std::fabs(Wrap180(b.bearingDifferenceDeg.value)) >= 90;
    }

    std::string True(double deg) const { return NmeaAngle(deg); }
    // Variation is positive to the east: 90 true with 5 east is 85 magnetic.
    std::string Magnetic(double trueDeg) const { return NmeaAngle(trueDeg - boat.variationDeg); }
    // A single bearing in the user's type, with its letter.
    std::string Typed(double trueDeg) const { return settings.trueBearings ? True(trueDeg) : Magnetic(trueDeg); }
    std::string TypeLetter() const { return settings.trueBearings ? "T" : "M"; }

    // Must hold before XteMagnitude or SteerDirection is called, since both dereference xteKm
    // unchecked. It does not promise a leg bearing, so OriginBearing may still be empty.
    bool Steering() const { return hasMark && xteKm && bearingDeg && rangeKm; }
    std::string XteMagnitude() const { return Nm(std::fabs(*xteKm)); }
    // The boat left of the leg (positive error) steers right to regain it.
    std::string SteerDirection() const { return *xteKm >= 0 ? "R" : "L"; }
    std::optional<double> OriginBearing() const { return settings.bearingFromBoat ? bearingDeg : legBearingDeg; }

    std::optional<double> HeadingTrue() const
    {
        if (!boat.heading.Current())
            return std::nullopt;
        // boat.trueBearings tells how the snapshot's heading is expressed, while
        // settings.trueBearings picks the type for output. A magnetic 85 with 5 east becomes 90
        // here.
        return boat.trueBearings ? boat.heading.value : boat.heading.value + boat.variationDeg;
    }
    std::string Variation() const { return NmeaDecimal(std::fabs(boat.variationDeg), 1); }
    std::string VariationSide() const { return boat.variationDeg < 0 ? "W" : "E"; }

    Fields Position() const
    {
        // Four empty fields rather than none, so that the fields after them keep their places.
        if (!hasPosition)
            return {"", "", "", ""};
        return {NmeaLatitude(boat.position.latitude), NmeaLatitudeHemisphere(boat.position.latitude),
                NmeaLongitude(boat.position.longitude), NmeaLongitudeHemisphere(boat.position.longitude)};
    }
    // Makes no check of its own; callers make sure of the mark first.
    Fields MarkPosition() const
    {
        return {NmeaLatitude(boat.markPosition.latitude), NmeaLatitudeHemisphere(boat.markPosition.latitude),
                NmeaLongitude(boat.markPosition.longitude), NmeaLongitudeHemisphere(boat.markPosition.longitude)};
    }
    NmeaOutField Mark() const { return NmeaOutField::Name(markName); }
    NmeaOutField LegStart() const { return NmeaOutField::Name(legStartName); }
};

using Builder = std::optional<Fields> (*)(const Context&);

Fields Join(Fields a, const Fields& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::optional<Fields> Aam(const Context& c)
{
    // Left out when the range is unknown, as a V for the circle would then claim that the boat is
    // still outside it.
    if (!c.hasMark || !c.rangeKm)
        return std::nullopt;
    return Fields{c.circleEntered ? "A" : "V", c.perpendicularPassed ? "A" : "V", Nm(c.boat.markArrivalRadiusKm), "N",
                  c.Mark()};
}

Fields ApaCommon(const Context& c)
{
    // May be empty even while steering, when the leg's bearing is wanted but unknown. The bearing
    // and its letter are then left blank together.
    std::optional<double> origin = c.OriginBearing();
    return {"A", "A", c.XteMagnitude(), c.SteerDirection(), "N", c.circleEntered ? "A" : "V",
            c.perpendicularPassed ? "A" : "V", origin ? c.Typed(*origin) : "", origin ? c.TypeLetter() : "", c.Mark()};
}

std::optional<Fields> Apa(const Context& c)
{
    // The autopilot is told that the data is void instead of hearing nothing. The ten fields match
    // those of ApaCommon.
    if (!c.Steering())
        return Fields{"V", "V", "", "", "", "", "", "", "", ""};
    return ApaCommon(c);
}

std::optional<Fields> Apb(const Context& c)
{
    if (!c.Steering())
        return Fields{"V", "V", "", "", "", "", "", "", "", "", "", "", "", ""};
    // The heading to steer is the bearing from the boat to the mark.
    return Join(ApaCommon(c), {c.Typed(*c.bearingDeg), c.TypeLetter(), c.Typed(*c.bearingDeg), c.TypeLetter()});
}

// Bearing and distance to the mark with its position: BEC and BWR along the rhumb line,
// BPI and BWC along the great circle.
std::optional<Fields> ToMark(const Context& c, std::optional<double> bearing, std::optional<double> distanceKm)
{
    // Takes optionals so that callers can hand over values that may be missing and leave the check
    // to this place.
    if (!c.hasMark || !c.hasPosition || !bearing || !distanceKm)
        return std::nullopt;
    return Join(Join({NmeaUtcTime(c.utcMs)}, c.MarkPosition()),
                {c.True(*bearing), "T", c.Magnetic(*bearing), "M", Nm(*distanceKm), "N", c.Mark()});
}

std::optional<Fields> Rhumb(const Context& c)
{
    if (!c.rhumbToMark)
        return std::nullopt;
    // rhumbToMark is set only with both a mark and a position.
    return ToMark(c, c.rhumbToMark->bearingDeg, c.rhumbToMark->distanceKm);
}

std::optional<Fields> GreatCircle(const Context& c)
{
    // Range and bearing are the snapshot's own, not worked out again from the two positions.
    return ToMark(c, c.bearingDeg, c.rangeKm);
}

std::optional<Fields> Bod(const Context& c)
{
    // Follows the bearingFromBoat setting, unlike Bww, which gives the leg's bearing either way.
    std::optional<double> origin = c.OriginBearing();
    if (!c.hasMark || !origin)
        return std::nullopt;
    return Fields{c.True(*origin), "T", c.Magnetic(*origin), "M", c.Mark(), c.LegStart()};
}

std::optional<Fields> Bww(const Context& c)
{
    if (!c.hasMark || !c.legBearingDeg)
        return std::nullopt;
    return Fields{c.True(*c.legBearingDeg), "T", c.Magnetic(*c.legBearingDeg), "M", c.Mark(), c.LegStart()};
}

std::optional<Fields> Gll(const Context& c)
{
    // Goes out without a fix too, with blank coordinates and status V.
    return Join(c.Position(), {NmeaUtcTime(c.utcMs), c.hasPosition ? "A" : "V"});
}

std::optional<Fields> Hdg(const Context& c)
{
    std::optional<double> heading = c.HeadingTrue();
    if (!heading)
        return std::nullopt;
    // The heading went to true and comes back to magnetic, so a magnetic 85 leaves as 85. The two
    // blanks are the deviation and its side.
    return Fields{c.Magnetic(*heading), "", "", c.Variation(), c.VariationSide()};
}

std::optional<Fields> Hdm(const Context& c)
{
    std::optional<double> heading = c.HeadingTrue();
    if (!heading)
        return std::nullopt;
    return Fields{c.Magnetic(*heading), "M"};
}

std::optional<Fields> Hdt(const Context& c)
{
    std::optional<double> heading = c.HeadingTrue();
    if (!heading)
        return std::nullopt;
    return Fields{c.True(*heading), "T"};
}

std::optional<Fields> Hsc(const Context& c)
{
    if (!c.hasMark || !c.bearingDeg)
        return std::nullopt;
    return Fields{c.True(*c.bearingDeg), "T", c.Magnetic(*c.bearingDeg), "M"};
}

Fields SpeedCourse(const Context& c)
{
    // Speed and course go blank independently of each other.
    return {c.boat.sog.Current() ? Knots(c.boat.sog.value) : "", c.boat.cog.Current() ? c.True(c.boat.cog.value) : ""};
}

std::optional<Fields> Rma(const Context& c)
{
    if (!c.hasPosition)
        return Fields{"V", "", "", "", "", "", "", "", "", "", ""};
    // The two blanks after the position are the time differences. Both forms have eleven fields.
    return Join(Join(Join({"A"}, c.Position()), {"", ""}), Join(SpeedCourse(c), {c.Variation(), c.VariationSide()}));
}

std::optional<Fields> Rmb(const Context& c)
{
    if (!c.Steering() || !c.hasPosition)
        return Fields{"V", "", "", "", "", "", "", "", "", "", "", "", ""};
    // One arrival flag covers both tests here, where Aam reports them separately.
    return Join(Join({"A", c.XteMagnitude(), c.SteerDirection(), c.LegStart(), c.Mark()}, c.MarkPosition()),
                {Nm(*c.rangeKm), c.True(*c.bearingDeg), c.vmgKmh ? Knots(*c.vmgKmh) : "",
                 c.circleEntered || c.perpendicularPassed ? "A" : "V"});
}

std::optional<Fields> Rmc(const Context& c)
{
    // Time and date do not depend on a fix, so they stay in the void form.
    if (!c.hasPosition)
        return Fields{NmeaUtcTime(c.utcMs), "V", "", "", "", "", "", "", NmeaUtcDate(c.utcMs), "", ""};
    return Join(Join({NmeaUtcTime(c.utcMs), "A"}, c.Position()),
                Join(SpeedCourse(c), {NmeaUtcDate(c.utcMs), c.Variation(), c.VariationSide()}));
}

std::optional<Fields> Vhw(const Context& c)
{
    std::optional<double> heading = c.HeadingTrue();
    bool stw = c.boat.stw.Current();
    if (!heading && !stw)
        return std::nullopt;
    // Either half may be blank, but the unit letters stay. The same speed goes out in knots and in
    // km/h.
    return Fields{heading ? c.True(*heading) : "", "T", heading ? c.Magnetic(*heading) : "", "M",
                  stw ? Knots(c.boat.stw.value) : "", "N", stw ? NmeaDecimal(c.boat.stw.value, 2) : "", "K"};
}

std::optional<Fields> Vtg(const Context& c)
{
    bool cog = c.boat.cog.Current(), sog = c.boat.sog.Current();
    if (!cog && !sog)
        return std::nullopt;
    return Fields{cog ? c.True(c.boat.cog.value) : "", "T", cog ? c.Magnetic(c.boat.cog.value) : "", "M",
                  sog ? Knots(c.boat.sog.value) : "", "N", sog ? NmeaDecimal(c.boat.sog.value, 2) : "", "K"};
}

std::optional<Fields> Wcv(const Context& c)
{
    if (!c.hasMark || !c.vmgKmh)
        return std::nullopt;
    return Fields{Knots(*c.vmgKmh), "N", c.Mark()};
}

std::optional<Fields> Wdc(const Context& c)
{
    if (!c.hasMark || !c.rangeKm)
        return std::nullopt;
    return Fields{Nm(*c.rangeKm), "N", c.Mark()};
}

std::optional<Fields> Wdr(const Context& c)
{
    if (!c.hasMark || !c.rhumbToMark)
        return std::nullopt;
    return Fields{Nm(c.rhumbToMark->distanceKm), "N", c.Mark()};
}

std::optional<Fields> Leg(const Context& c, const std::optional<RangeBearing>& leg)
{
    if (!c.hasMark || !leg)
        return std::nullopt;
    // Serves both the great circle and the rhumb line length; the caller's choice of leg is the
    // only difference.
    return Fields{Nm(leg->distanceKm), "N", NmeaDecimal(leg->distanceKm, 3), "K", c.Mark(), c.LegStart()};
}

std::optional<Fields> Wnc(const Context& c)
{
    return Leg(c, c.legGreatCircle);
}

std::optional<Fields> Wnr(const Context& c)
{
    return Leg(c, c.legRhumb);
}

std::optional<Fields> Wpl(const Context& c)
{
    // The boat's own position is not needed.
    if (!c.hasMark)
        return std::nullopt;
    return Join(c.MarkPosition(), {c.Mark()});
}

std::optional<Fields> Xte(const Context& c)
{
    if (!c.Steering())
        return Fields{"V", "V", "", "", ""};
    return Fields{"A", "A", c.XteMagnitude(), c.SteerDirection(), "N"};
}

std::optional<Fields> Xtr(const Context& c)
{
    // Has no status field to mark the data void, so it is left out where Xte sends V.
    if (!c.Steering())
        return std::nullopt;
    return Fields{c.XteMagnitude(), c.SteerDirection(), "N"};
}

std::optional<Fields> Zda(const Context& c)
{
    // Rounds down before 1970 as well: -1 ms gives second -1, where plain division would give 0
    // and the wrong day.
    const std::time_t seconds = std::time_t(c.utcMs >= 0 ? c.utcMs / 1000 : (c.utcMs - 999) / 1000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    // The month counts from 0 and the year from 1900 in tm. The zone offset is zero, as the date
    // is UTC.
    return Fields{NmeaUtcTime(c.utcMs), pf::Format("%02d", tm.tm_mday), pf::Format("%02d", tm.tm_mon + 1),
                  pf::Format("%04d", tm.tm_year + 1900), "00", "00"};
}

// Row i builds the sentence of bit i.
constexpr std::array<Builder, kAutopilotSentenceCount> kBuilders = {
    Aam, Apa, Apb, Rhumb /* BEC */, Bod, GreatCircle /* BPI */, GreatCircle /* BWC */, Rhumb /* BWR */, Bww, Gll,
    Hdg, Hdm, Hdt, Hsc, Rma, Rmb, Rmc, Vhw, Vtg, Wcv,
    Wdc, Wdr, Wnc, Wnr, Wpl, Xte, Xtr, Zda,
};

} // namespace

// Talker and bearing type come from the application's settings; the sentence mask and the origin
// of the bearing are the caller's.
NmeaAutopilotSettings AutopilotSettingsFrom(const CAppSettings& settings, std::uint32_t sentences,
                                            bool bearingFromBoat)
{
    NmeaAutopilotSettings s;
    s.sentences = sentences;
    s.talker = AutopilotTalkerForSentences(settings.Value(AppSetting::AutopilotTalkerID));
    s.trueBearings = settings.IsOn(AppSetting::AutopilotBearingType);
    s.bearingFromBoat = bearingFromBoat;
    return s;
}

std::optional<std::string> BuildAutopilotSentence(int bit, const NmeaAutopilotSettings& settings,
                                                  const NmeaNavSnapshot& boat, std::int64_t utcMs)
{
    // The table below is indexed without a check, so a bit outside it ends here.
    if (bit < 0 || bit >= kAutopilotSentenceCount)
        return std::nullopt;
    Context c(settings, boat, utcMs);
    std::optional<Fields> fields = kBuilders[std::size_t(bit)](c);
    if (!fields)
        return std::nullopt;
    // The talker goes through AutopilotTalkerForSentences here as well, so settings filled in by
    // other means get the same treatment.
    return BuildNmeaSentence(AutopilotTalkerForSentences(settings.talker), AutopilotSentenceType(bit), std::move(*fields));
}

std::vector<std::string> BuildAutopilotSentences(const NmeaAutopilotSettings& settings, const NmeaNavSnapshot& boat,
                                                 std::int64_t utcMs)
{
    std::vector<std::string> out;
    for (int bit = 0; bit < kAutopilotSentenceCount; ++bit) {
        // Sentences come out in bit order: a mask of 5 gives Aam and then Apb. A chosen sentence
        // without data is skipped, so the result may be shorter than the mask suggests, or empty.
        if (!(settings.sentences & (1u << bit)))
            continue;
        if (std::optional<std::string> s = BuildAutopilotSentence(bit, settings, boat, utcMs))
            out.push_back(std::move(*s));
    }
    return out;
}
