#pragma once
// The Chart Installer (dialog 222): lists the NOAA (KAP, EAP) and Maptech (HDR) chart
// files of a source directory (a CD's chart folder when the source is the CD's root) and
// installs the selected ones through the chart manager, copying them into the chart
// directory or using them where they are. The install is one installation of the chart
// manager: the chart database is stored as it goes, at least once a second, and at its end.
//
// GUI thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/widgets/Dialog.h"

class CChartManager;
class QListWidget;
struct ChartFileItem;

// The file system a directory lies on: where it is mounted and its type ("iso9660").
struct InstallerMedium {
    std::string mountRoot;
    std::string fileSystemType;
};

// What the installer asks of the system, replaceable for tests. Unset members take
// QStorageInfo's answers.
struct ChartInstallerSeams {
    // The bytes free to this user on the file system of an existing directory; nothing
    // when it cannot be told.
    std::function<std::optional<std::uint64_t>(const std::string& directory)> freeSpace;
    // The medium of an existing directory; nothing when it cannot be told.
    std::function<std::optional<InstallerMedium>(const std::string& directory)> medium;
    // Called after each selected file of an install, installed or not.
    std::function<void(const std::string& fileName)> afterEachFile;
};
// Installs the seams for later dialogs; returns the ones replaced.
ChartInstallerSeams SetChartInstallerSeams(ChartInstallerSeams seams);

// The installer's last source directory and copy choice, kept for the program run.
extern std::string g_strLastInstallDir;
extern int g_lastInstallInPlace;

class CChartInstallerDlg : public pf::Dialog {
    Q_OBJECT
public:
    static constexpr std::uint32_t kResourceId = 222;
    static constexpr int kIdInPlace = 1406;
    static constexpr int kIdCopy = 1407;
    static constexpr int kIdList = 1408;
    static constexpr int kIdSourceText = 1410;
    static constexpr int kIdBrowse = 1411;
    static constexpr int kIdHelp = 1404;
    static constexpr int kIdSelectAll = 1521;
    static constexpr int kIdCreateQuickViews = 1990;
    static constexpr std::uint32_t kHelpContext = 0x10000 + 1404;

    explicit CChartInstallerDlg(QWidget* parent = nullptr);
    ~CChartInstallerDlg() override;

    int m_createQuickViews = 0;
    CChartManager* m_chartManager = nullptr;
    std::string m_sourceDirectory;
    std::string m_destinationDirectory;
    int m_useInPlace = 1;

    // Makes the CD's chart folder the source when the source is the root of a CD.
    void FindCdLayout();
    // Appends the files of one type ("KAP", "HDR", "EAP") of the source directory.
    void ScanChartFiles(const std::string& type);
    void OnBrowse();
    void OnSelectAll();

    QListWidget* List() const;
    // Appends an item: its text, with its file name and size as data.
    static void AddItem(QListWidget* list, const ChartFileItem& item);
    // The file name and size an item carries.
    static std::string ItemFileName(const QListWidget* list, int index);
    static std::uint64_t ItemSize(const QListWidget* list, int index);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCommand(int id) override;

private:
    void ShowSource();
    void Rescan();
    void EnableForItems();
    // Copying only: false when the user chose not to go on.
    bool CheckFreeSpace(std::uint64_t total);
};

// Runs the installer modally for the manager (the manager's runChartInstaller hook).
void RunChartInstallerDialog(CChartManager& manager);
