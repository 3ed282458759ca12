#pragma once
// The base of the PlanBook's Routes and Marks pages, which plan from a start: a position,
// a planned speed (km/h) and a start time (calendar seconds), kept where the page's plan
// reads them. The page's start edits are read as they lose the focus; with Use Actual
// Information the start is the boat's, with Use Current Date/Time the clock's, taken anew
// on the page's timer. Each change of the start plans the page's rows anew. GUI thread only.
#include "planbook/PlanBookPage.h"
#include "platform/widgets/WindowTimers.h"

#include <cstdint>
#include <ctime>
#include <span>
#include <vector>

class CCorvexEdit;
struct LatLon;

// The controls of a start, by the page's ids, and the page's timer.
struct PlanStartControls {
    int sog;
    int latitude;
    int longitude;
    int startTime;
    int startDate;
    int useActual;
    int useCurrentTime;
    int boatGroup;                 // its text is the boat's name
    std::span<const int> statics;  // the static controls, enabled with the page's data
    std::uint32_t timerId;
    int timerMs;
};

class CPlanStartPage : public CPlanBookPage {
    Q_OBJECT
public:
    ~CPlanStartPage() override;

    CCorvexEdit* Edit(int id) const;
    const pf::WindowTimers& Timers() const { return m_timers; }
    // The timer (any id does the same): the clock's time, with Use Current Date/Time.
    void OnTimer(std::uint32_t id);

    // The handlers of the start's controls.
    void OnUseCurrentDateTime();
    void OnKillFocusSog();
    void OnKillFocusLat();
    void OnKillFocusLon();
    void OnKillFocusStartTime();
    void OnKillFocusStartDate();

    void ShowStartValues();
    void ShowStartTime();
    virtual void EnableControls() = 0;

protected:
    // Where the page keeps its start.
    struct PlanStart {
        LatLon& position;
        double& plannedSogKmh;
        std::time_t& startTime;
    };

    CPlanStartPage(std::uint32_t resourceId, const PlanStartControls& controls);

    virtual PlanStart Start() = 0;
    // The page's rows (and what sums them) planned anew from the start.
    virtual void Replan() = 0;
    // The page's own lists, connected as the dialog is made, before the start's controls.
    virtual void InitLists() = 0;

    // The boat's position and speed, then the clock's time, as the start; for the page's
    // constructor.
    void StartFromBoatAndClock();
    // The boat's position and speed as the start (nothing without a boat).
    void TakeBoatValues();
    // The SOG edit read and checked; false after the refusal.
    bool ReadSog();
    bool Checked(int id) const;
    void EnableItem(int id, bool on);
    // The start's controls and the statics enabled with the page's data (`on`); the start
    // edits only where their check box leaves them to the user.
    void EnableStartControls(bool on);

    // The lists, the start's edits and check boxes (both checked) and the timer; with the
    // page shown, the rows planned from the clock's time.
    bool OnInitDialog() override;
    // Shown: the start and the rows brought up to date.
    void OnShowWindow(bool shown) override;

private:
    // The clock's time as the start, shown, and the rows planned anew.
    void TakeClockTime();

    PlanStartControls m_controls;
    pf::WindowTimers m_timers;
    std::vector<QWidget*> m_statics;
};
