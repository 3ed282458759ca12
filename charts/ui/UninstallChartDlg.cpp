/*
 * Fills a list box with the installed chart records and uninstalls the selected ones through the
 * chart manager. FillList stores each record's address in its list item; OnUninstall reads the
 * addresses back, checks them against the manager's records and hands them one by one to
 * RemoveChart. The addresses are raw pointers, so once removal has begun the list is refilled
 * before control returns to the user. A double click on an item and the Uninstall button take the
 * same path.
 */
#include "charts/ui/UninstallChartDlg.h"

#include <vector>

#include <QListWidget>

#include "charts/manager/ChartManager.h"
#include "charts/manager/InstalledChart.h"
#include "charts/manager/InstalledChartEmpty.h"
#include "model/core/AppSettings.h"
#include "model/core/MessageBox.h"
#include "platform/widgets/Cursors.h"

namespace {

constexpr int kRecordRole = Qt::UserRole;

void ShowUninstallError()
{
    FormattedMessageBox("Uninstall Error", MB_OK,
                        "An unknown error occured uninstalling charts. Charts may need to be removed manually");
}

} // namespace

CUninstallChartDlg::CUninstallChartDlg(CChartManager& manager, QWidget* parent)
    : pf::Dialog(kResourceId, parent), m_manager(manager)
{
    if (QListWidget* list = List())
        connect(list, &QListWidget::itemDoubleClicked, this, [this] { OnUninstall(); });
}

CUninstallChartDlg::~CUninstallChartDlg() = default;

QListWidget* CUninstallChartDlg::List() const
{
    return ItemAs<QListWidget>(kIdList);
}

// An index outside the list gives a null item and so a null record. An item without stored data
// also gives null, because an unset QVariant converts to 0.
CInstalledChart* CUninstallChartDlg::ItemRecord(const QListWidget* list, int index)
{
    const QListWidgetItem* item = list ? list->item(index) : nullptr;
    return item ? reinterpret_cast<CInstalledChart*>(item->data(kRecordRole).value<quintptr>()) : nullptr;
}

bool CUninstallChartDlg::OnInitDialog()
{
    FillList();
    return true;
}

void CUninstallChartDlg::FillList()
{
    QListWidget* list = List();
    if (!list)
        return;
    list->clear();
    QWidget* uninstall = Item(kIdUninstall);
    // A count of one is treated as nothing to uninstall: one record shows "<Empty>" and disables
    // the controls, two records fill the list. OnUninstall uses the same limit.
    if (m_manager.m_records.Count() > 1) {
        for (CInstalledChart* record : m_manager.m_records) {
            if (record->IsKindOf<CInstalledChartEmpty>())
                continue;
            const int at = AddString(kIdList, record->m_name);
            // The pointer goes to the row AddString reports, not to the loop position, since
            // skipped records make the two differ.
            if (QListWidgetItem* item = list->item(at))
                item->setData(kRecordRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(record)));
        }
        list->setEnabled(true);
        if (uninstall)
            uninstall->setEnabled(true);
        if (list->count() > 0)
            list->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
        return;
    }
    AddString(kIdList, "<Empty>");
    list->clearSelection();
    list->setEnabled(false);
    if (uninstall)
        uninstall->setEnabled(false);
}

void CUninstallChartDlg::OnCommand(int id)
{
    if (id == kIdUninstall)
        OnUninstall();
    else if (id == kIdHelp)
        OnHelp();
}

void CUninstallChartDlg::OnUninstall()
{
    QListWidget* list = List();
    if (!list || list->selectedItems().isEmpty())
        return;
    // The records first: removing one deletes it, and the items stay until the refill.
    std::vector<CInstalledChart*> records;
    for (int i = 0; i < list->count(); ++i) {
        if (!list->item(i)->isSelected())
            continue;
        CInstalledChart* record = ItemRecord(list, i);
        // Contains looks for the address among the manager's records before anything reads through
        // the pointer. The break keeps the records gathered so far, and they are still processed
        // below.
        if (!record || !m_manager.m_records.Contains(record)) {
            ShowUninstallError();
            break;
        }
        records.push_back(record);
    }
    // Only the value "F" turns the question off; without settings, or with another value, the user
    // is asked.
    const bool confirm = !g_pSettings || g_pSettings->Value(AppSetting::DeletionConfirmation) != "F";
    for (CInstalledChart* record : records) {
        // The count is tested again on each pass because every removal lowers it. With two records
        // selected, removing the first leaves one and the second is skipped.
        if (m_manager.m_records.Count() <= 1 || record->IsKindOf<CInstalledChartEmpty>())
            continue;
        // An open chart ends the whole batch. Charts removed earlier in the batch stay removed, so
        // the list is refilled before returning.
        if (m_manager.IsRecordShown(record)) {
            FormattedMessageBox("Cannot UnInstall Chart While It Is Open", MB_OK | MB_ICONWARNING,
                                "That chart is currently being viewed. Please close the window that chart is in "
                                "before uninstalling it.");
            FillList();
            return;
        }
        if (confirm) {
            const int answer = FormattedMessageBox("Remove Chart", MB_YESNO, "Are you sure that you want to delete the chart %s",
                                                   record->m_name.c_str());
            activateWindow();
            setFocus();
            // A "No" spares this chart alone; the loop goes on to the next one.
            if (answer != IDYES)
                continue;
        }
        RemoveChart(record);
    }
    FillList();
}

void CUninstallChartDlg::RemoveChart(CInstalledChart* record)
{
    pf::WaitCursor wait;
    m_manager.RemoveChart(record);
}

void RunUninstallChartDialog(CChartManager& manager)
{
    CUninstallChartDlg dialog(manager);
    // The help context is the dialog's number on a fixed base: 0x20000 + 180 is 0x200B4.
    dialog.SetHelpContext(0x20000 + CUninstallChartDlg::kResourceId);
    dialog.DoModal();
}
