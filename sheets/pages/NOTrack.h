#pragma once
// The boat's Track page: recording of the live track on and off and its rules (course
// change, time, distance, dropping old points). The rules are written into the live track
// as it stands at each write, under the model lock that the recording step runs under; a
// track ended or deleted meanwhile gets nothing and the page shows the boat as it is.
// GUI thread.
#include "sheets/pages/NavPropertyPage.h"

#include <cstdint>
#include <functional>

class CCorvexEdit;
class CNavTrack;
class CNavVesselBase;

class CNOTrack : public CNavPropertyPage {
    Q_OBJECT
public:
    static constexpr std::uint32_t kResourceId = 178;

    CNOTrack();
    // From the live track, or the defaults without one; then the enables.
    void UpdateFields();
    // The rule boxes while Enable is checked; a rule's edit and label while its box is too.
    void UpdateEnables();
    CCorvexEdit* Edit(int id) const;

protected:
    bool OnInitDialog() override;
    void OnCommand(int id) override;

private:
    CNavVesselBase* Boat();
    // Runs `write` on the live track under the model lock; false (and a refresh) when the
    // boat has none.
    bool WriteTrack(const std::function<void(CNavTrack&)>& write);
    void OnEnable();
    void OnRule(int id);
    void OnDegreesLost();
    void OnSecondsLost();
    void OnDistanceLost();
    void OnMinutesLost();
    // The question of a rule below its advised bound: true on Yes; otherwise the field is
    // refreshed and takes the focus back.
    bool Confirm(CCorvexEdit& edit, const char* text);
};
