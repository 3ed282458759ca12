#pragma once
// The record of the empty plotting grid: it covers the whole world, opens in grid mode
// and can never be removed.
#include "charts/manager/InstalledChart.h"

inline constexpr const char* kPlottingGridName = "<Grid> - Plotting Grid";

class CInstalledChartEmpty : public CInstalledChart {
    PF_DECLARE_RUNTIME_CLASS(CInstalledChartEmpty)
public:
    // Named kPlottingGridName, scale 2500, corners undefined.
    CInstalledChartEmpty();
    ~CInstalledChartEmpty() override;

    // The base part only; the scale and QuickView path are never stored.
    // void Serialize(pf::Archive& ar) override;   (CInstalledChart's)

    bool ContainsPosition(const LatLon& position) const override; // always true
    bool NeedsFrameView() const override;                          // always false
    void Uninstall(InstalledChartList& list) override;             // nothing
};
