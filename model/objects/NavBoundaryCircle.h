#pragma once
// A circular alarm zone around a centre: the boat raises the boundary alarm inside it, or
// outside it when m_alarmOutside is set. Drawn as its ellipse with a cross at the centre;
// its rim can be dragged to change the radius.
#include <optional>

#include "model/objects/NavMarkBase.h"

class CNavCircleViewData : public CNavMarkViewData {
public:
    void Offset(std::int32_t dx, std::int32_t dy) override;

    pf::Rect m_ellipseBox; // the ellipse's bounding box in view pixels
};

class CNavBoundaryCircle : public CNavMarkBase {
    PF_DECLARE_RUNTIME_CLASS(CNavBoundaryCircle)
public:
    static constexpr double kDefaultRadiusKm = 0.926; // half a nautical mile
    // Degrees of latitude per km on the navigation sphere.
    static constexpr double kDegreesPerKm = 0.008999280057595392;

    CNavBoundaryCircle();
    ~CNavBoundaryCircle() override;

    // Places the circle, centres its name label and computes its geometry.
    void InitNew(const LatLon& position);

    void SetColor(pf::COLORREF color) override;
    void Draw(int view, pf::Dc& dc, const pf::Rect& clip) override;
    void CreateViewData(int view) override;
    void UpdateViewData(int view) override;
    int GetLockState() const override { return m_lockState; }
    void SetLockState(int state) override { m_lockState = state; }
    bool HitTest(int view, pf::Point point) override;

    // Whether the point is on the rim: d = the pixel distance from the centre (truncated),
    // hit when d lies from r - 4 to r + 2, r the rim radius in pixels.
    bool RimHitTest(int view, pf::Point point) const;
    CNavCircleViewData* CircleViewData(int view) const;
    // The rim radius in pixels of the last geometry (half the box plus one), 0 without.
    int RimRadiusPixels(int view) const;
    // The own pen follows the default colour: none while the colour is the manager's
    // boundary colour, else one of the circle's colour and width.
    void FollowDefaultColor(pf::COLORREF defaultColor);

    double m_radius = kDefaultRadiusKm; // km
    bool m_alarmOutside = false;
    int m_penWidth = 3;
    std::optional<pf::Pen> m_pen; // own pen, or none (the manager's circle pen)
};
