#pragma once
// A track: the recorded path of the boat, a growing list of timed points with a running
// length. The boat's recording thread runs RecordingStep once a second while the track
// is live; the GUI thread draws and hit-tests it.
//
// Locks: the point lock guards the points, their count, the length and the per-view
// point arrays; it is taken inside the model lock, never the other way round.
#include <ctime>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "model/objects/NavObject.h"
#include "model/objects/TrackPoint.h"
#include "platform/gui/DrawObjects.h"

class INavVesselLink;

// What a list row shows of a track, read together under its point lock.
struct TrackSummary {
    int pointCount = 0;
    std::optional<LatLon> lastPoint; // none without points
    double lengthKm = 0.0;          // the recorded length
};

class CNavTrackViewData : public CNavViewData {
public:
    void Offset(std::int32_t dx, std::int32_t dy) override;

    pf::Rect m_extentBeforeDrop;     // the extent before the last drop of old points
    std::vector<pf::Point> m_points; // each point's view pixel
};

class CNavTrack : public CNavObject {
    PF_DECLARE_RUNTIME_CLASS(CNavTrack)
public:
    CNavTrack();
    // Stops the recording into this track first when it is the boat's live track.
    ~CNavTrack() override;

    // Names the track and links it to the boat (a reference to the boat object).
    void InitNew(const std::string& name, const CNavObjRef& vessel);

    void SetColor(pf::COLORREF color) override;
    void Draw(int view, pf::Dc& dc, const pf::Rect& clip) override;
    void CreateViewData(int view) override;
    void UpdateViewData(int view) override;
    void OffsetViewData(int view, std::int32_t dx, std::int32_t dy) override;
    void ResolveReferences() override;
    int GetLockState() const override { return LOCK_STATE_NOT_LOCKABLE; }

    // Appends a point recorded at `at` (model lock, then point lock). No hint: callers
    // send HINT_TRACK_POINT_ADDED.
    void AppendPoint(const LatLon& position, NavTime at);
    void AppendPoint(const LatLon& position) { AppendPoint(position, NavNow()); }
    // Drops the n oldest points and recomputes the length and the geometry.
    void DropFront(int n);
    // One pass of the recording rules at `now`: the age limit, the course change, the
    // time (an hourly point always) and the distance rules, each with its own reference.
    // Recording thread (or any thread); hints are queued.
    void RecordingStep(NavTime now);
    bool HitTest(int view, pf::Point point);

    // The navigation database's load: the points and the length as they were saved,
    // before the track has views (model lock, then point lock).
    void RestorePoints(std::vector<TrackPoint> points, double lengthKm);

    // Copies under the point lock.
    std::vector<TrackPoint> Points() const;
    int PointCount() const;
    double Length() const;
    // The count, the last point and the length under one hold of the point lock, so that a
    // point appended meanwhile never shows in one and not in the others. Takes no other lock.
    TrackSummary Summary() const;
    CNavTrackViewData* TrackViewData(int view) const;
    // The boat that records the track, or null.
    INavVesselLink* Vessel() const;
    // The own pen follows the default colour (see CNavCollectionBase).
    void FollowDefaultColor(pf::COLORREF defaultColor);

    bool m_destroying = false;
    mutable std::mutex m_pointLock;
    std::optional<pf::Pen> m_pen;
    int m_penWidth = 1;
    CNavObjRef m_boat;
    bool m_live = false;
    bool m_byCourse = false;
    bool m_byTime = false;
    bool m_byDistance = false;
    double m_courseChange = 0.0; // degrees of heading change that record a point
    int m_interval = 0;          // seconds between time-recorded points
    double m_distance = 0.0;     // km between distance-recorded points
    double m_lastCourse = 9999.0;
    std::time_t m_lastTime = 0;  // calendar seconds of the last time-recorded point
    LatLon m_lastPosition;       // of the last distance-recorded point; undefined at first
    bool m_dropOld = false;
    int m_ageMinutes = 0;

private:
    // Both locks held: the newest point into every view.
    void AppendToViews();
    // Point lock held: the length from the points.
    void RecomputeLength();
    void ProjectAll(int view, CNavTrackViewData& record);

    std::deque<TrackPoint> m_points; // guarded by m_pointLock
    double m_length = 0.0;           // km; guarded by m_pointLock
};
