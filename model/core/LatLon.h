#pragma once
// A geographic position in degrees: latitude north positive, longitude WEST positive
// (east longitudes are negative). 999.999 in either field marks it undefined.
#include <string>
#include <string_view>

namespace pf {
class Archive;
}

inline constexpr double LATLON_UNDEFINED = 999.999;

struct LatLon {
    double latitude = LATLON_UNDEFINED;   // degrees, north positive
    double longitude = LATLON_UNDEFINED;  // degrees, west positive

    constexpr LatLon() = default;
    constexpr LatLon(double latitudeDeg, double longitudeWestDeg)
        : latitude(latitudeDeg), longitude(longitudeWestDeg)
    {
    }

    // Undefined when either field is exactly LATLON_UNDEFINED.
    constexpr bool IsUndefined() const
    {
        return latitude == LATLON_UNDEFINED || longitude == LATLON_UNDEFINED;
    }

    // "47 32.701 N" and "122 03.586 W": degrees, minutes to the thousandth (truncated,
    // so a typed value shows as typed), hemisphere letter. "Undefined" when either field
    // is undefined or not a finite coordinate. Never longer than 15 characters.
    std::string FormatLatitude() const;
    std::string FormatLongitude() const;

    // Reads "12 30.5 N", "12 30.5N", "12 30 15.5 N" (degrees, minutes, seconds) or
    // "Undefined". Text after the hemisphere letter is ignored. A latitude beyond 90 is
    // clamped, a longitude wrapped into [-180, 180]. On false the field keeps its value.
    bool ParseLatitude(std::string_view text);
    bool ParseLongitude(std::string_view text);

    // 16 bytes: the latitude, then the longitude, each a little-endian IEEE double. A
    // field loaded as NaN or infinity (a damaged file) becomes undefined. Loading throws
    // pf::ArchiveError when the archive ends early, and then changes nothing.
    void Serialize(pf::Archive& ar);

    friend constexpr bool operator==(const LatLon&, const LatLon&) = default;
};

// A latitude clamped to [-90, 90].
double ClampLatitude(double latitudeDeg);

// A west-positive longitude brought into [-180, 180]: values strictly inside stay as they
// are, others are wrapped by whole turns (190 becomes -170; 180 and -180 stay).
double WrapLongitude(double longitudeWestDeg);

// The whole text of the "Invalid Format" box of a position edit whose text does not read
// as a latitude (true) or a longitude: the formats accepted, an empty line, then what OK
// and Cancel do. Every dialog with position edits shows it.
std::string PositionFormatMessage(bool latitude);
