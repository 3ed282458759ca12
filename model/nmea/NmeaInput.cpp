/*
 * Takes a raw line through parsing, decoding and counting, then stores what it says in the boat.
 * Feed drives this: a line that fails to parse or decode stops there, and one that passes yields a
 * repeater copy, and its readings go to Dispatch unless the fix is void. Dispatch handles one kind
 * of data at a time, asks Take whether this device may supply it, and writes through the sink,
 * posting a hint after the value. The order inside Dispatch matters, because later conversions use
 * the variation and heading stored earlier. The counters are shared by the reading threads and
 * touched only under countersMutex_.
 */
#include "model/nmea/NmeaInput.h"

#include "model/core/AppSettings.h"
#include "model/core/UpdateHints.h"

#include <chrono>

namespace {

double TrueHeading(const NmeaBoatReference& ref)
{
    // Since magnetic = true - variation, a magnetic heading of 350 with variation 15 (east) gives
    // 365, wrapped to 5.
    return ref.trueBearings ? ref.heading.value : WrapDegrees360(ref.heading.value + ref.variationDeg);
}

std::int64_t SystemSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Calling an empty std::function throws, so the fallback is chosen once here and Dispatch can call
// clock_ without a test.
CNmeaInput::CNmeaInput(INmeaSink& sink, CNmeaHintPoster& hints, Clock clock)
    : sink_(sink), hints_(hints), clock_(clock ? std::move(clock) : Clock(SystemSeconds))
{
}

void CNmeaInput::ApplySettings(const CAppSettings& settings)
{
    // The setting is worded negatively, so it is inverted: on means no testing.
    testChecksum_ = !settings.IsOn(AppSetting::NoNMEAChecksumTesting);
}

NmeaInputCounters CNmeaInput::Counters() const
{
    // Copying the whole struct under the lock keeps a reader from seeing a counter half-way
    // through an update by a port thread.
    std::scoped_lock lock(countersMutex_);
    return counters_;
}

NmeaFeedResult CNmeaInput::Feed(std::string_view line, std::int32_t port)
{
    NmeaFeedResult result;
    NmeaParseResult parsed = ParseNmeaSentence(line, testChecksum_);
    NmeaReadings readings;
    NmeaDecode decoded = NmeaDecode::NotRead;
    if (parsed.reject == NmeaReject::None) {
        // A malformed sentence becomes a reject here, so it is counted under BadField and is not
        // repeated; a type without a decoder keeps None and still is.
        decoded = DecodeNmeaSentence(parsed.sentence, readings);
        if (decoded == NmeaDecode::Malformed)
            parsed.reject = NmeaReject::BadField;
    }
    {
        // This block ends before Dispatch on purpose: Take and Dispatch lock the same mutex, which
        // is not recursive, so holding it across that call would deadlock.
        std::scoped_lock lock(countersMutex_);
        ++counters_.lines;
        if (parsed.reject != NmeaReject::None) {
            ++counters_.rejected[std::size_t(parsed.reject)];
        } else {
            ++counters_.sentences;
            if (decoded == NmeaDecode::Read)
                ++counters_.decoded;
            if (readings.voidFix)
                ++counters_.voidFixes;
        }
    }
    result.reject = parsed.reject;
    if (parsed.reject != NmeaReject::None)
        return result;

    result.repeaterCopy = parsed.sentence.text + "\r\n";
    // A void fix keeps its repeater copy but stores nothing, not even other values in the
    // sentence.
    if (decoded == NmeaDecode::Read && !readings.voidFix)
        result.valuesTaken = Dispatch(readings, parsed.sentence.talker, port);
    // Added under a second lock, so a snapshot from Counters may already include a line whose
    // values are not yet counted.
    if (result.valuesTaken > 0) {
        std::scoped_lock lock(countersMutex_);
        counters_.valuesTaken += std::uint64_t(result.valuesTaken);
    }
    return result;
}

bool CNmeaInput::Take(NmeaDataKind kind, std::string_view talker, std::int32_t port, std::int64_t now)
{
    // Starts as false, so the kind is refused unless the callback decides otherwise. The callback
    // writes to this local by reference and must therefore run before WithDevicePrecedence
    // returns.
    bool taken = false;
    sink_.WithDevicePrecedence([&](std::vector<CDevicePrecedence>& devices) {
        taken = precedence_.Take(devices, kind, talker, port, now);
    });
    if (!taken) {
        std::scoped_lock lock(countersMutex_);
        ++counters_.precedenceRefusals;
    }
    return taken;
}

void CNmeaInput::Store(NavItem item, double value, int& taken)
{
    // The value goes in before the hint: receivers read the boat when the hint is broadcast, and a
    // hint posted first could show the old value.
    sink_.SetItemValue(item, value);
    hints_.Post(NavItemHint(item), sink_.HintObject());
    ++taken;
}

int CNmeaInput::Dispatch(const NmeaReadings& r, std::string_view talker, std::int32_t port)
{
    int taken = 0;
    // One reading of the clock serves every kind of data in the sentence, so they are all judged
    // at the same moment.
    const std::int64_t now = clock_();

    // Variation first: the magnetic conversions below use it.
    if (r.variationDeg && sink_.AcceptsDeviceVariation() && Take(NmeaDataKind::Variation, talker, port, now)) {
        // Must be read before the store below, or the comparison would find no change.
        double before = sink_.BoatReference().variationDeg;
        sink_.SetItemValue(NavItem::Variation, *r.variationDeg);
        ++taken;
        // Every magnetic value shown changes with it; an unchanged value changes nothing.
        if (before != *r.variationDeg)
            hints_.Post(NavItemHint(NavItem::Variation), sink_.HintObject());
    }

    if (r.fix) {
        if (!sink_.AcceptsDevicePosition()) {
            std::scoped_lock lock(countersMutex_);
            ++counters_.positionsRefused;
        } else if (Take(NmeaDataKind::Position, talker, port, now)) {
            sink_.SetPositionFromFix(*r.fix);
            hints_.Post(HINT_OBJECT_MOVED, sink_.HintObject());
            ++taken;
        }
    }

    // Taken after the variation step, so conversions use a variation just accepted, or the boat's
    // own if the sentence's was refused.
    NmeaBoatReference ref = sink_.BoatReference();

    std::optional<double> cog = r.cogTrueDeg;
    if (!cog && r.cogMagneticDeg)
        cog = WrapDegrees360(*r.cogMagneticDeg + ref.variationDeg);
    // The data test comes before Take, so a sentence without course or speed neither consults
    // precedence nor counts as a refusal. The other kinds follow the same pattern.
    if ((cog || r.sogKmh) && Take(NmeaDataKind::GroundTrack, talker, port, now)) {
        if (cog)
            Store(NavItem::Cog, *cog, taken);
        if (r.sogKmh)
            Store(NavItem::Sog, *r.sogKmh, taken);
    }

    if (r.headingTrueDeg || r.headingMagneticDeg) {
        // Held in the boat's own reference: magnetic = true - variation.
        double heading = 0;
        // A value already in the boat's reference is preferred; the other is converted. With a
        // magnetic reference, true 5 and variation 10 give -5, wrapped to 355.
        if (ref.trueBearings)
            heading =
                r.headingTrueDeg ? *r.headingTrueDeg : WrapDegrees360(*r.headingMagneticDeg + ref.variationDeg);
        else
            heading = r.headingMagneticDeg ? *r.headingMagneticDeg : WrapDegrees360(*r.headingTrueDeg - ref.variationDeg);
        if (Take(NmeaDataKind::Heading, talker, port, now)) {
            Store(NavItem::Heading, heading, taken);
            // Read again so that the wind conversions below see the heading just stored and not
            // the earlier one.
            ref = sink_.BoatReference();
        }
    }

    if (r.stwKmh && Take(NmeaDataKind::WaterSpeed, talker, port, now))
        Store(NavItem::Stw, *r.stwKmh, taken);

    if (r.depthM && Take(NmeaDataKind::Depth, talker, port, now)) {
        Store(NavItem::Depth, *r.depthM, taken);
        NmeaDepthAlarm alarm = sink_.DepthAlarm();
        // Only a depth that passed precedence gets here, and one equal to the minimum raises
        // nothing.
        if (alarm.on && *r.depthM < alarm.minDepthM)
            sink_.RaiseDepthAlarm(*r.depthM);
    }

    // Wind angles from the bow become compass directions through the true heading; without
    // a current heading only the speed is taken.
    if ((r.apparentWindSpeedKmh || r.apparentWindAngleDeg) && Take(NmeaDataKind::ApparentWind, talker, port, now)) {
        if (r.apparentWindSpeedKmh)
            Store(NavItem::Aws, *r.apparentWindSpeedKmh, taken);
        // With a true heading of 350, an angle of 30 from the bow gives direction 20.
        if (r.apparentWindAngleDeg && ref.heading.Current())
            Store(NavItem::Awd, WrapDegrees360(TrueHeading(ref) + *r.apparentWindAngleDeg), taken);
    }

    // Sources in order of preference: true direction, magnetic direction, then angle from the bow.
    // An angle that cannot be converted leaves twd empty, and without a speed Take is then not
    // called.
    std::optional<double> twd = r.trueWindDirectionTrueDeg;
    if (!twd && r.trueWindDirectionMagneticDeg)
        twd = WrapDegrees360(*r.trueWindDirectionMagneticDeg + ref.variationDeg);
    if (!twd && r.trueWindAngleDeg && ref.heading.Current())
        twd = WrapDegrees360(TrueHeading(ref) + *r.trueWindAngleDeg);
    if ((r.trueWindSpeedKmh || twd) && Take(NmeaDataKind::TrueWind, talker, port, now)) {
        if (r.trueWindSpeedKmh)
            Store(NavItem::Tws, *r.trueWindSpeedKmh, taken);
        if (twd)
            Store(NavItem::Twd, *twd, taken);
    }
    return taken;
}
