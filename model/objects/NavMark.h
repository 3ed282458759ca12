#pragma once
// The user's mark: standing alone or a point of one or more routes.
#include <list>

#include "model/objects/NavMarkBase.h"

class CNavMark : public CNavMarkBase {
    PF_DECLARE_RUNTIME_CLASS(CNavMark)
public:
    CNavMark();
    // Lets the boat go (the arrival watch stays paused), leaves every route (a route may
    // delete itself then), unregisters.
    ~CNavMark() override;

    // Places the mark. With an owner (a route reference that is not empty) the mark joins
    // it as owner and takes its number; without, it is named "Mark" (HINT_OBJECT_RENAMED).
    // The creator broadcasts HINT_OBJECT_CREATED.
    void InitNew(const CNavObjRef& owner, const LatLon& position, bool keep);

    void Draw(int view, pf::Dc& dc, const pf::Rect& clip) override;
    void UpdateViewData(int view) override;
    void ResolveReferences() override;
    int GetLockState() const override { return m_lockState; }
    void SetLockState(int state) override { m_lockState = state; }
    bool HitTest(int view, pf::Point point) override;
    void RemoveOwnerRef(CNavObject* owner) override;
    void AddOwnerRef(CNavObject* owner) override;
    void ReplaceOwner(CNavObject* from, CNavObject* to) override;
    void Activate(INavVesselLink* boat) override;
    void Deactivate(INavVesselLink* boat) override;
    void SetPositionQuiet(const LatLon& position) override;

    // The number of collections that own the mark.
    int OwnerCount() const { return int(m_owners.size()); }
    bool IsOwnedBy(const CNavObject* owner) const;

    // The symbol from DefaultMarkIconIndex (outside 0..18: 0).
    static int DefaultSymbol();

    int m_routePointNumber = 0;
    bool m_userNamed = false;
    bool m_keep = false; // survives the removal from its last route
    std::list<CNavObjRef> m_owners; // the routes that hold the mark, each once
    double m_legSpeed = 1.0; // km/h, planned speed of the leg that ends here
};
