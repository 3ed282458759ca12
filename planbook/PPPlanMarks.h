#pragma once
// The PlanBook's Marks page (dialog 216): every mark with its course, distance, travel
// time and arrival from the page's own start position, planned speed and start time, as a
// one-leg plan to each. Rows keep their marks as identities, resolved whenever used. GUI
// thread only.
#include "model/core/LatLon.h"
#include "planbook/PlanStartPage.h"

#include <cstdint>
#include <ctime>

class CNavMark;

namespace pf {
class ListBox;
} // namespace pf

inline constexpr std::uint32_t IDD_PLAN_MARKS = 216;

class CPPPlanMarks : public CPlanStartPage {
    Q_OBJECT
public:
    static constexpr int kIdDisplayRouteMarks = 1367;
    static constexpr int kIdDeleteMark = 1368;
    static constexpr int kIdProperties = 1369;
    static constexpr int kIdBoatGroup = 1370;
    static constexpr int kIdUseActual = 1371;
    static constexpr int kIdSog = 1375;
    static constexpr int kIdLatitude = 1376;
    static constexpr int kIdLongitude = 1377;
    static constexpr int kIdMarkList = 1382;
    static constexpr int kIdUseCurrentTime = 1414;
    static constexpr int kIdStartTime = 1417;
    static constexpr int kIdStartDate = 1418;
    static constexpr std::uint32_t kTimerId = 53;
    static constexpr int kTimerMs = 5000;

    CPPPlanMarks();

    void OnNavUpdate(int hint, void* object) override;
    std::optional<PrintContent> MakePrintContent() const override;
    bool PrintEnabled() const override;

    // The mark of a row, when it still lives.
    CNavMark* RowMark(int row) const;
    CNavMark* SelectedMark() const;
    pf::ListBox* MarkList() const;

    // The handlers of the page's controls.
    void OnDisplayRouteMarks();
    void OnUseActualInformation();
    void OnDeleteMark();
    void OnMarkProperties();
    void OnMarkSelChange();

    void FillMarkList();
    void EnableControls() override;

    std::time_t m_startTime = 0;  // calendar seconds
    LatLon m_startPosition;       // undefined without a boat position
    double m_plannedSog = 0;      // km/h

protected:
    PlanStart Start() override { return {m_startPosition, m_plannedSog, m_startTime}; }
    void Replan() override { FillMarkList(); }
    void InitLists() override;
    void OnShowWindow(bool shown) override;
    void OnCommand(int id) override;

private:
    // With Use Actual Information: the boat's SOG and position, shown.
    void TakeActualValues();
    void ReplaceMarkRow(const CNavMark& mark);
    void DropDeletedRows();
    std::string RowText(const CNavMark& mark) const;
};
