#pragma once
// The boat as it is drawn on the charts: a seven-point symbol turned by its heading (or
// course), filled in the boat's colour, with a small black square on its position, the
// predictor line with a cross at its end, and the dashed line to the active mark. Its
// geometry in each view also covers everything that moves with it (its old place, the live
// track's last leg, the anchored range/bearing lines, the active mark, the predictor), so
// that one repaint of its extent leaves nothing stale.
#include "model/vessel/BoatSymbol.h"
#include "model/vessel/NavVesselBase.h"
#include "platform/gui/DrawObjects.h"

class CNavBoatViewData : public CNavMarkViewData {
public:
    void Offset(std::int32_t dx, std::int32_t dy) override;

    pf::Point m_predictorEndPoint; // view point of the predictor end
    pf::Point m_lastDrawn;         // where the boat was last drawn
    bool m_drawn = false;          // whether it was drawn in this view at all
    pf::Rect m_predictorBox;       // around the predictor line
    BoatPolygon m_model{};         // the symbol of heading 0 for this view's chart rotation
    BoatPolygon m_rotated{};       // the model turned by the heading
    BoatPolygon m_polygon{};       // the rotated symbol at the boat's view point
};

class CNavBoat : public CNavVesselBase {
    PF_DECLARE_RUNTIME_CLASS(CNavBoat)
public:
    static constexpr pf::COLORREF kDefaultColor = pf::RGB(0, 255, 48);
    static constexpr std::int32_t kHitReach = 10;   // pixels either way: a 21 x 21 square
    static constexpr std::int32_t kWorkingHalf = 31; // the working box around the boat
    static constexpr std::int32_t kOldPlaceHalf = 32;
    static constexpr std::int32_t kPredictorHalf = 7;
    static constexpr std::int32_t kCrossHalf = 6;

    CNavBoat();
    // Stops the threads before anything else, lets its active route and mark go,
    // unregisters; the vessel's destructor follows.
    ~CNavBoat() override;

    // Nothing when the colour is the one it has; else the low 24 bits, and the fill follows.
    void SetColor(pf::COLORREF color) override;
    void Draw(int view, pf::Dc& dc, const pf::Rect& clip) override;
    void CreateViewData(int view) override;
    void UpdateViewData(int view) override;
    void OffsetViewData(int view, std::int32_t dx, std::int32_t dy) override;
    int GetLockState() const override { return m_lockState; }
    void SetLockState(int state) override { m_lockState = state; }
    // Within 10 pixels of the boat's view point either way (both edges included).
    bool HitTest(int view, pf::Point point) override;
    void RecomputeHeadingShape() override;

    CNavBoatViewData* BoatViewData(int view) const;
    // The angle the symbol points to now (see BoatSymbolAngle).
    double SymbolAngle() const;

    pf::Pen m_predictorPen = pf::Pen::Solid(2, pf::RGB(0, 255, 255));
    pf::Pen m_outlinePen = pf::Pen::Solid(1, pf::RGB(5, 5, 5));
    pf::Brush m_fillBrush = pf::Brush::Solid(kDefaultColor);
};

// At start-up after the object manager (and the navigation database): the first boat of
// the vessels list, or a new CNavBoat named "SS Minnow" at 47 32.701 N, 122 03.586 W with
// heading, course and speeds 0. g_pBoat points at it. Then the autopilot sentence mask is
// read from AutopilotStringsToSend (unreadable: none), and the navigation, the derived
// motion and the symbol are recomputed. GUI thread.
CNavVesselBase* CreateOrFindBoat();
