#pragma once
// The Uninstall Chart dialog (180): lists the installed charts (not the plotting grid)
// and removes the selected ones, their files too unless they are used in place. A chart
// that a window shows is refused. The chart database is written at the program's end.
//
// GUI thread only.
#include <cstdint>

#include "platform/widgets/Dialog.h"

class CChartManager;
class CInstalledChart;
class QListWidget;

class CUninstallChartDlg : public pf::Dialog {
    Q_OBJECT
public:
    static constexpr std::uint32_t kResourceId = 180;
    static constexpr int kIdList = 1227;
    static constexpr int kIdUninstall = 1226;
    static constexpr int kIdHelp = 57671;

    explicit CUninstallChartDlg(CChartManager& manager, QWidget* parent = nullptr);
    ~CUninstallChartDlg() override;

    void FillList();
    void OnUninstall();

    QListWidget* List() const;
    // The record an item carries (null for "<Empty>").
    static CInstalledChart* ItemRecord(const QListWidget* list, int index);

protected:
    bool OnInitDialog() override;
    void OnCommand(int id) override;

private:
    void RemoveChart(CInstalledChart* record);

    CChartManager& m_manager;
};

// Runs the dialog modally for the manager (the manager's runUninstallDialog hook).
void RunUninstallChartDialog(CChartManager& manager);
