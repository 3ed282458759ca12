// The boat's data items across a restart: no value has a current source after it, so none is
// shown and the symbol points north; every value is held (dead reckoning starts from it), and
// what the user gave stays the user's (state 1) apart from what a device gave (state 0).
#include "model/navdb/NavDatabase.h"

#include <cmath>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "model/objects/NavObjectManager.h"
#include "model/vessel/NavBoat.h"
#include "tests/model/support/NavTestSupport.h"
#include "tests/support/TestEnv.h"

namespace {

// Plays a restart within one process: save, drop the boat and the object manager, then load the
// same file into new ones.
class NavDatabaseBoatItems : public navtest::NavFixture {
protected:
    void TearDown() override
    {
        // The database is closed ahead of the base class's clean-up, the same order in which the
        // cases below close it before they delete the manager.
        CloseNavDatabase();
        NavFixture::TearDown();
    }

    std::unique_ptr<CNavDatabase> Database()
    {
        // Each call makes a new database object on the same path, so what a later one loads can
        // only have come through the file.
        return std::make_unique<CNavDatabase>((helmora::test::TestDir() / "navobj.mdb").string(),
                                              NavDatabaseOptions{3000});
    }

    // A fresh program's boat, loaded from the file.
    CNavBoat* Restarted()
    {
        // The global is cleared by hand, since it would otherwise go on pointing at the boat of
        // the run before.
        g_pBoat = nullptr;
        DeleteNavObjectManager();
        CreateNavObjectManager();
        // The new manager does not know the chart yet. The view it returns replaces the old one,
        // and the test uses it to fetch the drawn symbol.
        view = g_pNavObjects->RegisterView(&chart);
        auto db = Database();
        EXPECT_EQ(db->Load(*g_pNavObjects), NavDbLoad::Loaded) << db->RefusalReason();
        // The result is null if the boat is not a CNavBoat, so callers assert on it before use.
        auto* boat = dynamic_cast<CNavBoat*>(CreateOrFindBoat());
        if (boat)
            boat->CreateViewDataAll();
        return boat;
    }
};

TEST_F(NavDatabaseBoatItems, ARestartShowsNoDeviceValueAndTheSymbolFollowsWhatIsShown)
{
    struct Case {
        const char* name;
        std::int32_t headingState, cogState;        // at the save; heading 55, COG 90
        std::int32_t headingAfter, cogAfter;
        double symbolAfter;
    };
    // The state at the save decides the state afterwards: device and computed become unset,
    // simulated becomes none, and none and unset stay. The symbol angle is 0 in every row although
    // heading 55 and COG 90 are held.
    const Case cases[] = {
        {"both from devices: neither shown, the symbol points up", NAV_DATA_DEVICE, NAV_DATA_DEVICE, NAV_DATA_UNSET,
         NAV_DATA_UNSET, 0},
        {"a heading the user gave, a course from the GPS: neither shown", NAV_DATA_NONE, NAV_DATA_DEVICE,
         NAV_DATA_NONE, NAV_DATA_UNSET, 0},
        {"dead reckoning at the save: both held, neither shown", NAV_DATA_SIMULATED, NAV_DATA_SIMULATED,
         NAV_DATA_NONE, NAV_DATA_NONE, 0},
        {"a heading computed from the GPS's course", NAV_DATA_COMPUTED, NAV_DATA_NONE, NAV_DATA_UNSET, NAV_DATA_NONE,
         0},
        {"never set", NAV_DATA_UNSET, NAV_DATA_UNSET, NAV_DATA_UNSET, NAV_DATA_UNSET, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the file of the row before, Load reports Created and the row starts from an
        // empty database.
        std::filesystem::remove(helmora::test::TestDir() / "navobj.mdb");
        {
            // The inner scope destroys this database object before Restarted opens the same file.
            auto db = Database();
            ASSERT_EQ(db->Load(*g_pNavObjects), NavDbLoad::Created) << db->RefusalReason();
            CNavVesselBase* boat = CreateOrFindBoat();
            ASSERT_NE(boat, nullptr);
            boat->SetItemValue(NavItem::Heading, 55);
            boat->SetItemValue(NavItem::Cog, 90);
            // The states are set after the values, so that the saved states are those of the row
            // whatever setting a value does to them.
            boat->SetItemState(NavItem::Heading, c.headingState);
            boat->SetItemState(NavItem::Cog, c.cogState);
            ASSERT_TRUE(db->Save(*g_pNavObjects)) << db->LastSaveError();
        }
        CNavBoat* boat = Restarted();
        ASSERT_NE(boat, nullptr);
        EXPECT_EQ(boat->ItemState(NavItem::Heading), c.headingAfter);
        EXPECT_EQ(boat->ItemState(NavItem::Cog), c.cogAfter);
        EXPECT_EQ(boat->ItemValue(NavItem::Heading), 55) << "the value is held";
        EXPECT_EQ(boat->ItemValue(NavItem::Cog), 90) << "the value is held";
        EXPECT_EQ(boat->SymbolAngle(), c.symbolAfter);
        // The symbol as drawn: its bow (the model's first point, 14 pixels ahead) turned.
        const auto* record = dynamic_cast<const CNavBoatViewData*>(boat->ViewData(view));
        ASSERT_NE(record, nullptr);
        // Screen y grows downwards, so y is negated and the angle runs clockwise from up: a bow at
        // (0, -14) gives 0 degrees and one at (14, 0) gives 90.
        const double bowDeg = std::atan2(record->m_rotated[0].x, -record->m_rotated[0].y) * 180.0 / 3.14159265358979;
        // atan2 gives -180 to 180; adding 360 and taking the remainder brings this to 0 to 360, so
        // -90 becomes 270.
        EXPECT_NEAR(std::fmod(bowDeg + 360.0, 360.0), c.symbolAfter, 4.0);
        // Closes the database and sets up an empty manager again, because the next row fills and
        // saves its own boat.
        CloseNavDatabase();
        g_pBoat = nullptr;
        DeleteNavObjectManager();
        CreateNavObjectManager();
        view = g_pNavObjects->RegisterView(&chart);
    }
}

TEST_F(NavDatabaseBoatItems, NoItemHasACurrentSourceAfterARestart)
{
    for (const std::int32_t state : {NAV_DATA_DEVICE, NAV_DATA_COMPUTED, NAV_DATA_SIMULATED, NAV_DATA_NONE}) {
        SCOPED_TRACE(state);
        std::filesystem::remove(helmora::test::TestDir() / "navobj.mdb");
        {
            auto db = Database();
            ASSERT_EQ(db->Load(*g_pNavObjects), NavDbLoad::Created) << db->RefusalReason();
            CNavVesselBase* boat = CreateOrFindBoat();
            ASSERT_NE(boat, nullptr);
            // The states first: with all three motion pairs known nothing is derived over the
            // values.
            for (int i = 0; i < kNavItemCount; ++i)
                boat->SetItemState(NavItem(i), state);
            // Each item gets its own number, so a value loaded into the wrong item would show.
            for (int i = 0; i < kNavItemCount; ++i)
                boat->SetItemValue(NavItem(i), 10 + i);
            ASSERT_TRUE(db->Save(*g_pNavObjects)) << db->LastSaveError();
        }
        CNavBoat* boat = Restarted();
        ASSERT_NE(boat, nullptr);
        for (int i = 0; i < kNavItemCount; ++i) {
            // Only items that can expire are held to the rule checked below.
            if (!ItemExpires(NavItem(i)))
                continue;
            SCOPED_TRACE(NavItemName(NavItem(i)));
            EXPECT_FALSE(boat->ItemSnapshot(NavItem(i)).Current()) << boat->ItemState(NavItem(i));
            EXPECT_EQ(boat->ItemValue(NavItem(i)), 10 + i) << "the value is held";
        }
        // The heading is still held, as a number that is not 0, so an angle of 0 shows that a held
        // heading does not turn the symbol.
        EXPECT_EQ(boat->SymbolAngle(), 0);
        CloseNavDatabase();
        g_pBoat = nullptr;
        DeleteNavObjectManager();
        CreateNavObjectManager();
        view = g_pNavObjects->RegisterView(&chart);
    }
}

} // namespace
