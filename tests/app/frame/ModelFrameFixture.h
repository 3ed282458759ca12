#pragma once
// The main frame over the program's model: the object manager and the real boat
// (CreateOrFindBoat), besides the frame fixture's stand-ins, settings and scripted boxes.
#include "tests/app/frame/MainFrameFixture.h"

#include "model/core/MessageBox.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavObjectManager.h"
#include "model/vessel/NavBoat.h"
#include "model/vessel/NavVesselBase.h"

#include <algorithm>
#include <string>
#include <vector>

// Q_INIT_RESOURCE declares a function of the global namespace.
inline void InitFrameSymbolResources()
{
    Q_INIT_RESOURCE(symbols);
}

namespace helmora::test {

class ModelFrameTest : public MainFrameTest {
public:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        InitFrameSymbolResources();
        ResetUpdateHintQueue();
        SetHintBroadcastShutdown(false);
        CreateNavObjectManager();
        ASSERT_NE(g_pNavObjects, nullptr);
        boat = CreateOrFindBoat();
        ASSERT_NE(boat, nullptr);
        Build();
        g_mainTimerTick = 0;
        ProcessPendingHints();
        Console()->updates.clear();
        Console()->indicatorStates.clear();
        Sheet()->calls.clear();
    }

    void TearDown() override
    {
        m_frame.reset();
        DeleteNavObjectManager();
        g_pBoat = nullptr;
        ResetUpdateHintQueue();
        SetHintBroadcastShutdown(false);
        SetMessageBoxShutdown(false);
        SetNavObjectManagerHooks({});
        g_mainTimerTick = 0;
        MainFrameTest::TearDown();
    }

    StandInPropertySheetFrame* Sheet()
    {
        return dynamic_cast<StandInPropertySheetFrame*>(Frame().PropertySheetFrame());
    }

    void Fix() { boat->SetPositionFromFix(boat->GetPosition()); }

    // One second: the timer's pass, then what it posted, as the event loop shows it.
    void Tick()
    {
        Frame().OnTimer(kMainTimerId);
        ScriptedMessageBoxes::DeliverPosted();
    }

    // The sheet's calls without the hints it heard.
    std::vector<std::string> SheetCalls()
    {
        std::vector<std::string> calls;
        for (const std::string& c : Sheet()->calls)
            if (c.rfind("OnUpdateHint", 0) != 0)
                calls.push_back(c);
        return calls;
    }

    int ConsoleHints(int code)
    {
        return int(std::count_if(Console()->updates.begin(), Console()->updates.end(),
                                 [code](const auto& u) { return u.first == code; }));
    }

    std::vector<std::string> Captions()
    {
        std::vector<std::string> captions;
        for (const RecordedMessageBox& b : m_boxes.Boxes())
            captions.push_back(b.caption);
        return captions;
    }

    CNavVesselBase* boat = nullptr;
};

} // namespace helmora::test
