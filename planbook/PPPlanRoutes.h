#pragma once
// The PlanBook's Routes page (dialog 215): lists the routes of the navigation database.
#include "planbook/PlanBookPage.h"

#include <cstdint>

inline constexpr std::uint32_t IDD_PLAN_ROUTES = 215;

class CPPPlanRoutes : public CPlanBookPage {
    Q_OBJECT
public:
    CPPPlanRoutes() : CPlanBookPage(IDD_PLAN_ROUTES) {}
};
