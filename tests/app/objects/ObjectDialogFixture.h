#pragma once
// What the object dialogs' tests share: settings and units in the test's home, an object
// manager without symbol strips, a boat whose active mark, route and live track a test
// sets, a locatable chart view with a linear projection that records what the dialogs do
// to it, the scripted message boxes, a hint spy in the console's place, and helpers that
// make named objects.
#include "app/AppChartView.h"
#include "app/objects/ObjectDialogLinks.h"
#include "model/core/AppSettings.h"
#include "model/core/UnitSettings.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavChartView.h"
#include "model/objects/NavMarkBase.h"
#include "model/objects/NavObjectManager.h"
#include "model/vessel/NavVesselLink.h"
#include "platform/widgets/View.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

class CNavMark;
class CNavRoute;

namespace helmora::test {

// Made by the manager (MakeBoat), which deletes it with everything else.
class ObjectsBoat : public CNavMarkBase, public INavVesselLink {
    PF_DECLARE_RUNTIME_CLASS(ObjectsBoat)
public:
    ObjectsBoat();
    ~ObjectsBoat() override;
    CNavMarkBase& VesselObject() override { return *this; }
    CNavMarkBase* ActiveMark() const override { return activeMark; }
    void SetActiveMark(CNavMarkBase* mark) override { activeMark = mark; }
    CNavRoute* ActiveRoute() const override { return activeRoute; }
    void SetActiveRoute(CNavRoute* route) override { activeRoute = route; }
    void SetLegStart(const LatLon&) override {}
    LatLon VesselPosition() const override { return GetPosition(); }
    double TrueHeadingDeg() const override { return 0.0; }
    double DefaultArrivalRadiusKm() const override { return 0.3704; }
    void UpdateNavigation() override {}
    void PauseArrivalWatch() override {}
    void ResumeArrivalWatch() override {}
    CNavTrack* LiveTrack() const override { return liveTrack; }
    void ForgetLiveTrack(CNavTrack* track) override
    {
        if (liveTrack == track)
            liveTrack = nullptr;
    }

    CNavMarkBase* activeMark = nullptr;
    CNavRoute* activeRoute = nullptr;
    CNavTrack* liveTrack = nullptr;
};

// A chart view: pixel = (1000 * (20 - longitude), 1000 * (10 - latitude)), registered with
// the manager, recording selections, centres and immediate repaints.
class LocateTestView : public pf::View, public IAppChartView, public ILocatableView, public INavChartView {
public:
    LocateTestView();
    ~LocateTestView() override;

    CChartBase* Chart() const override { return nullptr; }
    void ApplyNightColors(bool) override {}
    void SaveToolState(ViewHandOver&) override {}
    void RestoreToolState(const ViewHandOver&) override {}
    pf::View* AsView() override { return this; }
    bool IsFrameMinimized() const override { return false; }
    void RestoreFrame() override {}
    void BringFrameToTop() override {}
    void FocusView() override {}
    void SetSelection(CNavObject* object) override
    {
        selection = object;
        ++selections;
    }
    bool CenterOnLatLon(const LatLon& position) override
    {
        centres.push_back(position);
        return true;
    }
    int ViewIndex() const override { return m_viewIndex; }
    void InvalidateNow(const pf::Rect& rect) override { repaints.push_back(rect); }
    pf::Point LatLonToViewPixel(const LatLon& p) const override;
    void SetHitLeg(CNavMarkBase*, CNavMarkBase*) override {}

    int m_viewIndex = -1;
    CNavObject* selection = nullptr;
    int selections = 0;
    std::vector<LatLon> centres;
    std::vector<pf::Rect> repaints;
};

class HintCounter : public IUpdateHintReceiver {
public:
    void OnUpdateHint(const IUpdateHintReceiver*, int hint, void*) override { hints.push_back(hint); }
    int Count(int code) const;
    std::vector<int> hints;
};

class ObjectDialogTest : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    ObjectsBoat* MakeBoat(const LatLon& position);
    // A new object of the class, named, at the position (positioned classes).
    template <class T>
    T* Make(const std::string& name)
    {
        T* object = g_pNavObjects->CreateNavObject<T>();
        object->m_name = name;
        return object;
    }
    template <class T>
    T* MakeAt(const std::string& name, const LatLon& position)
    {
        T* object = Make<T>(name);
        object->SetPositionQuiet(position);
        return object;
    }
    // A mark placed into the route (made owner of it).
    CNavMark* RouteMark(CNavRoute* route, const std::string& name, const LatLon& position);
    // An existing mark added to another route as well.
    void AddToRoute(CNavRoute* route, CNavMark* mark);
    // The settings as stored in the file (a fresh read).
    std::string StoredSetting(AppSetting id) const;
    std::string IniPath() const;

    ScriptedMessageBoxes m_boxes;
    HintCounter m_hints;
    std::unique_ptr<CAppSettings> m_settings;
    std::unique_ptr<CUnitSettings> m_units;
    ObjectsBoat* m_boat = nullptr;
};

} // namespace helmora::test
