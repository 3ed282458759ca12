#pragma once
// The PlanBook's Boundaries page (dialog 217): the boundaries, sorted, with their lengths.
// Rows keep their boundaries as identities. GUI thread only.
#include "planbook/PlanBookPage.h"

#include <cstdint>
#include <vector>

class CNavBoundary;

namespace pf {
class ListBox;
} // namespace pf

inline constexpr std::uint32_t IDD_PLAN_BOUNDARIES = 217;

class CPPPlanBoundaries : public CPlanBookPage {
    Q_OBJECT
public:
    static constexpr int kIdDeleteBoundary = 1388;
    static constexpr int kIdProperties = 1393;
    static constexpr int kIdBoundaryList = 1394;

    CPPPlanBoundaries();

    void OnNavUpdate(int hint, void* object) override;
    std::optional<PrintContent> MakePrintContent() const override;
    bool PrintEnabled() const override;

    CNavBoundary* RowBoundary(int row) const;
    CNavBoundary* SelectedBoundary() const;
    pf::ListBox* BoundaryList() const;

    void OnDeleteBoundary();
    void OnBoundaryProperties();
    void OnBoundarySelChange();
    void FillBoundaryList();

protected:
    bool OnInitDialog() override;
    void OnShowWindow(bool shown) override;
    void OnCommand(int id) override;

private:
    std::vector<QWidget*> m_titles;
};
