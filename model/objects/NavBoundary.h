#pragma once
// A boundary: boundary marks whose legs raise an alarm when the boat or its predictor
// crosses one. It deletes itself when fewer than two marks are left.
#include "model/objects/NavCollectionBase.h"

class CNavBoundary : public CNavCollectionBase {
    PF_DECLARE_RUNTIME_CLASS(CNavBoundary)
public:
    CNavBoundary();
    ~CNavBoundary() override;

    int GetLockState() const override { return m_lockState; }
    void SetLockState(int state) override { m_lockState = state; }
    bool RemoveMark(CNavMarkBase* mark, bool deleteWhenEmpty) override;
    pf::COLORREF DefaultColor() const override;
};
