#pragma once
// What a navigation object needs of a chart view: the view pixel of a position on the
// view's chart, and a place for the leg that a hit test found. The chart view of the
// shell implements it over its chart (CChartBase::LatLonToViewPixel) and registers with
// the object manager, which hands each object one screen record per registered view.
#include "model/core/LatLon.h"
#include "platform/core/Types.h"

class CNavMarkBase;

class INavChartView {
public:
    virtual ~INavChartView() = default;

    // The view pixel of a position (rounded half away from zero). Called with the model
    // lock held, from the GUI thread and from the boat's worker threads: the view changes
    // its chart's origin, zoom or calibration only under that lock.
    virtual pf::Point LatLonToViewPixel(const LatLon& position) const = 0;

    // The skew of the view's chart in degrees (CChartBase::m_skew; 0 for a north-up
    // chart): the boat symbol is laid out for it.
    virtual double ChartSkewDeg() const { return 0.0; }

    // The zoom of the view's chart (1 for one chart pixel a screen pixel): the labels kept
    // for drawing in the view are let go when it changes. GUI thread.
    virtual std::int32_t ChartZoom() const { return 1; }

    // The first and the last mark of the collection leg that the last hit test found;
    // both null when the test starts. GUI thread.
    virtual void SetHitLeg(CNavMarkBase* start, CNavMarkBase* end) = 0;
};
