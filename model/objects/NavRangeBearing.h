#pragma once
// A range/bearing line: two range/bearing marks, or the boat and one mark, with the
// distance and bearing written on the line. Removing either end deletes the line.
#include "model/objects/NavCollectionBase.h"

class CNavRangeBearing : public CNavCollectionBase {
    PF_DECLARE_RUNTIME_CLASS(CNavRangeBearing)
public:
    CNavRangeBearing();
    ~CNavRangeBearing() override;

    int GetLockState() const override { return m_lockState; }
    void SetLockState(int state) override { m_lockState = state; }
    bool RemoveMark(CNavMarkBase* mark, bool deleteWhenEmpty) override;
    pf::COLORREF DefaultColor() const override;
};
