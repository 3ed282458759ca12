#pragma once
// An installed chart: what the program knows of a chart without opening it (coverage,
// native scale, display name, QuickView path), kept in the chart database. The chart
// manager owns the records (InstalledChartList); a chart object refers to the record it
// was opened on without owning it.
//
// GUI thread only.
#include <cstdint>
#include <string>

#include "model/core/LatLon.h"
#include "platform/core/RuntimeClass.h"

class InstalledChartList;

// Charts of this native scale and smaller (a denominator this large or larger) open framed.
inline constexpr std::uint32_t kFrameOnlyScale = 500000;

namespace pf {
class Archive;
}

class CInstalledChart : public pf::Object {
    PF_DECLARE_RUNTIME_CLASS(CInstalledChart)
public:
    CInstalledChart();
    ~CInstalledChart() override;

    // The base part of every record: the four corners (NW, NE, SE, SW), then the name.
    void Serialize(pf::Archive& ar) override;

    // Whether the position lies on the chart. The base record covers nothing.
    virtual bool ContainsPosition(const LatLon& position) const;
    // Whether the chart may only be opened in frame mode.
    virtual bool NeedsFrameView() const;
    // Removes this very record from the list and deletes it (its QuickView file first,
    // unless another record shares it); afterwards the caller must not use the record.
    // The chart's own files are not touched and the database is not written. The base
    // record does nothing.
    virtual void Uninstall(InstalledChartList& list);

    LatLon m_cornerNW;
    LatLon m_cornerNE;
    LatLon m_cornerSE;
    LatLon m_cornerSW;
    std::string m_name;          // display name, unique per chart; the state file's key
    std::string m_quickViewPath; // full path of the QuickView bitmap; empty when none
    std::int32_t m_inPlace = 0;  // non-zero: the chart is used where it was found and its files are never deleted
    std::uint32_t m_scale = 0;   // native scale denominator

protected:
    // The box test of the north-up charts: edges inclusive, a chart whose west edge lies
    // east of the 180-degree meridian and whose east edge lies west of it (west longitude
    // negative, east positive) spans the date line; a position with an undefined
    // coordinate counts as inside.
    bool BoxContains(const LatLon& position) const;
    // The QuickView file's removal at uninstall: deleted unless another record of the
    // list names the same file; the "Unistalling" box when it cannot be deleted.
    void RemoveQuickView(const InstalledChartList& list) const;
};
