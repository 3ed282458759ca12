#pragma once
// The user's display units and the conversions between them and the internal units
// (km, km/h, metres). Converted only where a value is shown or typed.
#include <atomic>
#include <string>

class CAppSettings;

// Units per internal unit: the reciprocals of the exact factors below.
inline constexpr double KM_TO_NM = 1.0 / 1.852;        // nautical miles per km
inline constexpr double KM_TO_MI = 1.0 / 1.609344;     // statute miles per km
inline constexpr double M_TO_FATHOM = 1.0 / 1.8288;    // fathoms per metre
inline constexpr double M_TO_FT = 1.0 / 0.3048;        // feet per metre
inline constexpr double NM_IN_KM = 1.852;
inline constexpr double MI_IN_KM = 1.609344;
inline constexpr double FATHOM_IN_M = 1.8288;
inline constexpr double FT_IN_M = 0.3048;

// One choice for each of speed, distance and depth.
enum UnitSystem : int { UNIT_METRIC = 0, UNIT_NAUTICAL = 1, UNIT_US = 2 };

// Unit names by UnitSystem, written after every displayed number.
extern const char* const g_speedUnitNames[3];     // "kph" "kts" "mph"
extern const char* const g_distanceUnitNames[3];  // "km" "nm" "mi"
extern const char* const g_depthUnitNames[3];     // "m" "fm" "ft"

// Threads: the fields are read without a lock by worker threads (the ship's log, alarm and
// arrival messages) and changed only on the user-interface thread; each is an atomic word,
// so a reader sees the old or the new unit of each quantity.
class CUnitSettings {
public:
    // Reads StandardUnits from the settings, which must outlive this object.
    explicit CUnitSettings(CAppSettings& settings);
    // Writes the code back.
    ~CUnitSettings();

    CUnitSettings(const CUnitSettings&) = delete;
    CUnitSettings& operator=(const CUnitSettings&) = delete;

    // StandardUnits -> fields: three letters for speed, distance, depth, "N" nautical,
    // "U" US, anything else metric. A text that is not three characters long is replaced
    // by "MMM" and saved.
    void ReadCode();
    // Fields -> StandardUnits ("M", "N", "U"), then the settings are saved.
    void WriteCode();

    // Display unit -> internal unit, and back. A field other than 1 or 2 converts nothing.
    double SpeedToKmh(double v) const;
    double DistanceToKm(double v) const;
    double DepthToMeters(double v) const;
    double SpeedFromKmh(double v) const;
    double DistanceFromKm(double v) const;
    double DepthFromMeters(double v) const;

    // The distance in the display unit and its name: "%.3f %s" by default
    // (1.852 km shows "1.000 nm" in nautical units), "%*.*f %s" with the given width and
    // decimals.
    std::string FormatDistance(double distanceKm, int decimals = 3, int minWidth = 0) const;

    const char* SpeedUnitName() const;
    const char* DistanceUnitName() const;
    const char* DepthUnitName() const;

    std::atomic<int> m_speedUnit{UNIT_METRIC};
    std::atomic<int> m_distanceUnit{UNIT_METRIC};
    std::atomic<int> m_depthUnit{UNIT_METRIC};

private:
    CAppSettings& settings_;
};

// The one units object; created at start-up after the settings, never cleared.
extern CUnitSettings* g_pUnits;

// Creates g_pUnits over g_pSettings.
CUnitSettings* CreateUnitSettings();
