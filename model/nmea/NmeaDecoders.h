#pragma once
// The sentences a boat's devices send, read into what they say: one table row per sentence
// type (type, fields it needs, decoder). Pure code, any thread.
//
// Readings are in internal units but keep the reference the device used (a heading may be
// true or magnetic, a wind angle relative to the bow); turning them into the boat's items
// needs the boat's heading and variation and is the input layer's work.
#include <optional>
#include <string_view>

#include "model/core/LatLon.h"
#include "model/nmea/NmeaSentence.h"

struct NmeaReadings {
    // A position the device marked void or invented (status V, GGA quality 0 or 8, the mode
    // letters N and S): nothing of such a sentence is taken.
    bool voidFix = false;
    std::optional<LatLon> fix;

    std::optional<double> cogTrueDeg, cogMagneticDeg;
    std::optional<double> sogKmh;
    std::optional<double> headingTrueDeg, headingMagneticDeg;   // magnetic includes deviation
    std::optional<double> stwKmh;
    std::optional<double> depthM;
    std::optional<double> variationDeg;                         // east positive

    // Apparent wind: angle from the bow (clockwise) and speed.
    std::optional<double> apparentWindAngleDeg, apparentWindSpeedKmh;
    // True wind: angle from the bow (MWV T), or compass direction the wind comes from (MWD).
    std::optional<double> trueWindAngleDeg, trueWindDirectionTrueDeg, trueWindDirectionMagneticDeg;
    std::optional<double> trueWindSpeedKmh;

    bool Empty() const;
};

enum class NmeaDecode {
    NotRead,     // a type no decoder reads (GSV, XDR, proprietary, ...)
    Read,        // fields good; readings filled (possibly with nothing in them)
    Malformed,   // too few fields or a malformed one: nothing of it may be taken
};

NmeaDecode DecodeNmeaSentence(const NmeaSentence& sentence, NmeaReadings& readings);

// An angle in degrees brought into [0, 360) (NaN stays NaN).
double WrapDegrees360(double deg);

// The types the table reads, for documentation and tests: "DBT", "DPT", "GGA", ...
std::string_view NmeaDecodedTypes();
