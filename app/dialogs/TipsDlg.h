#pragma once
// The tips dialog, at start-up and from the Help menu: one tip of the string table at a
// time, in order, continued at the next start from the setting StartupTipsNextId; the check
// box sets StartupTipsEnabled. Settings changes are saved at once. Runs modally (DoModal);
// reads and writes g_pSettings (without it, the first tip shows and nothing is stored).
// GUI thread only.
#include "platform/widgets/Dialog.h"

#include <cstdint>

class CTipsDlg : public pf::Dialog {
    Q_OBJECT
public:
    static constexpr std::uint32_t kResourceId = 170;
    static constexpr std::uint32_t IDS_FIRST_STARTUP_TIP = 65100;
    static constexpr std::uint32_t kLastTip = 65128;
    static constexpr int kIdNextTip = 1156;
    static constexpr int kIdTipText = 1157;
    static constexpr int kIdShowAtStartup = 1158;

    explicit CTipsDlg(QWidget* parent = nullptr);

    // Shows the tip StartupTipsNextId names (the first one when it names none of them)
    // and stores the id of the one after it.
    void ShowNextTip();

protected:
    bool OnInitDialog() override;
    void OnCommand(int id) override;
};
