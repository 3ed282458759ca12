#pragma once
// The record through which a new chart view gets its chart and starting state, and through
// which a view hands its tool state to another one (CCorvexApp::m_handOver). The fields
// 5 to 16 mean what the chart view's members of the same names mean; this record only
// moves them. GUI thread only.
//
// The chart in `chart` belongs to nobody while it sits here: a new view adopts it with
// TakeChart (the field is null afterwards), and whoever put it here deletes it when no
// view took it. A view therefore never adopts a chart that another view owns.
#include "model/core/LatLon.h"
#include "platform/core/Types.h"

#include <cstdint>
#include <optional>

#include <QCursor>

class CChartBase;
class CNavCollectionBase;
class CNavMarkBase;
class CNavObject;
class IAppChartView;

inline constexpr std::uint32_t kHandOverNoScale = 0xFFFFFFFFu;
inline constexpr std::int32_t kHandOverPointerTool = 1;

struct ViewHandOver {
    ViewHandOver();

    IAppChartView* sourceView = nullptr;         // the view that handed over its state
    CChartBase* chart = nullptr;                 // adopted by the new view (TakeChart)
    std::uint32_t effectiveScale = kHandOverNoScale;  // native scale times zoom
    LatLon center;                               // undefined: 999.999, 999.999
    std::int32_t autoScroll = 0;                 // AutoScrollMode, 0 off
    CNavObject* selection = nullptr;
    CNavCollectionBase* construction = nullptr;
    CNavMarkBase* dragObject = nullptr;
    CNavMarkBase* labelObject = nullptr;
    std::int32_t labelPart = 0;
    std::int32_t toolMode = kHandOverPointerTool;
    pf::Point dragOffset{0, 0};
    bool rubberBand = false;
    pf::Point rubberEnd{0, 0};                   // the last mouse point
    // The view's current, previous and tool cursors; empty is the system arrow, so that
    // the application's static record holds no Qt object before or after the GUI exists.
    std::optional<QCursor> cursors[3];
    bool captured = false;                       // the view held the mouse capture
    std::int32_t quickViewShown = 1;

    // The chart, which the caller now owns; the field is null afterwards.
    CChartBase* TakeChart()
    {
        CChartBase* taken = chart;
        chart = nullptr;
        return taken;
    }
};

// Every field but the source view to its value after a reset (the defaults above).
void ResetViewHandOver(ViewHandOver& record);
