#pragma once
// Building NMEA 0183 sentences for output: the fields in the standard's number forms, mark
// names made safe for a field, the checksum and the line end. Pure code, any thread.
#include <cstdint>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

// The standard's limit for one sentence, "$" and "\r\n" included. Output keeps to it, since
// receivers (autopilots above all) may drop anything longer.
inline constexpr std::size_t kNmeaMaxOutputLength = 82;

// One field of an output sentence. A name field may be shortened so that the sentence keeps
// to kNmeaMaxOutputLength.
struct NmeaOutField {
    std::string text;
    bool isName = false;

    NmeaOutField() = default;
    // Implicit, so that a field list reads as a list of texts.
    NmeaOutField(std::string t) : text(std::move(t)) {}
    NmeaOutField(const char* t) : text(t) {}
    static NmeaOutField Name(std::string sanitisedName) { NmeaOutField f(std::move(sanitisedName)); f.isName = true; return f; }
};

// "$" + talker + type + "," + fields joined by "," + "*hh\r\n". When the sentence would pass
// kNmeaMaxOutputLength, the longest name field loses characters from its end until it fits.
// talker is two characters, type three (the caller checks them).
std::string BuildNmeaSentence(std::string_view talker, std::string_view type, std::vector<NmeaOutField> fields);

// A name (UTF-8) as a field may hold it: blanks at both ends dropped; every byte outside
// printable ASCII and every character NMEA reserves ($ * , ! \ ^ ~) becomes '_', a whole
// multi-byte character one '_'.
std::string SanitiseNmeaName(std::string_view name);

// Number forms (C locale, whatever the process locale).
// Latitude "ddmm.mmmm" and its hemisphere letter.
std::string NmeaLatitude(double latitudeDeg);
std::string NmeaLatitudeHemisphere(double latitudeDeg);
// Longitude "dddmm.mmmm" from a WEST-positive longitude, and "W" or "E".
std::string NmeaLongitude(double longitudeWestDeg);
std::string NmeaLongitudeHemisphere(double longitudeWestDeg);
// An angle in [0, 360) to a tenth: "45.0", "359.9" (359.96 gives "0.0").
std::string NmeaAngle(double deg);
// A decimal with the given places: NmeaDecimal(1.23456, 3) = "1.235".
std::string NmeaDecimal(double value, int places);
// "hhmmss.ss" and "ddmmyy" of a UTC time in milliseconds since 1970.
std::string NmeaUtcTime(std::int64_t utcMs);
std::string NmeaUtcDate(std::int64_t utcMs);
