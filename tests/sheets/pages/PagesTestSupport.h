#pragma once
// The boat pages' fixture: the program's boat over the objects' fixture (settings, object
// manager, one view, the hint recorder in the console's place), the units object with a
// chosen code, and the scripted message boxes.
#include "model/core/AppSettings.h"
#include "model/core/UnitSettings.h"
#include "tests/model/vessel/VesselTestSupport.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <memory>

namespace helmora::test {

class PagesFixture : public vesseltest::VesselFixture {
protected:
    void SetUp() override
    {
        VesselFixture::SetUp();
        UseUnits("NNN");
    }
    void TearDown() override
    {
        g_pUnits = nullptr;
        units.reset();
        VesselFixture::TearDown();
    }
    // StandardUnits letters for speed, distance and depth: M metric, N nautical, U US.
    void UseUnits(const char* code)
    {
        g_pUnits = nullptr;
        units.reset();
        g_pSettings->SetValue(AppSetting::StandardUnits, code);
        units = std::make_unique<CUnitSettings>(*g_pSettings);
        g_pUnits = units.get();
    }

    ScriptedMessageBoxes boxes;
    std::unique_ptr<CUnitSettings> units;
};

} // namespace helmora::test
