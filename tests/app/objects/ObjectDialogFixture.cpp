/*
 * Sets up and takes down the program globals that the object dialogs' tests run on. SetUp fills
 * g_pSettings, g_pUnits and g_pNavObjects in order of dependence and puts the hint counter in the
 * console's place, and TearDown undoes this. In between, the helpers create objects through the
 * manager, so a test needs SetUp's globals before it makes a boat, a mark or a view.
 */
#include "tests/app/objects/ObjectDialogFixture.h"

#include "model/objects/NavMark.h"
#include "model/objects/NavRoute.h"
#include "platform/core/Text.h"
#include "platform/widgets/Beep.h"
#include "tests/support/TestEnv.h"

#include <QApplication>

#include <algorithm>

namespace helmora::test {

PF_IMPLEMENT_DYNCREATE(ObjectsBoat, CNavMarkBase)

ObjectsBoat::ObjectsBoat()
{
    m_type = NAV_TYPE_BOAT;
    m_name = "Sea Otter";
}

ObjectsBoat::~ObjectsBoat()
{
    // Only the boat that g_pBoat names clears it, so deleting an earlier boat leaves a later one's
    // pointer alone.
    if (g_pBoat.load() == this)
        g_pBoat = nullptr;
}

LocateTestView::LocateTestView()
{
    resize(400, 300);
    m_viewIndex = g_pNavObjects->RegisterView(this);
}

LocateTestView::~LocateTestView()
{
    if (g_pNavObjects)
        g_pNavObjects->UnregisterView(m_viewIndex);
}

pf::Point LocateTestView::LatLonToViewPixel(const LatLon& p) const
{
    // Pixels grow as longitude and latitude fall: latitude 9.9, longitude 19.9 gives (100, 100).
    return {pf::RoundHalfAway(1000.0 * (20.0 - p.longitude)), pf::RoundHalfAway(1000.0 * (10.0 - p.latitude))};
}

int HintCounter::Count(int code) const
{
    return int(std::count(hints.begin(), hints.end(), code));
}

std::string ObjectDialogTest::IniPath() const
{
    return (TestDir() / "helmora.ini").string();
}

void ObjectDialogTest::SetUp()
{
    ResetUpdateHintQueue();
    SetHintBroadcastShutdown(false);
    m_settings = std::make_unique<CAppSettings>(IniPath());
    g_pSettings = m_settings.get();
    m_units = std::make_unique<CUnitSettings>(*m_settings);
    g_pUnits = m_units.get();
    g_pNavObjects = new CNavObjectManager(false);
    HintReceivers receivers;
    receivers.console = &m_hints;
    SetHintReceivers(std::move(receivers));
    pf::ResetBeepCounts();
}

void ObjectDialogTest::TearDown()
{
    // The manager goes while settings and units still exist, because deleting it destroys the boat
    // and the other objects.
    SetObjectDialogLinks({});
    SetHintReceivers({});
    DeleteNavObjectManager();
    m_boat = nullptr;
    SetHintBroadcastShutdown(false);
    g_pUnits = nullptr;
    m_units.reset();
    g_pSettings = nullptr;
    m_settings.reset();
    ResetUpdateHintQueue();
}

ObjectsBoat* ObjectDialogTest::MakeBoat(const LatLon& position)
{
    m_boat = g_pNavObjects->CreateNavObject<ObjectsBoat>();
    m_boat->SetPositionQuiet(position);
    g_pBoat = m_boat;
    return m_boat;
}

CNavMark* ObjectDialogTest::RouteMark(CNavRoute* route, const std::string& name, const LatLon& position)
{
    auto* mark = Make<CNavMark>(name);
    mark->InitNew(route->SelfRef(), position, false);
    route->InsertMark(mark);
    // Named again after the insertion, so the caller's name stands whatever the two calls above
    // did to it.
    mark->m_name = name;
    return mark;
}

void ObjectDialogTest::AddToRoute(CNavRoute* route, CNavMark* mark)
{
    mark->AddOwnerRef(route);
    route->InsertMark(mark);
}

std::string ObjectDialogTest::StoredSetting(AppSetting id) const
{
    CAppSettings stored(IniPath());
    stored.Load();
    return stored.Value(id);
}

} // namespace helmora::test
