#pragma once
// The PlanBook's Boundaries page (dialog 217): lists the boundaries of the navigation database.
#include "planbook/PlanBookPage.h"

#include <cstdint>

inline constexpr std::uint32_t IDD_PLAN_BOUNDARIES = 217;

class CPPPlanBoundaries : public CPlanBookPage {
    Q_OBJECT
public:
    CPPPlanBoundaries() : CPlanBookPage(IDD_PLAN_BOUNDARIES) {}
};
