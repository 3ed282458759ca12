#pragma once
// The record of an installed Maptech chart (a 256-byte header file with PCX tiles).
#include <cstdint>
#include <string>
#include <string_view>

#include "charts/manager/InstalledChart.h"

class CInstalledChartMaptech : public CInstalledChart {
    PF_DECLARE_RUNTIME_CLASS(CInstalledChartMaptech)
public:
    CInstalledChartMaptech();
    ~CInstalledChartMaptech() override;

    // Base part; header path; in-place flag, projection code, scale (int32 each);
    // QuickView path; depth units, projection and datum texts.
    void Serialize(pf::Archive& ar) override;

    // The box of the neatline corners (see CInstalledChart::BoxContains).
    bool ContainsPosition(const LatLon& position) const override;
    // Small scales (1:500000 and smaller) and the polyconic projection codes.
    bool NeedsFrameView() const override;
    void Uninstall(InstalledChartList& list) override;

    // "<number> - <title> (Maptech)"
    static std::string DisplayName(std::string_view number, std::string_view title);

    std::string m_headerPath;         // full path of the .HDR file; identifies the record
    std::int32_t m_projectionCode = 0; // 0, 1, 3 Mercator; 2, 4 polyconic
    std::string m_depthUnits;
    std::string m_projection;
    std::string m_datum;
};
