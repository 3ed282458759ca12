#pragma once
// A vertex of a boundary. It lives and dies with its boundary: removing it from the
// boundary deletes it, and deleting it removes it from the boundary.
#include "model/objects/NavMarkBase.h"

class CNavBoundaryMark : public CNavMarkBase {
    PF_DECLARE_RUNTIME_CLASS(CNavBoundaryMark)
public:
    CNavBoundaryMark();
    ~CNavBoundaryMark() override;

    // Places the mark in the boundary the reference names (the caller inserts it) and
    // names it "Boundary Mark" (HINT_OBJECT_RENAMED when the name changes).
    void InitNew(const CNavObjRef& boundary, const LatLon& position);

    void Draw(int view, pf::Dc& dc, const pf::Rect& clip) override;
    void UpdateViewData(int view) override;
    void ResolveReferences() override;
    int GetLockState() const override { return m_lockState; }
    void SetLockState(int state) override { m_lockState = state; }
    bool HitTest(int view, pf::Point point) override;
    void RemoveOwnerRef(CNavObject* owner) override;
    void AddOwnerRef(CNavObject* owner) override;
    void ReplaceOwner(CNavObject* from, CNavObject* to) override;
    void SetPositionQuiet(const LatLon& position) override;

    CNavObjRef m_boundary;
};
