#pragma once
// The base of positioned objects that carry text rather than a symbol.
#include "model/objects/NavMarkBase.h"

class CNavDataMarkBase : public CNavMarkBase {
    PF_DECLARE_RUNTIME_CLASS(CNavDataMarkBase)
public:
    CNavDataMarkBase();
    ~CNavDataMarkBase() override;

    void Draw(int view, pf::Dc& dc, const pf::Rect& clip) override;
    void UpdateViewData(int view) override;
    int GetLockState() const override { return LOCK_STATE_NOT_LOCKABLE; }
    void SetLockState(int) override {}
    bool HitTest(int view, pf::Point point) override;
};
