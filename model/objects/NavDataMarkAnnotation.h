#pragma once
// Text placed on the chart: its name and description at a position, no symbol.
#include "model/objects/NavDataMarkBase.h"

class CNavDataMarkAnnotation : public CNavDataMarkBase {
    PF_DECLARE_RUNTIME_CLASS(CNavDataMarkAnnotation)
public:
    CNavDataMarkAnnotation();
    ~CNavDataMarkAnnotation() override;

    // Places the annotation and computes its geometry.
    void InitNew(const LatLon& position);

    void Draw(int view, pf::Dc& dc, const pf::Rect& clip) override;
    // The point is the one-pixel box; the labels take their rectangles around it.
    void UpdateViewData(int view) override;
    int GetLockState() const override { return m_lockState; }
    void SetLockState(int state) override { m_lockState = state; }
    // Inside the box: the point with its labels.
    bool HitTest(int view, pf::Point point) override;
};
