#pragma once
// A collection: an ordered list of positioned objects joined by legs (a route, a
// boundary or a range/bearing line). It keeps one leg record per mark, the total length,
// the pen and a screen polyline per view, draws the polyline with leg labels and tests
// points against the legs.
//
// Threads. The marks and legs change on the GUI thread under the model lock; the legs of
// a range/bearing line anchored on the boat are also recomputed from worker threads
// (UpdateLegsOfMark, which takes the model lock).
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/core/Geodesy.h"
#include "model/objects/NavObject.h"
#include "model/objects/RangeBearingInfo.h"
#include "platform/gui/DrawObjects.h"
#include "platform/gui/TextRun.h"

class CNavMarkBase;

// The screen record of a collection.
class CNavCollectionViewData : public CNavViewData {
public:
    void Offset(std::int32_t dx, std::int32_t dy) override;
    void ClearLabelRuns() override { m_legRuns.clear(); }

    std::vector<pf::Point> m_points; // each mark's view point
    pf::Size m_labelSize;            // the leg label's size (the template's)
    // The leg labels as last drawn in this view, by leg (drawing changes them).
    mutable std::vector<pf::TextRun> m_legRuns;
};

// Whether a point lies on the leg between two view pixels: within 8 pixels of it (left
// and top edges included, right and bottom excluded). Also the track's hit test.
bool LegSegmentHit(pf::Point a, pf::Point b, pf::Point point);

class CNavCollectionBase : public CNavObject {
    PF_DECLARE_RUNTIME_CLASS(CNavCollectionBase)
public:
    // The text whose size every leg label is given (a longer label widens its own box).
    static constexpr const char* kLabelTemplate = "888.888 MM - 888 M";

    enum class InsertPlace { End, Start, After };

    CNavCollectionBase();
    // Releases the marks that are left (each is told RemoveOwnerRef).
    ~CNavCollectionBase() override;

    void SetColor(pf::COLORREF color) override;
    void Draw(int view, pf::Dc& dc, const pf::Rect& clip) override;
    void CreateViewData(int view) override;
    void UpdateViewData(int view) override;
    void OffsetViewData(int view, std::int32_t dx, std::int32_t dy) override;
    void ResolveReferences() override;

    // Inserts a mark: at the end, first, or right after `after` (at the end when `after`
    // is not in the collection); the legs and the geometry of the mark and of the
    // collection are recomputed. The caller makes the collection an owner of the mark.
    virtual void InsertMark(CNavMarkBase* mark, InsertPlace place = InsertPlace::End,
                            const CNavMarkBase* after = nullptr);
    // Inserts a mark so that it becomes entry `index` (clamped to the first and the end),
    // for a place that a mark listed twice (a loop) cannot name.
    virtual void InsertMarkAt(CNavMarkBase* mark, int index);
    // Removes every entry of the mark. True when the collection deleted itself (it must
    // not be touched then). While the collection is being destroyed it only forgets the
    // entries.
    virtual bool RemoveMark(CNavMarkBase* mark, bool deleteWhenEmpty);
    // Removes the one entry at `index` (nothing when out of range) with its leg; the legs
    // and the geometry are recomputed and the collection never deletes itself, however
    // few marks are left. The mark's owner entry is the caller's (a mark listed twice
    // keeps its other entry).
    virtual void RemoveMarkAt(int index);
    // The marks in the opposite order. The caller broadcasts HINT_ROUTE_REVERSED.
    virtual void Reverse();

    // Leg 0 (-1.0, -1.0) and leg i from mark i-1 to mark i; the total of legs 1..n-1.
    void RecomputeLegs();
    // After a member moved (a mark, or the boat in an anchored line): every leg that ends
    // or starts at it, and the total. Any thread; no geometry, no hint.
    void UpdateLegsOfMark(const CNavMarkBase* member);
    // Whether the point lies on a leg in the view (a visible collection only); the leg's
    // marks then go to the view.
    bool LegHitTest(int view, pf::Point point);
    // This collection's marks, first to last, are appended to the other, whose legs,
    // geometry and automatic point names follow; this collection is deleted (no hint).
    void MergeInto(CNavCollectionBase* other);

    int MarkCount() const { return int(m_marks.size()); }
    CNavMarkBase* MarkAt(int index) const;
    int IndexOf(const CNavMarkBase* mark) const; // the first entry, or -1
    bool Contains(const CNavMarkBase* mark) const { return IndexOf(mark) >= 0; }
    CNavCollectionViewData* CollectionViewData(int view) const;

    // The label text of leg i (i >= 1), and its width in the label font.
    std::string LegLabel(int leg) const;
    std::int32_t LegLabelWidth(int leg) const;
    // The label box of leg i between two view points: the label size centred on their
    // midpoint, widened to the text when the text is longer.
    pf::Rect LegLabelRect(int leg, pf::Point a, pf::Point b) const;
    // The same box for a label text of the given width.
    static pf::Rect LabelRectOfWidth(std::int32_t textWidth, pf::Point a, pf::Point b);
    // The label size from the label font (any thread).
    static pf::Size LabelTemplateSize();

    // For every entry of the member: the boxes of the marks before and after it and, with
    // leg labels, the label boxes of the legs between, taken into `extent`; the marks
    // found beside it are added to `neighbours` once each. Model lock held.
    void TakeInNeighbours(const CNavMarkBase* member, int view, pf::Rect& extent,
                          std::vector<CNavMarkBase*>& neighbours) const;

    // The own pen follows the default colour: none while the colour is the default, else
    // one of the collection's colour and width.
    void FollowDefaultColor(pf::COLORREF defaultColor);
    // The manager's colour for the kind (the active-route colour for the active route).
    virtual pf::COLORREF DefaultColor() const;

    std::optional<pf::Pen> m_pen; // own pen, or none (the manager's pen of the class)
    int m_penWidth = 2;
    bool m_destroying = false;
    bool m_showLegLabels = true;
    std::vector<CNavObjRef> m_marks;
    std::vector<CRangeBearingInfo> m_legs; // one per mark, same order
    double m_totalLength = -1.0;           // km, legs 1..n-1

protected:
    // Takes every mark out from the front, each told RemoveOwnerRef (called by the
    // concrete destructors after they unregistered, and again by this destructor).
    void ReleaseMarks();
    // The entry and its leg put in at the index (clamped); under the model lock.
    void InsertEntry(CNavMarkBase* mark, int index);
    // Removes every entry of the mark with its leg record (model lock held inside).
    void EraseEntries(const CNavMarkBase* mark);
    // After MergeInto appended marks: a route renumbers its points.
    virtual void AfterMerge();

private:
    // The text and width of a leg's label, kept until the leg, the units or the bearing
    // reference change: geometry asks for them for every leg at every update.
    struct LabelText {
        double distance = -2, bearing = -2;
        int unit = -1;
        BearingReference reference;
        std::string text;
        std::int32_t width = 0;
    };
    const LabelText& CachedLabel(int leg) const;
    mutable std::vector<LabelText> m_labelCache; // under the model lock
    // The entries of a member, in order; learnt once per pass of UpdateAllForView (pass
    // is CNavObjectManager::UpdatePass), so that the pass looks a member up in constant
    // time rather than walking the list for each. Model lock held.
    // The entries as (member, index), sorted.
    using Places = std::vector<std::pair<const CNavMarkBase*, int>>;
    std::pair<Places::const_iterator, Places::const_iterator> PlacesOf(const CNavMarkBase* member,
                                                                      std::uint64_t pass) const;
    mutable Places m_places;
    mutable std::uint64_t m_placesPass = 0;
    // The legs and then the geometry in every view.
    void Refresh();
};
