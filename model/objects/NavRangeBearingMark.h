#pragma once
// An end of a range/bearing line: symbol 20 for the line's first such mark, 21 for the
// other. It lives and dies with its line.
#include "model/objects/NavMarkBase.h"

class CNavRangeBearingMark : public CNavMarkBase {
    PF_DECLARE_RUNTIME_CLASS(CNavRangeBearingMark)
public:
    static constexpr int kFirstEndSymbol = 20;
    static constexpr int kSecondEndSymbol = 21;

    CNavRangeBearingMark();
    ~CNavRangeBearingMark() override;

    // Places the mark and names it "Range/Bearing Mark" (HINT_OBJECT_RENAMED when the name
    // changes); the line it joins sets its reference through AddOwnerRef.
    void InitNew(const LatLon& position);

    void Draw(int view, pf::Dc& dc, const pf::Rect& clip) override;
    void UpdateViewData(int view) override;
    void ResolveReferences() override;
    int GetLockState() const override { return m_lockState; }
    void SetLockState(int state) override { m_lockState = state; }
    bool HitTest(int view, pf::Point point) override;
    void RemoveOwnerRef(CNavObject* owner) override;
    // Joins the line and numbers the line's range/bearing marks 20, 21, 21, ...
    void AddOwnerRef(CNavObject* owner) override;
    void ReplaceOwner(CNavObject* from, CNavObject* to) override;
    void SetPositionQuiet(const LatLon& position) override;

    CNavObjRef m_line;
};
