#pragma once
// The PlanBook's Tracks page (dialog 218): lists the tracks of the navigation database.
#include "planbook/PlanBookPage.h"

#include <cstdint>

inline constexpr std::uint32_t IDD_PLAN_TRACKS = 218;

class CPPPlanTracks : public CPlanBookPage {
    Q_OBJECT
public:
    CPPPlanTracks() : CPlanBookPage(IDD_PLAN_TRACKS) {}
};
