#pragma once
// The man-overboard mark: the boat steers to it at once, and while it is active its name
// counts the time since the person went overboard (the arrival watch renames it).
#include "model/objects/NavMarkBase.h"

class CNavMOB : public CNavMarkBase {
    PF_DECLARE_RUNTIME_CLASS(CNavMOB)
public:
    static constexpr const char* kInitialName = "Man Overboard 00:00:00";

    CNavMOB();
    // Lets the boat go (the arrival watch stays paused), unregisters.
    ~CNavMOB() override;

    // Places the mark, names it kInitialName (no hint) and centres the name label. The
    // caller activates it for the boat and broadcasts the creation.
    void InitNew(const LatLon& position);

    void Draw(int view, pf::Dc& dc, const pf::Rect& clip) override;
    void UpdateViewData(int view) override;
    int GetLockState() const override { return m_lockState; }
    void SetLockState(int state) override { m_lockState = state; }
    bool HitTest(int view, pf::Point point) override;
    // The boat drops its active mark and route and steers here from where it is.
    void Activate(INavVesselLink* boat) override;
    void Deactivate(INavVesselLink* boat) override;
};
