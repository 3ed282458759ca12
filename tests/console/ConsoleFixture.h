/*
 * Sets up the global settings, units, object manager and boat, then a shown main frame whose
 * console the tests drive with hints and read back as text. The order counts: the units are built
 * on the settings, and the frame comes last because its panes work on the rest. TearDown starts
 * with the frame for the same reason, then clears or restores the globals. Helpers feed the boat,
 * build marks and routes, and pass the console's block through an archive in memory.
 */
#pragma once
// The console over the real main frame, object manager and boat, for the console's tests:
// settings in the test's folder, nautical units, the default layout in a shown frame.
#include "console/ConsoleManager.h"

#include "app/MainFrame.h"
#include "console/LatLonDockPane.h"
#include "console/TextDockPane.h"
#include "model/core/AppSettings.h"
#include "model/core/UnitSettings.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRoute.h"
#include "model/vessel/NavBoat.h"
#include "model/vessel/NavVesselBase.h"
#include "platform/core/Archive.h"
#include "tests/support/TestEnv.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

// Q_INIT_RESOURCE can't be used inside a namespace, so this wrapper sits at global scope and the
// fixture calls it from within its own.
inline void InitConsoleSymbolResources()
{
    Q_INIT_RESOURCE(symbols);
}

namespace helmora::test {

// Handles the events now pending. With a positive time it also runs an event loop for that long,
// so timers and delayed repaints get their turn, and then handles what they left.
inline void Pump(int ms = 0)
{
    QApplication::processEvents();
    if (ms > 0) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QApplication::processEvents();
}

class ConsoleManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitConsoleSymbolResources();
        m_settings = std::make_unique<CAppSettings>((TestDir() / "helmora.ini").string());
        g_pSettings = m_settings.get();
        m_units = std::make_unique<CUnitSettings>(*m_settings);
        m_units->m_speedUnit = UNIT_NAUTICAL;
        m_units->m_distanceUnit = UNIT_NAUTICAL;
        m_units->m_depthUnit = UNIT_METRIC;
        // The earlier pointer is kept so that TearDown can put it back before this test's units
        // are destroyed.
        m_savedUnits = g_pUnits;
        g_pUnits = m_units.get();
        // The hint queue and the shutdown flag are global. Both are reset before the objects
        // exist, so a hint from an earlier test can't arrive with a pointer to something already
        // deleted.
        ResetUpdateHintQueue();
        SetHintBroadcastShutdown(false);
        CreateNavObjectManager();
        ASSERT_NE(g_pNavObjects, nullptr);
        boat = CreateOrFindBoat();
        ASSERT_NE(boat, nullptr);
        // Has to come before MakeFrame, whose calls through Console() need the frame to hold a
        // CConsoleManager.
        InstallConsoleManagerLink();
        MakeFrame();
    }

    // A main frame with the console's panes in their default layout, shown.
    void MakeFrame()
    {
        m_frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(m_frame->Create());
        ASSERT_TRUE(Console().CreatePanes(*m_frame));
        Console().SetDefaultLayout(*m_frame);
        m_frame->resize(1000, 700);
        m_frame->show();
        Pump(20);
    }

    void TearDown() override
    {
        // The frame goes first, while the boat, units and settings that its panes display still
        // exist.
        m_frame.reset();
        Pump();
        DeleteNavObjectManager();
        // Cleared by hand, so that the next test's CreateOrFindBoat doesn't start from this test's
        // boat.
        g_pBoat = nullptr;
        ResetUpdateHintQueue();
        SetShellLinks({});
        g_pUnits = m_savedUnits;
        m_units.reset();
        g_pSettings = nullptr;
        m_settings.reset();
        Pump();
    }

    // Looked up through the frame on each call, so it is valid only between MakeFrame and
    // TearDown.
    CConsoleManager& Console() { return *dynamic_cast<CConsoleManager*>(m_frame->Console()); }
    std::string Text(int pane) { return Console().TextPane(pane)->m_valueItem.Text(); }
    std::string Lat(int pane) { return Console().LatLonPane(pane)->m_latValueItem.Text(); }
    std::string Lon(int pane) { return Console().LatLonPane(pane)->m_lonValueItem.Text(); }
    std::string Name(int pane) { return Console().LatLonPane(pane)->m_nameItem.Text(); }

    // Shows a floated pane (the waypoint panes but Rng and Brg float hidden).
    void Show(CConsolePane* pane)
    {
        pane->m_visible = true;
        pane->ShowNow(true);
        Pump();
    }
    // Tests that read the floated panes call this first, because a hidden pane keeps its old text
    // when a hint arrives.
    void ShowAll()
    {
        for (CConsolePane* pane : Console().AllPanes())
            Show(pane);
    }

    // Writes to the boat only; a pane follows when the console gets a hint. Speeds are in km/h, so
    // 7 knots is passed as 7 * 1.852.
    void SetItem(NavItem item, double value, std::int32_t state)
    {
        boat->SetItemState(item, state);
        boat->SetItemValue(item, value);
    }

    CNavMark* MakeMark(const LatLon& position, const std::string& name)
    {
        auto* mark = g_pNavObjects->CreateNavObject<CNavMark>();
        mark->InitNew(CNavObjRef(), position, true);
        mark->Rename(name);
        return mark;
    }

    // The marks go in one after another in the order given, so positions[i] is found again as
    // MarkAt(i).
    CNavRoute* MakeRoute(const std::vector<LatLon>& positions)
    {
        auto* route = g_pNavObjects->CreateNavObject<CNavRoute>();
        route->Rename("Route");
        for (const LatLon& p : positions) {
            auto* mark = g_pNavObjects->CreateNavObject<CNavMark>();
            mark->InitNew(CNavObjRef(static_cast<CNavObject*>(route)), p, false);
            route->InsertMark(mark);
        }
        return route;
    }

    // The archive is closed before the vector is returned, so the block is complete by then.
    std::vector<std::uint8_t> Block()
    {
        std::vector<std::uint8_t> bytes;
        pf::Archive ar(&bytes);
        Console().Serialize(ar);
        ar.Close();
        return bytes;
    }

    // Serialize works in both directions: an archive over a vector pointer writes, one over a
    // const span reads. A malformed block leaves here as pf::ArchiveError.
    void Load(const std::vector<std::uint8_t>& bytes)
    {
        pf::Archive ar(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
        Console().Serialize(ar);
    }

    std::unique_ptr<CAppSettings> m_settings;
    std::unique_ptr<CUnitSettings> m_units;
    CUnitSettings* m_savedUnits = nullptr;
    // Not owned by the fixture; it comes from CreateOrFindBoat.
    CNavVesselBase* boat = nullptr;
    std::unique_ptr<CMainFrame> m_frame;
};

} // namespace helmora::test
