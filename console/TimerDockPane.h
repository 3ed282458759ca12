#pragma once
// The console's count-down timer: set to 5 or 10 minutes or any time in the Set... dialog,
// started and stopped from its menu, counting down on window timer 1 while running. The
// time lost is measured on a steady clock that goes on while the machine sleeps, in whole
// seconds, so that neither a change of the wall clock, a suspend, nor ticks that come a
// little early or late make it run fast or slow.
// Neither the running state nor the time left is stored.
#include <chrono>
#include <cstdint>
#include <string>

#include "console/SingleItemPane.h"
#include "platform/core/BootClock.h"

// The time left as the timer shows it: full hours (two digits at least), minutes and
// seconds ("00:04:59", "30:00:00").
std::string FormatCountdown(std::int64_t seconds);

class CTimerDockPane : public CSingleItemPane {
public:
    static constexpr std::uint32_t kMenuId = 272;
    static constexpr std::uint32_t ID_TIMER_FONT = 32930;
    static constexpr std::uint32_t ID_TIMER_START = 32932;
    static constexpr std::uint32_t ID_TIMER_SET = 32933;
    static constexpr std::uint32_t ID_TIMER_5 = 32934;
    static constexpr std::uint32_t ID_TIMER_10 = 32935;

    explicit CTimerDockPane(QWidget* parent = nullptr);

    bool CreatePane(QWidget* frame, std::uint32_t style, std::uint32_t id);
    // Takes the time passed off the time left while running, stops at nothing left, and
    // shows it (nothing while the window does not exist or is hidden).
    void UpdateCountdown();
    // The record of the console block (124 bytes).
    void Serialize(pf::Archive& ar) override;

    bool OnCmdMsg(std::uint32_t id, pf::CommandCall& call) override;
    void OnChangeFont();
    void OnStartStop();
    void OnFiveMinutes();
    void OnTenMinutes();
    void OnSet();

    bool m_running = false;
    pf::BootClock::time_point m_lastTick{};
    std::int64_t m_remaining = 0; // seconds

protected:
    std::uint32_t MenuId() const override { return kMenuId; }
    void PrepareMenu(pf::ContextMenu& menu) override;
    void OnTimer(std::uint32_t id) override;
    // Its steps take their sign from the height field.
    int WidthStepSign(const pf::LogFont& font) const override { return font.height < 0 ? -1 : 1; }
    void PaintLines(pf::Dc& dc) override;
};
