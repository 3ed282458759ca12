/*
 * Keeps three independent unit choices in atomic fields, loaded from a three-letter setting at
 * construction and written back at destruction. Conversions and name lookups read a field and pass
 * it to shared helpers, in which metric is the fallback. CreateUnitSettings dereferences
 * g_pSettings, so the settings must exist before it is called.
 */
#include "model/core/UnitSettings.h"

#include <new>

#include "model/core/AppSettings.h"
#include "model/core/ErrorReport.h"
#include "platform/core/Text.h"

CUnitSettings* g_pUnits = nullptr;

const char* const g_speedUnitNames[3] = {"kph", "kts", "mph"};
const char* const g_distanceUnitNames[3] = {"km", "nm", "mi"};
const char* const g_depthUnitNames[3] = {"m", "fm", "ft"};

namespace {

int UnitOfLetter(char c)
{
    if (c == 'N')
        return UNIT_NAUTICAL;
    if (c == 'U')
        return UNIT_US;
    return UNIT_METRIC;
}

char LetterOfUnit(int unit)
{
    if (unit == UNIT_NAUTICAL)
        return 'N';
    if (unit == UNIT_US)
        return 'U';
    return 'M';
}

// The caller picks the direction through the factors: 10 kts times 1.852 gives 18.52 km/h, and
// 18.52 times 1/1.852 gives 10 again. Metric needs no factor because the internal units are
// metric.
double Convert(int unit, double v, double nautical, double us)
{
    if (unit == UNIT_NAUTICAL)
        return v * nautical;
    if (unit == UNIT_US)
        return v * us;
    return v;
}

const char* NameOf(const char* const names[3], int unit)
{
    // The fields are public integers, so the range is checked before indexing. A value such as 7
    // gets the metric name, matching Convert, which leaves its number unchanged.
    return unit >= 0 && unit <= 2 ? names[unit] : names[0];
}

} // namespace

CUnitSettings::CUnitSettings(CAppSettings& settings) : settings_(settings)
{
    ReadCode();
}

CUnitSettings::~CUnitSettings()
{
    // This uses settings_, so the settings object must still be alive when the units object is
    // destroyed.
    WriteCode();
}

void CUnitSettings::ReadCode()
{
    std::string code = settings_.Value(AppSetting::StandardUnits);
    // The length check also makes the three index reads below valid. "NUM" selects knots, miles
    // and metres; a lower-case "n" counts as metric.
    if (code.size() != 3) {
        code = "MMM";
        settings_.SetValue(AppSetting::StandardUnits, code);
        settings_.Save();
    }
    // Each field goes from its old unit straight to its new one.
    m_speedUnit.store(UnitOfLetter(code[0]), std::memory_order_relaxed);
    // Relaxed order is enough because these fields publish no other data. A reader may briefly see
    // a new speed unit beside an old distance unit.
    m_distanceUnit.store(UnitOfLetter(code[1]), std::memory_order_relaxed);
    m_depthUnit.store(UnitOfLetter(code[2]), std::memory_order_relaxed);
}

void CUnitSettings::WriteCode()
{
    // A field outside the three known units is written as "M", so it comes back as metric at the
    // next read.
    std::string code{LetterOfUnit(m_speedUnit.load(std::memory_order_relaxed)),
                     LetterOfUnit(m_distanceUnit.load(std::memory_order_relaxed)),
                     LetterOfUnit(m_depthUnit.load(std::memory_order_relaxed))};
    settings_.SetValue(AppSetting::StandardUnits, code);
    settings_.Save();
}

double CUnitSettings::SpeedToKmh(double v) const
{
    return Convert(m_speedUnit.load(std::memory_order_relaxed), v, NM_IN_KM, MI_IN_KM);
}

double CUnitSettings::DistanceToKm(double v) const
{
    return Convert(m_distanceUnit.load(std::memory_order_relaxed), v, NM_IN_KM, MI_IN_KM);
}

double CUnitSettings::DepthToMeters(double v) const
{
    return Convert(m_depthUnit.load(std::memory_order_relaxed), v, FATHOM_IN_M, FT_IN_M);
}

double CUnitSettings::SpeedFromKmh(double v) const
{
    return Convert(m_speedUnit.load(std::memory_order_relaxed), v, KM_TO_NM, KM_TO_MI);
}

double CUnitSettings::DistanceFromKm(double v) const
{
    return Convert(m_distanceUnit.load(std::memory_order_relaxed), v, KM_TO_NM, KM_TO_MI);
}

double CUnitSettings::DepthFromMeters(double v) const
{
    return Convert(m_depthUnit.load(std::memory_order_relaxed), v, M_TO_FATHOM, M_TO_FT);
}

std::string CUnitSettings::FormatDistance(double distanceKm, int decimals, int minWidth) const
{
    // One reading of the unit, so the number and the name agree.
    int unit = m_distanceUnit.load(std::memory_order_relaxed);
    double v = Convert(unit, distanceKm, KM_TO_NM, KM_TO_MI);
    // The two stars take minWidth and then decimals, in that order. The width pads the number
    // only, not the unit name.
    return pf::Format("%*.*f %s", minWidth, decimals, v, NameOf(g_distanceUnitNames, unit));
}

const char* CUnitSettings::SpeedUnitName() const
{
    return NameOf(g_speedUnitNames, m_speedUnit.load(std::memory_order_relaxed));
}

const char* CUnitSettings::DistanceUnitName() const
{
    return NameOf(g_distanceUnitNames, m_distanceUnit.load(std::memory_order_relaxed));
}

const char* CUnitSettings::DepthUnitName() const
{
    return NameOf(g_depthUnitNames, m_depthUnit.load(std::memory_order_relaxed));
}

CUnitSettings* CreateUnitSettings()
{
    try {
        // The pointer is assigned only after construction succeeds, so a failed allocation leaves
        // g_pUnits as it was.
        g_pUnits = new CUnitSettings(*g_pSettings);
    } catch (const std::bad_alloc&) {
        ReportError(SYSERR_NOT_ENOUGH_MEMORY, ERROR_KIND_FATAL, ""); // does not return
        return nullptr;
    }
    return g_pUnits;
}
