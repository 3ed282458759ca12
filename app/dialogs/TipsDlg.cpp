#include "app/dialogs/TipsDlg.h"

#include "model/core/AppSettings.h"
#include "platform/core/Text.h"
#include "platform/widgets/ResourceTables.h"

CTipsDlg::CTipsDlg(QWidget* parent) : pf::Dialog(kResourceId, parent) {}

bool CTipsDlg::OnInitDialog()
{
    CheckItem(kIdShowAtStartup, !g_pSettings || g_pSettings->Value(AppSetting::StartupTipsEnabled) != "F");
    ShowNextTip();
    return true;
}

void CTipsDlg::ShowNextTip()
{
    std::int64_t id = g_pSettings ? pf::AtoI(g_pSettings->Value(AppSetting::StartupTipsNextId)) : 0;
    // Any id that is not a tip's (0 from an empty or damaged value too) starts over, rather
    // than walking through thousands of empty tips one start at a time.
    if (id < IDS_FIRST_STARTUP_TIP || id > kLastTip)
        id = IDS_FIRST_STARTUP_TIP;
    SetItemText(kIdTipText, pf::res::String(std::uint32_t(id)));
    if (!g_pSettings)
        return;
    const std::int64_t next = id + 1;
    g_pSettings->SetValue(AppSetting::StartupTipsNextId,
                          next > kLastTip ? std::string("65100") : pf::Format("%u", unsigned(next)));
    g_pSettings->Save();
}

void CTipsDlg::OnCommand(int id)
{
    if (id == kIdNextTip) {
        ShowNextTip();
    } else if (id == kIdShowAtStartup && g_pSettings) {
        g_pSettings->SetValue(AppSetting::StartupTipsEnabled, IsChecked(kIdShowAtStartup) ? "T" : "F");
        g_pSettings->Save();
    }
}
