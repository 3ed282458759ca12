/*
 * Holds what all chart records share: the archived fields, the coverage test for north-up charts
 * and the deletion of a QuickView file. The base class covers no position, asks for no frame and
 * ignores Uninstall, so a derived record has to override these to take part. The box test and the
 * QuickView removal are helpers for such overrides.
 */
#include "charts/manager/InstalledChart.h"

#include <filesystem>
#include <system_error>

#include "charts/manager/InstalledChartList.h"
#include "model/core/MessageBox.h"
#include "platform/core/Archive.h"
#include "platform/core/FileError.h"
#include "platform/core/FileSystem.h"

PF_IMPLEMENT_SERIAL(CInstalledChart, pf::Object, 2)

CInstalledChart::CInstalledChart() = default;
CInstalledChart::~CInstalledChart() = default;

// The same calls serve storing and loading, so their order is the file format: changing it makes
// existing databases unreadable. The QuickView path, in-place flag and scale are not transferred
// here.
void CInstalledChart::Serialize(pf::Archive& ar)
{
    m_cornerNW.Serialize(ar);
    m_cornerNE.Serialize(ar);
    m_cornerSE.Serialize(ar);
    m_cornerSW.Serialize(ar);
    ar.Transfer(m_name);
}

bool CInstalledChart::ContainsPosition(const LatLon&) const { return false; }

bool CInstalledChart::NeedsFrameView() const { return false; }

void CInstalledChart::Uninstall(InstalledChartList&) {}

bool CInstalledChart::BoxContains(const LatLon& position) const
{
    if (position.IsUndefined())
        return true;
    const double north = m_cornerNW.latitude;
    const double south = m_cornerSW.latitude;
    const double west = m_cornerNW.longitude;
    const double east = m_cornerNE.longitude;
    const double lat = position.latitude;
    const double lon = position.longitude;
    if (!(south <= lat && lat <= north))
        return false;
    // Longitude grows westwards, so a west edge at 170 E is -170 and an east edge at 170 W is 170.
    // Then 175 and -175 are inside and 0 is outside.
    if (west < 0.0 && east > 0.0) // across the 180-degree meridian
        return lon >= east || lon <= west;
    // Away from the date line the east edge is the lower bound: edges at 80 (west) and 70 (east)
    // accept 75.
    return east <= lon && lon <= west;
}

void CInstalledChart::RemoveQuickView(const InstalledChartList& list) const
{
    if (m_quickViewPath.empty())
        return;
    // Charts whose file names differ only in their extension share one QuickView name;
    // the file stays while another record still shows it.
    for (const CInstalledChart* other : list) {
        // This record may still be in the list, so it is skipped by identity.
        if (other != this && other->m_quickViewPath == m_quickViewPath)
            return;
    }
    // The link itself is examined, so a dangling link still counts as present, while a missing
    // file ends the removal without a message.
    std::error_code ec;
    const bool present = std::filesystem::exists(std::filesystem::symlink_status(m_quickViewPath, ec));
    if (!present)
        return;
    // The failure is told and goes no further, so the caller can still remove the record.
    try {
        pf::DeleteFileForced(m_quickViewPath);
    } catch (const pf::FileError&) {
        FormattedMessageBox("Unistalling", MB_OK,
                            "An error occured while removing the Quick View file %s.\nThe Quick View file "
                            "may need to be removed manually.",
                            m_quickViewPath.c_str());
    }
}
