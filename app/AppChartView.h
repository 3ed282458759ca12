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
    // Around a hand-over of the state SaveToolState wrote: it starts (the deactivation it
    // brings keeps the tool), then it went to `target`, or nowhere (null, or this view
    // itself). A view whose state went to another one lets all of it go, so that exactly
    // one window holds a construction, a drag or a rubber band; otherwise it keeps it.
    virtual void HandOverStarting() {}
    virtual void HandedOverTo(IAppChartView* target) { (void)target; }
    // Ends what the user is doing in the view as Esc ends it (the Pointer tool): a route,
    // boundary or range/bearing line being drawn is finished with two marks or more and
    // deleted with fewer; a drag ends where it is. The window is about to close.
    virtual void EndToolAsEscape() {}
    // The same object as a view of the window layer.
    virtual pf::View* AsView() = 0;
};

// The chart or PlanBook view activated last (users test its class); set by those views on
// activation and cleared when they go. GUI thread.
extern pf::View* g_pActiveView;
