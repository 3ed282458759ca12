#pragma once
// The PlanBook's Marks page (dialog 216): lists the marks of the navigation database.
#include "planbook/PlanBookPage.h"

#include <cstdint>

inline constexpr std::uint32_t IDD_PLAN_MARKS = 216;

class CPPPlanMarks : public CPlanBookPage {
    Q_OBJECT
public:
    CPPPlanMarks() : CPlanBookPage(IDD_PLAN_MARKS) {}
};
