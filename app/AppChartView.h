#pragma once
// What the shell needs of a chart view (CCorvexView implements it). A view is a chart view
// when dynamic_cast<IAppChartView*> succeeds on it.
#include "model/core/ErrorReport.h"

class CChartBase;
struct ViewHandOver;

namespace pf {
class View;
}

class IAppChartView : public IActivatableChartView {
public:
    ~IAppChartView() override = default;

    // The chart the view shows, or null.
    virtual CChartBase* Chart() const = 0;
    // Day or night colours for this view: its chart's night or day palette, the image
    // rebuilt for the client rectangle, the view repainted, its QuickView window told.
    virtual void ApplyNightColors(bool night) = 0;
    // Writes this view (as the source), its chart, effective scale, the position at its
    // centre and its tool state into the record.
    virtual void SaveToolState(ViewHandOver& record) = 0;
    // Takes the tool state back from the record (not the source view, chart, scale or
    // centre), and the mouse capture when the record says it was held.
    virtual void RestoreToolState(const ViewHandOver& record) = 0;
    // The same object as a view of the window layer.
    virtual pf::View* AsView() = 0;
};

// The chart or PlanBook view activated last (users test its class); set by those views on
// activation and cleared when they go. GUI thread.
extern pf::View* g_pActiveView;
