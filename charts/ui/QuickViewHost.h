#pragma once
// What the QuickView window needs of the chart view that holds it: the chart shown, the
// view's client rectangle, re-origining the view, and being told that the user hid the
// window. The chart view implements it; the window is the view's child, so the host
// outlives it. GUI thread only.
#include "model/core/LatLon.h"
#include "platform/core/Types.h"

class CChartBase;

class IQuickViewHost {
public:
    virtual ~IQuickViewHost() = default;

    // The chart the view shows, open (its zoom, origin pixel, image size and conversions
    // are those of the moment of the call).
    virtual const CChartBase& QuickViewChart() const = 0;
    // The view's client rectangle, in the view's own coordinates.
    virtual pf::Rect QuickViewClientRect() const = 0;
    // Centres the view on the position and renders it again; the view then puts the red
    // rectangle in step (SyncViewRectOrigin). False when nothing moved or rendering failed.
    virtual bool SetOriginLatLon(const LatLon& position) = 0;
    // The user hid the window through its menu (the view clears its QuickView-shown flag).
    virtual void QuickViewHidden() = 0;

protected:
    IQuickViewHost() = default;
    IQuickViewHost(const IQuickViewHost&) = default;
    IQuickViewHost& operator=(const IQuickViewHost&) = default;
};
