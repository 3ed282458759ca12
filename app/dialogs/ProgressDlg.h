#pragma once
// The modeless progress dialog of long work on the GUI thread (the state file's save, the
// chart scan and installation): a bar, the items left and an estimate of the time left.
// The work itself keeps the GUI thread busy, so every change is painted at once.
//
//   auto progress = std::make_unique<CProgressDlg>();
//   progress->CreateModeless(mainWindow);
//   progress->m_rangeHigh = count; ...              // the members, then the bar and texts
//   progress->SetRange(0, count); progress->SetStep(1);
//   progress->SetItemText(1984, ...); progress->SetItemText(1511, message);
//   for (...) { work(); progress->StepIt(); }
//
// GUI thread only.
#include "model/objects/NavObjectManager.h"
#include "platform/widgets/Dialog.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

class QProgressBar;

// The time-left text of a number of seconds: "Est. Time Left: 01:02:05" (hours grow to
// three digits and more).
std::string FormatTimeLeft(std::int32_t seconds);

class CProgressDlg : public pf::Dialog, public INavSaveProgress {
    Q_OBJECT
public:
    static constexpr std::uint32_t kResourceId = 238;
    static constexpr int kIdMessage = 1511;
    static constexpr int kIdBar = 1510;
    static constexpr int kIdItemsLeft = 1984;
    static constexpr int kIdTimeLeft = 1982;

    explicit CProgressDlg(QWidget* parent = nullptr);
    ~CProgressDlg() override;

    // Builds the window modeless over `parent` and initialises it. It is shown and
    // painted at once only when the parent is a visible window that is not minimised;
    // otherwise it stays hidden and the work goes on without it. False when the dialog
    // resource is missing.
    bool CreateModeless(QWidget* parent);

    // The member and the bar together.
    void SetRange(int low, int high);
    void SetStep(int step);

    // One item done: the position and the bar advance, and every m_refreshEvery steps
    // (the first at once) the items left and the time left are refreshed.
    void StepIt();
    // Refreshes the items left and the time left now.
    void UpdateEstimate();

    void Step() override { StepIt(); }

    int m_step = 10;                 // position advance per step
    int m_rangeLow = 0;
    int m_rangeHigh = 100;           // the number of items
    int m_position = 0;              // items done
    double m_secondsPerItem = 10.0;  // the caller's preset until items are done
    int m_refreshEvery = 10;         // steps between two refreshes of the texts
    int m_stepsToRefresh = 1;        // steps left until the next refresh
    std::time_t m_startTime = 0;     // calendar seconds, set on initialisation
    // A refresh paints the window only when this long has passed since the last one that
    // did (0: every refresh paints); the texts follow every refresh all the same.
    double m_paintEverySeconds = 0.0;

protected:
    bool OnInitDialog() override;
    // Escape and the close button do nothing: the work ends the dialog.
    void OnCancel() override {}
    void OnOK() override {}
    // Puts a text into 1984 or 1982 and paints it at once (UpdateEstimate then lets the
    // window system show it).
    virtual void ShowText(int id, const std::string& text);

private:
    QProgressBar* Bar() const;

    std::chrono::steady_clock::time_point m_lastPainted{};
};
