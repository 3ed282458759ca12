#pragma once
// The base of every object with one position: marks, man-overboard marks, boundary marks,
// range/bearing marks, annotations, boundary circles and the boat. It keeps the position
// (under its own lock, read by the boat's worker threads), the symbol, the two labels and
// their offsets, and the link to the boat while the object is the boat's active mark.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "model/core/LatLon.h"
#include "model/objects/NavObject.h"
#include "platform/gui/DrawObjects.h"
#include "platform/gui/TextRun.h"

class CNavCollectionBase;
class INavVesselLink;

// The screen record of a positioned object.
class CNavMarkViewData : public CNavViewData {
public:
    void Offset(std::int32_t dx, std::int32_t dy) override;
    void ClearLabelRuns() override;
    CNavMarkViewData* AsMarkViewData() override { return this; }

    pf::Point m_point;     // the position's view pixel
    pf::Point m_namePoint; // top-left corners of the labels
    pf::Point m_descPoint;
    pf::Rect m_nameRect;
    pf::Rect m_descRect;
    // The labels as last drawn in this view (drawing changes them, not the geometry),
    // made when first drawn: most objects of a large library are never in view.
    struct LabelRuns {
        pf::TextRun name, description;
    };
    LabelRuns& Runs() const;
    // A copy of the record (its geometry) lays its labels out anew.
    struct RunsSlot {
        RunsSlot() = default;
        RunsSlot(const RunsSlot&) {}
        RunsSlot& operator=(const RunsSlot&)
        {
            runs.reset();
            return *this;
        }
        std::unique_ptr<LabelRuns> runs;
    };
    mutable RunsSlot m_runs;
};

class CNavMarkBase : public CNavObject {
    PF_DECLARE_RUNTIME_CLASS(CNavMarkBase)
public:
    // Label flags.
    static constexpr int kShowName = 1;
    static constexpr int kShowDescription = 2;
    // The symbol square.
    static constexpr int kSymbolHalf = 8;

    CNavMarkBase();
    ~CNavMarkBase() override;

    // Labels only.
    void Draw(int view, pf::Dc& dc, const pf::Rect& clip) override;
    void CreateViewData(int view) override;
    void OffsetViewData(int view, std::int32_t dx, std::int32_t dy) override;
    void ResolveReferences() override;

    virtual bool HitTest(int view, pf::Point point);
    // A collection (or range/bearing line) takes the object in or lets it go.
    virtual void RemoveOwnerRef(CNavObject* owner);
    virtual void AddOwnerRef(CNavObject* owner);
    // A merge of collections moves the object from one owner to another.
    virtual void ReplaceOwner(CNavObject* from, CNavObject* to);
    // The boat steers to this object, or stops doing so. GUI thread.
    virtual void Activate(INavVesselLink* boat);
    virtual void Deactivate(INavVesselLink* boat);
    // Moves the object: SetPositionQuiet recomputes the geometry in every view, SetPosition
    // also broadcasts HINT_OBJECT_MOVED and updates the linked boat.
    virtual void SetPosition(const LatLon& position);
    virtual void SetPositionQuiet(const LatLon& position);

    // Any thread.
    LatLon GetPosition() const;
    LatLon GetPrevPosition() const;

    // The name label centred over the symbol: the x offset is minus half the name's width
    // in the name font.
    void CenterNameLabel();
    // The label corners and rectangles of a record from its point (model lock held; any
    // thread: text sizes come from the fonts' advance tables).
    void UpdateLabelGeometry(CNavMarkViewData& record) const;
    // Whether the point is in the shown name (part 1) or description (part 2) label.
    bool LabelHitTest(int view, pf::Point point, int& part) const;
    // The linked boat recomputes its navigation and, under the model lock, its geometry.
    void UpdateLinkedBoat();

    CNavMarkViewData* MarkViewData(int view) const;
    // The boat while this object is its active mark, else null.
    INavVesselLink* LinkedBoat() const;
    bool IsActiveFor(const INavVesselLink* boat) const;

    mutable std::mutex m_positionLock; // guards the two positions
    LatLon m_position;
    LatLon m_prevPosition;
    std::atomic<pf::Rop> m_symbolRop{pf::Rop::SrcAnd}; // SrcInvert while the active mark blinks
    pf::Point m_nameOffset{-15, 10};
    pf::Point m_descOffset{-15, 20};
    int m_labelFlags = kShowName;
    bool m_updateNeighbours = true;
    bool m_destroying = false;
    CNavObjRef m_linkedBoat;
    std::atomic<bool> m_arrived{false};
    double m_arrivalRadius = 0.0; // km; the boat's default, 0 for objects made while no boat exists
    int m_symbol = 0;

protected:
    // Stores the two positions under the position lock (a move), or only the position
    // (the placement of a new object).
    void StorePosition(const LatLon& position);
    void PlaceAt(const LatLon& position);
    // The common start of a symbol geometry: previous extent kept, the point projected,
    // the 16 x 16 box, the labels taken in, the extent set to the box. Null when the view
    // has no record.
    CNavMarkViewData* ComputeSymbolGeometry(int view);
    // The symbol box hit: inside the 16 x 16 box centred on the point (left and top
    // edges included, right and bottom excluded).
    bool SymbolBoxHit(int view, pf::Point point) const;
    // The linked boat's box in the view taken into the record's extent.
    void TakeInLinkedBoat(int view, CNavMarkViewData& record) const;
    // The geometry of a member of the collections `owners` (null entries skipped): the
    // symbol, the labels and the linked boat, with the neighbours on each owner's legs taken
    // into the extent. Unless the call comes from a neighbour that moved, the neighbours and
    // (outside an update of the whole view) the owners recompute theirs too.
    void UpdateMemberViewData(int view, std::span<CNavCollectionBase* const> owners);
    void DrawLabels(const CNavMarkViewData& record, pf::Dc& dc) const;
    void DrawSymbol(const CNavMarkViewData& record, pf::Dc& dc) const;
    // The labels, then the symbol over them, when the view's record extent meets `clip`.
    void DrawLabelsAndSymbol(int view, pf::Dc& dc, const pf::Rect& clip) const;
    // The shared steps of a mark's and a man-overboard mark's activation, after the
    // boat's previous target was let go: the boat steers here and the symbol blinks.
    void LinkToBoat(INavVesselLink& boat);
    // Pauses the arrival watch and lets the boat go, when this is its active mark:
    // 1060 is broadcast and the queued hints that name this object are dropped. False
    // (nothing done) when the object is not the boat's active mark.
    bool UnlinkFromBoat(INavVesselLink* boat);
};
