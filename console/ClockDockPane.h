#pragma once
// The console's clock: the local time in 12-hour form ("02:05:09 PM") or military form
// ("14:05:09"), refreshed on window timer 1 while the pane is shown.
#include <cstdint>
#include <ctime>
#include <string>

#include <QLocale>

#include "console/SingleItemPane.h"

// The time of day as the clock shows it: "hh:mm:ss" and the locale's AM or PM marker, or
// "HH:mm:ss" in military form.
std::string FormatClockTime(const std::tm& local, bool military, const QLocale& locale = QLocale());

class CClockDockPane : public CSingleItemPane {
public:
    static constexpr std::uint32_t kMenuId = 271;
    static constexpr std::uint32_t ID_CLOCK_FONT = 32927;
    static constexpr std::uint32_t ID_CLOCK_MILITARY = 32928;
    // The time-format flag that forces the 24-hour form.
    static constexpr std::int32_t kForce24HourFormat = 0x8;

    explicit CClockDockPane(QWidget* parent = nullptr);

    bool CreatePane(QWidget* frame, std::uint32_t style, std::uint32_t id);
    // Shows the local time now (nothing while the window does not exist or is hidden).
    void UpdateTime();
    // The record of the console block (132 bytes).
    void Serialize(pf::Archive& ar) override;

    bool OnCmdMsg(std::uint32_t id, pf::CommandCall& call) override;
    void OnChangeFont();
    void OnMilitaryTime();

    std::int32_t m_timeFormatFlags = 0;
    bool m_military = false;

protected:
    std::uint32_t MenuId() const override { return kMenuId; }
    void PrepareMenu(pf::ContextMenu& menu) override;
    void OnTimer(std::uint32_t id) override;
    int WidthStepSign(const pf::LogFont&) const override { return 0; }
    void PaintLines(pf::Dc& dc) override { PaintBorder(dc); }
};
