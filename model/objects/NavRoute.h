#pragma once
// A route: marks the boat can follow. It numbers its automatically named points, is
// drawn in the active colour while the boat follows it, and deletes itself when fewer
// than two marks are left.
#include "model/objects/NavCollectionBase.h"

class INavVesselLink;

class CNavRoute : public CNavCollectionBase {
    PF_DECLARE_RUNTIME_CLASS(CNavRoute)
public:
    CNavRoute();
    ~CNavRoute() override;

    void SetColor(pf::COLORREF color) override;
    void ResolveReferences() override;
    int GetLockState() const override { return m_lockState; }
    void SetLockState(int state) override { m_lockState = state; }
    void InsertMark(CNavMarkBase* mark, InsertPlace place = InsertPlace::End,
                    const CNavMarkBase* after = nullptr) override;
    void InsertMarkAt(CNavMarkBase* mark, int index) override;
    bool RemoveMark(CNavMarkBase* mark, bool deleteWhenEmpty) override;
    void RemoveMarkAt(int index) override;
    void Reverse() override;
    pf::COLORREF DefaultColor() const override;
    void AfterMerge() override;

    // The boat follows the route from the mark at `index` (the last when past the end).
    void Activate(INavVesselLink* boat, int index);
    // The boat stops following the route (nothing when it does not follow it).
    void Deactivate(INavVesselLink* boat);
    bool IsActive() const { return !m_boat.IsEmpty(); }
    // Marks not named by the user that belong to this route only are named "%.3d" by
    // their place (HINT_OBJECT_RENAMED for each that changes).
    void RenumberPoints();

    pf::COLORREF m_activeColor;
    pf::COLORREF m_inactiveColor;
    CNavObjRef m_boat; // the boat while the route is active
};
