#include "planbook/plan/TrackRow.h"

#include "model/core/Geodesy.h"
#include "model/core/UnitSettings.h"
#include "model/objects/NavBoundary.h"
#include "model/objects/NavMarkBase.h"
#include "model/objects/NavTrack.h"
#include "model/vessel/NavVesselLink.h"
#include "planbook/plan/PlanText.h"
#include "platform/core/Text.h"

namespace {

double DisplayDistance(double km)
{
    return g_pUnits ? g_pUnits->DistanceFromKm(km) : km;
}

const char* DistanceUnit()
{
    return g_pUnits ? g_pUnits->DistanceUnitName() : g_distanceUnitNames[UNIT_METRIC];
}

} // namespace

TrackRowValues TrackRowOf(const CNavTrack& track)
{
    TrackRowValues values;
    INavVesselLink* vessel = track.Vessel();
    LatLon boatPosition;
    if (vessel) {
        values.vesselName = vessel->VesselObject().m_name;
        boatPosition = vessel->VesselPosition();
    }
    const TrackSummary summary = track.Summary();
    values.pointCount = summary.pointCount;
    values.lengthKm = summary.lengthKm;
    if (track.m_live && summary.lastPoint && !summary.lastPoint->IsUndefined() && !boatPosition.IsUndefined())
        values.lengthKm += ComputeRangeBearing(*summary.lastPoint, boatPosition).distanceKm;
    return values;
}

std::string FormatTrackRow(const CNavTrack& track)
{
    const TrackRowValues values = TrackRowOf(track);
    return pf::Format("%s\t%s\t%5d\t%5.1lf %-5.5s", PlanColumn(values.vesselName, 20).c_str(),
                      PlanColumn(track.m_name, 35).c_str(), values.pointCount, DisplayDistance(values.lengthKm),
                      DistanceUnit());
}

std::string FormatBoundaryRow(const CNavBoundary& boundary)
{
    return pf::Format("%s\t%.2lf %-10s", PlanColumn(boundary.m_name, 150, ColumnFill::CutOnly).c_str(),
                      DisplayDistance(boundary.m_totalLength), DistanceUnit());
}
