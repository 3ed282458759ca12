#pragma once
// The base of every navigation object, and the screen record an object keeps for each
// registered chart view.
//
// Objects are made only by CNavObjectManager::CreateNavObject and placed by their class's
// InitNew. Screen geometry is kept per view index, in view pixels, and recomputed under
// the model lock (CNavObjectManager::LockModel), on the GUI thread and on the boat's
// worker threads. Everything else runs on the GUI thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/objects/NavObjRef.h"
#include "platform/core/RuntimeClass.h"
#include "platform/core/Types.h"

class INavChartView;

namespace pf {
class Dc;
}

// Type codes (CNavObject::m_type).
enum NavObjectType : int {
    NAV_TYPE_NONE = 0,
    NAV_TYPE_BOAT = 1,
    NAV_TYPE_MARK = 2,
    NAV_TYPE_RANGE_BEARING_MARK = 3,
    NAV_TYPE_BOUNDARY_MARK = 4,
    NAV_TYPE_ANNOTATION = 5,
    NAV_TYPE_MOB = 6,
    NAV_TYPE_ROUTE = 7,
    NAV_TYPE_BOUNDARY = 8,
    NAV_TYPE_BOUNDARY_CIRCLE = 9,
    NAV_TYPE_RANGE_BEARING_LINE = 10,
    NAV_TYPE_TRACK = 11,
};

// Lock states (CNavObject::m_lockState, GetLockState).
enum LockState : int { LOCK_STATE_LOCKED = 0, LOCK_STATE_MOVABLE = 1, LOCK_STATE_NOT_LOCKABLE = 2 };

// Grows r to take in add, skipping each coordinate of add that is 0 (0 stands for "not
// set" in screen records, so a box touching pixel row or column 0 is not taken in there).
void TakeIn(pf::Rect& r, const pf::Rect& add);

// The screen record of one object in one view.
class CNavViewData {
public:
    virtual ~CNavViewData() = default;
    // Moves every screen coordinate of the record.
    virtual void Offset(std::int32_t dx, std::int32_t dy);
    // Lets go of the labels laid out for drawing (pf::TextRun); they are made again when
    // next drawn. GUI thread, model lock held.
    virtual void ClearLabelRuns() {}
    // The record as a positioned object's, or null: what a cast would give, at the cost of
    // a call (hit tests and drawing ask it of every object).
    virtual class CNavMarkViewData* AsMarkViewData() { return nullptr; }

    INavChartView* m_view = nullptr;
    pf::Rect m_box;        // working rectangle
    pf::Rect m_extent;     // to repaint now
    pf::Rect m_prevExtent; // painted before the last update
};

class CNavObject : public pf::Object {
    PF_DECLARE_RUNTIME_CLASS(CNavObject)
public:
    CNavObject();
    // Releases the records; unregisters the object if its class has not done so.
    ~CNavObject() override;
    CNavObject(const CNavObject&) = delete;
    CNavObject& operator=(const CNavObject&) = delete;

    virtual void SetColor(pf::COLORREF color);
    virtual void Draw(int view, pf::Dc& dc, const pf::Rect& clip);
    // Makes the record of the view index (the record array grows to reach it).
    virtual void CreateViewData(int view);
    // Recomputes the record (model lock held).
    virtual void UpdateViewData(int view);
    // Moves the record by a scroll (model lock held).
    virtual void OffsetViewData(int view, std::int32_t dx, std::int32_t dy);
    // After loading: the cached pointers of every reference filled from the identities.
    virtual void ResolveReferences();
    virtual int GetLockState() const;
    virtual void SetLockState(int state);

    // A record for every registered view that lacks one (existing records are kept).
    void CreateViewDataAll();
    // Under the model lock, UpdateViewData for every index that has a record.
    void UpdateViewDataAll();
    // The record of a view index, or null.
    CNavViewData* ViewData(int view) const;

    // The name becomes the previous name and the new one is set, under the model lock
    // (worker threads draw names into label geometry under it).
    void Rename(const std::string& name);
    // Identity shortcuts.
    std::uint32_t Id() const { return m_selfRef.m_id; }
    const CNavObjRef& SelfRef() const { return m_selfRef; }

    std::string m_description;
    bool m_visible = true;
    int m_lockState = LOCK_STATE_NOT_LOCKABLE; // set by each concrete class
    std::vector<std::unique_ptr<CNavViewData>> m_viewData; // by view index; null where no view
    std::string m_name;
    std::string m_prevName;
    pf::COLORREF m_color = 0;
    int m_type = NAV_TYPE_NONE;
    CNavObjRef m_selfRef;
    double m_created; // OLE date, local time

protected:
    // For CreateViewData: the record at the index, replacing nothing that exists. Takes the
    // view from the manager.
    void StoreViewData(int view, std::unique_ptr<CNavViewData> record);
    // The owning identity record's bookkeeping calls this at the end of the most derived
    // destructor: removes the object from the manager (once).
    void UnregisterSelf();
};
