#pragma once
// Set Planned Leg Speed Over Ground (dialog 221), for the leg that ends at a route's
// mark: shows the leg's planned speed in the display unit and reads the new one. The
// caller stores m_speed (display unit) after IDOK. GUI thread only.
#include "platform/widgets/Dialog.h"

#include <string>
#include <string_view>

class CNavMark;

inline constexpr std::uint32_t IDD_LEG_SPEED = 221;

class CLegSpeedDialog : public pf::Dialog {
    Q_OBJECT
public:
    static constexpr int kIdCurrent = 1401;
    static constexpr int kIdSpeed = 1402;
    static constexpr int kIdUnit = 1403;
    // Only this many characters of the edit are read.
    static constexpr std::size_t kMaxSpeedChars = 31;

    explicit CLegSpeedDialog(CNavMark* mark, QWidget* parent = nullptr);

    // The speed a text gives: its leading decimal number of the first 31 characters; 0
    // without one, and 0 for a value that is not a finite number >= 0.
    static double SpeedFromText(std::string_view text);

    std::string m_currentText;  // shown in 1401
    std::string m_unitText;     // shown in 1403
    double m_speed = 0.0;       // the speed typed, in the display speed unit
    CNavMark* m_pMark;          // not owned

protected:
    bool OnInitDialog() override;
    void OnOK() override;
};
