#pragma once
// The sheet of the floating property frame: all sixteen pages built once, of which it
// shows the set that fits the selection (PageSets.h). Selecting an object of the class
// already shown only points the pages at it; another class rebuilds the page set. The
// sheet holds its object by identity and pointer and remembers the class it shows as a
// value, so a deleted selection is never read again. GUI thread.
#include "model/objects/NavObjRef.h"
#include "platform/widgets/PropertySheet.h"
#include "sheets/PageSets.h"
#include "sheets/pages/Alarms.h"
#include "sheets/pages/ChartEdition.h"
#include "sheets/pages/ChartGeneral.h"
#include "sheets/pages/ChartGrid.h"
#include "sheets/pages/ChartNLC.h"
#include "sheets/pages/ChartTechnical.h"
#include "sheets/pages/NOBoat.h"
#include "sheets/pages/NOBoundaryCircle.h"
#include "sheets/pages/NODescription.h"
#include "sheets/pages/NOGeneral.h"
#include "sheets/pages/NOGeneralVessel.h"
#include "sheets/pages/NOIcon.h"
#include "sheets/pages/NOLog.h"
#include "sheets/pages/NORangeBearing.h"
#include "sheets/pages/NOTrack.h"
#include "sheets/pages/NothingSelected.h"

#include <functional>

class CChartBase;
class CNavObject;
class QWidget;

class CModelessNavPropSheet : public pf::PropertySheet {
    Q_OBJECT
public:
    // The largest page of the sheet (the Description page), in dialog units: the page area
    // keeps this size whatever the set, so the frame's size never changes.
    static constexpr int kLargestPageWidthDu = 230;
    static constexpr int kLargestPageHeightDu = 66;

    // An embedded sheet in `owner`, whose window text is the sheet's caption.
    explicit CModelessNavPropSheet(QWidget* owner);
    ~CModelessNavPropSheet() override;

    // Commits the field being typed in on the current page (to the object it was typed
    // for), then points the pages at the selection (object, or else the chart), sets the
    // caption and rebuilds the page set when the selection's class differs from the one
    // shown. Returns whether it rebuilt; a rebuild leaves the owner's painting off.
    bool SelectObject(CNavObject* object, CChartBase* chart);
    void SetActivePageByIndex(int index);

    // Forgets the object and the chart, the sheet's and every page's, without touching
    // the page set (the next SelectObject rebuilds).
    void ClearSelection();

    // The object shown while it is still live, else null.
    CNavObject* LiveObject() const;
    const CNavObjRef& ObjectRef() const { return m_object; }
    CChartBase* ChartObject() const { return m_chartObject; }
    SelectionClass ShownClass() const { return m_shownClass; }
    int RebuildCount() const { return m_rebuilds; }

    pf::PropertyPage& Page(SheetPage page);
    CNothingSelected& NothingSelectedPage() { return m_nothingSelected; }
    CChartGeneral& ChartGeneralPage() { return m_chartGeneral; }
    CChartEdition& ChartEditionPage() { return m_chartEdition; }
    CChartNLC& ChartNLCPage() { return m_chartNLC; }
    CChartTechnical& ChartTechnicalPage() { return m_chartTechnical; }
    CChartGrid& ChartGridPage() { return m_chartGrid; }
    CNODescription& DescriptionPage() { return m_description; }
    CNOGeneral& GeneralPage() { return m_general; }
    CNOGeneralVessel& GeneralVesselPage() { return m_generalVessel; }
    CNOLog& LogPage() { return m_log; }
    CNOBoat& BoatPage() { return m_boat; }
    CNOTrack& TrackPage() { return m_track; }
    CNOIcon& IconPage() { return m_icon; }
    CAlarms& AlarmsPage() { return m_alarms; }
    CNORangeBearing& RangeBearingPage() { return m_rangeBearing; }
    CNOBoundaryCircle& BoundaryCirclePage() { return m_boundaryCircle; }

    // Runs one refresh of a page (the frame's hint table); `object` is the hint's object,
    // already known to be an object of the manager, or null.
    void Refresh(const PageRefresh& refresh, CNavObject* object);
    // Tests and probes: called with every refresh before it runs.
    void SetRefreshProbe(std::function<void(const PageRefresh&)> probe) { m_refreshProbe = std::move(probe); }

protected:
    // F1 in the sheet: the help context of the selection's class and page.
    void OnHelp(int activeIndex) override;

private:
    void CommitFocusedEdit();
    void PointPage(SheetPage page, CNavObject* object, CChartBase* chart);

    // In declaration (and construction) order.
    CNothingSelected m_nothingSelected;
    CChartGeneral m_chartGeneral;
    CChartEdition m_chartEdition;
    CChartNLC m_chartNLC;
    CChartTechnical m_chartTechnical;
    CChartGrid m_chartGrid;
    CNODescription m_description;
    CNOGeneral m_general;
    CNOGeneralVessel m_generalVessel;
    CNOLog m_log;
    CNOBoat m_boat;
    CNOTrack m_track;
    CNOIcon m_icon;
    CAlarms m_alarms;
    CNORangeBearing m_rangeBearing;
    CNOBoundaryCircle m_boundaryCircle;

    CNavObjRef m_object;                  // the object shown, or empty
    CChartBase* m_chartObject = nullptr;  // the chart of a chart view, or null; not owned
    QWidget* m_owner;
    SelectionClass m_shownClass = SelectionClass::Nothing;
    int m_rebuilds = 0;
    std::function<void(const PageRefresh&)> m_refreshProbe;
};
