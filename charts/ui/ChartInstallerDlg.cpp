/*
 * Runs the installer from choosing a source to handing each selected file to the chart manager.
 * OnInitDialog and OnBrowse both settle the source directory, move it to a CD's chart folder where
 * there is one, show it, scan it once per type and then enable the buttons, in that order. Each
 * list item carries its file name and size, and OnOK works from those alone. The two globals bring
 * the last source and the copy choice into the next dialog. Questions about the file system pass
 * through one shared set of seams, which tests can replace.
 */
#include "charts/ui/ChartInstallerDlg.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

#include <QListWidget>
#include <QStorageInfo>

#include "app/dialogs/ProgressDlg.h"
#include "app/dialogs/SelectDirectory.h"
#include "charts/manager/ChartManager.h"
#include "charts/ui/ChartFileScan.h"
#include "model/core/AppSettings.h"
#include "model/core/ErrorReport.h"
#include "model/core/MessageBox.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Text.h"
#include "platform/widgets/CommandIds.h"
#include "platform/widgets/Cursors.h"
#include "platform/widgets/PaintNow.h"

namespace fs = std::filesystem;

std::string g_strLastInstallDir;
// 1 uses the charts where they are, 0 copies them. OnOK stores it and OnInitDialog reads it back.
int g_lastInstallInPlace = 1;

namespace {

// Data roles under which AddItem stores what ItemFileName and ItemSize read back.
constexpr int kFileNameRole = Qt::UserRole;
constexpr int kSizeRole = Qt::UserRole + 1;
constexpr const char* kScanTypes[] = {"KAP", "HDR", "EAP"};
// The folder of a Maptech medium's headers, with its slash.
constexpr std::size_t kHeaderFolderChars = 9;

// The one set of seams, made on first use. It is returned by reference so that
// SetChartInstallerSeams can swap its content.
ChartInstallerSeams& Seams()
{
    static ChartInstallerSeams seams;
    return seams;
}

std::optional<std::uint64_t> FreeSpaceOf(const std::string& directory)
{
    if (Seams().freeSpace)
        return Seams().freeSpace(directory);
    const QStorageInfo info(QString::fromStdString(directory));
    // Qt gives a negative count when the space is unknown; cast to unsigned it would look like an
    // enormous free space.
    if (!info.isValid() || !info.isReady() || info.bytesAvailable() < 0)
        return std::nullopt;
    return std::uint64_t(info.bytesAvailable());
}

std::optional<InstallerMedium> MediumOf(const std::string& directory)
{
    if (Seams().medium)
        return Seams().medium(directory);
    const QStorageInfo info(QString::fromStdString(directory));
    if (!info.isValid())
        return std::nullopt;
    return InstallerMedium{info.rootPath().toStdString(), info.fileSystemType().toStdString()};
}

// Directories are kept with a closing slash so that they can be compared and cut as text. An empty
// string becomes "/".
std::string WithSlash(std::string directory)
{
    if (directory.empty() || directory.back() != '/')
        directory += '/';
    return directory;
}

bool IsDirectory(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

// The directory itself, or its nearest parent that exists.
std::string ExistingAncestor(const std::string& directory)
{
    fs::path p(directory);
    std::error_code ec;
    while (!p.empty() && !fs::is_directory(p, ec)) {
        const fs::path parent = p.parent_path();
        // The root is its own parent, so without this test a root that is no directory would loop
        // forever.
        if (parent == p)
            break;
        p = parent;
    }
    return p.string();
}

// A folder of `root` named `name` in any case that holds at least one file.
std::optional<std::string> ChartFolder(const std::string& root, const char* name)
{
    std::error_code ec;
    std::optional<fs::path> folder = pf::FindFileNoCase(root, name);
    if (!folder || !fs::is_directory(*folder, ec))
        return std::nullopt;
    // The first entry that is not a directory settles the answer; subfolders alone do not make a
    // chart folder.
    for (fs::directory_iterator it(*folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code kindError;
        if (!it->is_directory(kindError))
            return WithSlash(folder->string());
    }
    return std::nullopt;
}

// Paints a progress window over a long run of files (a library of a thousand charts is
// read and installed in seconds) at most twenty times a second: painting it for every file
// cost more than the files.
class PaintPace {
public:
    // The same interval in two units: Pump uses the milliseconds, and the progress windows get the
    // seconds. 50 ms gives the twenty paints a second, so change both together.
    static constexpr std::chrono::milliseconds kInterval{50};
    static constexpr double kIntervalSeconds = 0.05;

    void Pump(QWidget* window)
    {
        const auto now = std::chrono::steady_clock::now();
        // Calls that come too early are dropped, not queued: the next call after the interval
        // paints the newest text.
        if (!window || !window->isVisible() || now - m_last < kInterval)
            return;
        m_last = now;
        pf::PaintNow(window);
    }

private:
    std::chrono::steady_clock::time_point m_last{};
};

} // namespace

ChartInstallerSeams SetChartInstallerSeams(ChartInstallerSeams seams)
{
    // After the swap the parameter holds the replaced seams, which a test can hand back later to
    // restore them.
    std::swap(Seams(), seams);
    return seams;
}

CChartInstallerDlg::CChartInstallerDlg(QWidget* parent) : pf::Dialog(kResourceId, parent)
{
    m_sourceDirectory = g_strLastInstallDir;
    SetHelpContext(kHelpContext);
    if (QListWidget* list = List()) {
        // A double click does the same as the install button, with whatever rows are selected at
        // that moment.
        connect(list, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });
    }
}

CChartInstallerDlg::~CChartInstallerDlg() = default;

QListWidget* CChartInstallerDlg::List() const
{
    return ItemAs<QListWidget>(kIdList);
}

void CChartInstallerDlg::AddItem(QListWidget* list, const ChartFileItem& described)
{
    auto* item = new QListWidgetItem(QString::fromStdString(described.text));
    // The name is kept as raw bytes beside the shown text: a file name that is not valid UTF-8
    // would not survive the way through QString, and the install needs it exactly.
    item->setData(kFileNameRole, QByteArray::fromStdString(described.fileName));
    item->setData(kSizeRole, QVariant::fromValue<qulonglong>(described.size));
    // The list takes ownership of the item here.
    list->addItem(item);
}

std::string CChartInstallerDlg::ItemFileName(const QListWidget* list, int index)
{
    // QListWidget returns null for an index out of range, which then reads as an empty name, or as
    // size 0 in ItemSize.
    const QListWidgetItem* item = list ? list->item(index) : nullptr;
    return item ? item->data(kFileNameRole).toByteArray().toStdString() : std::string();
}

std::uint64_t CChartInstallerDlg::ItemSize(const QListWidget* list, int index)
{
    const QListWidgetItem* item = list ? list->item(index) : nullptr;
    return item ? item->data(kSizeRole).toULongLong() : 0;
}

bool CChartInstallerDlg::OnInitDialog()
{
    std::string chartDirectory =
        g_pSettings ? g_pSettings->Value(AppSetting::ChartDirectory) : CAppSettings::DefaultValue(AppSetting::ChartDirectory);
    const std::string asSet = chartDirectory;
    ValidateDirectory(chartDirectory, 1);
    // The setting is written only when validation changed the path, and before the slash is added,
    // so the slash used in this dialog is not stored.
    if (g_pSettings && chartDirectory != asSet)
        g_pSettings->SetValue(AppSetting::ChartDirectory, chartDirectory);
    chartDirectory = WithSlash(chartDirectory);
    // The last source may have gone since, such as a CD taken out; the chart directory then stands
    // in.
    if (!IsDirectory(m_sourceDirectory))
        m_sourceDirectory = chartDirectory;
    m_sourceDirectory = WithSlash(m_sourceDirectory);
    // This may move the source into a chart folder, so it runs before the source is shown and
    // scanned. The destination below keeps the chart directory.
    FindCdLayout();
    ShowSource();
    m_destinationDirectory = chartDirectory;
    m_useInPlace = g_lastInstallInPlace;
    CheckItem(kIdInPlace, m_useInPlace != 0);
    CheckItem(kIdCopy, m_useInPlace == 0);
    CheckItem(kIdCreateQuickViews, m_createQuickViews != 0);
    for (const char* type : kScanTypes)
        ScanChartFiles(type);
    // Needs the finished list, since it goes by the number of items.
    EnableForItems();
    return true;
}

void CChartInstallerDlg::ShowSource()
{
    SetItemText(kIdSourceText, "Directory to install from: " + m_sourceDirectory);
}

void CChartInstallerDlg::EnableForItems()
{
    QListWidget* list = List();
    const bool any = list && list->count() > 0;
    if (QWidget* install = Item(pf::kIdOk))
        install->setEnabled(any);
    if (QWidget* all = Item(kIdSelectAll))
        all->setEnabled(any);
    // Leaves exactly the first chart selected, so the install button has something to act on at
    // once.
    if (any) {
        list->clearSelection();
        list->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    }
}

void CChartInstallerDlg::FindCdLayout()
{
    const std::optional<InstallerMedium> medium = MediumOf(m_sourceDirectory);
    if (!medium)
        return;
    const bool cd = pf::EqualsNoCase(medium->fileSystemType, "iso9660") || pf::EqualsNoCase(medium->fileSystemType, "udf");
    // The mount point may come without its slash: "/media/cd" and "/media/cd/" have to count as
    // equal. A folder further down the CD is left as the user chose it.
    if (!cd || WithSlash(medium->mountRoot) != WithSlash(m_sourceDirectory))
        return;
    // A CD with both folders is read from BSBCHART. The result ends with a slash, as the source
    // directory must.
    if (std::optional<std::string> folder = ChartFolder(m_sourceDirectory, "BSBCHART"))
        m_sourceDirectory = *folder;
    else if (std::optional<std::string> headers = ChartFolder(m_sourceDirectory, "CHARTHDR"))
        m_sourceDirectory = *headers;
}

void CChartInstallerDlg::ScanChartFiles(const std::string& type)
{
    QListWidget* list = List();
    if (!list)
        return;
    const std::vector<std::string> names = ListChartFiles(m_sourceDirectory, type);
    if (names.empty())
        return;
    const int count = int(names.size());
    auto progress = std::make_unique<CProgressDlg>(this);
    // The progress window is optional: if it cannot be created, the scan goes on without it.
    if (!progress->CreateModeless(this))
        progress.reset();
    if (progress) {
        progress->SetRange(0, count);
        progress->SetStep(1);
        progress->m_secondsPerItem = 0.5;
        progress->m_refreshEvery = 10;
        progress->m_stepsToRefresh = 1;
        progress->m_paintEverySeconds = PaintPace::kIntervalSeconds;
        progress->SetItemText(CProgressDlg::kIdItemsLeft, pf::Format("%d", count));
    }
    PaintPace pace;
    for (const std::string& name : names) {
        if (progress) {
            progress->SetItemText(CProgressDlg::kIdMessage, "Reading data from chart: " + name);
            pace.Pump(progress.get());
        }
        // A file that cannot be opened has been reported by now and gets no row, but it still
        // counts as a step below.
        if (std::optional<ChartFileItem> described = DescribeChartFile(m_sourceDirectory, name, type))
            AddItem(list, *described);
        if (progress)
            progress->StepIt();
    }
}

void CChartInstallerDlg::Rescan()
{
    pf::WaitCursor wait;
    if (QListWidget* list = List())
        list->clear();
    // The list is grouped in the order of kScanTypes and sorted by name within each type.
    for (const char* type : kScanTypes)
        ScanChartFiles(type);
}

void CChartInstallerDlg::OnBrowse()
{
    // The dialog is given a copy, so cancelling it leaves the source and the list as they were.
    std::string directory = m_sourceDirectory;
    if (!SelectDirectory(directory, this))
        return;
    m_sourceDirectory = WithSlash(directory);
    FindCdLayout();
    ShowSource();
    Rescan();
    EnableForItems();
    // Stored after FindCdLayout, so the next dialog starts in the chart folder rather than at the
    // root of the CD.
    g_strLastInstallDir = m_sourceDirectory;
}

void CChartInstallerDlg::OnSelectAll()
{
    if (QListWidget* list = List())
        list->selectAll();
}

void CChartInstallerDlg::OnCommand(int id)
{
    switch (id) {
    case kIdBrowse: OnBrowse(); break;
    case kIdSelectAll: OnSelectAll(); break;
    case kIdInPlace:
    // Both buttons of the pair end here and the state is read from the first one, so it does not
    // matter which was clicked.
    case kIdCopy: m_useInPlace = IsChecked(kIdInPlace) ? 1 : 0; break;
    case kIdCreateQuickViews: m_createQuickViews = IsChecked(kIdCreateQuickViews) ? 1 : 0; break;
    case kIdHelp: OnHelp(); break;
    default: break;
    }
}

bool CChartInstallerDlg::CheckFreeSpace(std::uint64_t total)
{
    const std::string existing = ExistingAncestor(m_destinationDirectory);
    const std::optional<InstallerMedium> medium = MediumOf(existing);
    // Used only to name the drive in the messages; without a known mount point the destination
    // itself is named.
    const std::string root = medium && !medium->mountRoot.empty() ? medium->mountRoot : m_destinationDirectory;
    const std::optional<std::uint64_t> free = FreeSpaceOf(existing);
    if (!free) {
        return FormattedMessageBox("Could Not Get Free Space", MB_YESNO,
                                   "Warning!  Could not determine the amount of free disk space on %s.\n\nPress <Yes> "
                                   "to continue with the installation or <No> to quit the chart installation.",
                                   root.c_str()) == IDYES;
    }
    // A selection of exactly the free size also asks: with 1000 bytes free, 999 pass and 1000 do
    // not.
    if (total < *free)
        return true;
    return FormattedMessageBox("Not Enough Free Disk Space", MB_YESNO,
                               "Warning!  The drive %s does not have enough free disk to install the selected charts.  "
                               "There are %llu bytes of free space on the drive and you have selected %llu bytes worth "
                               "of charts.\n\nPress <Yes> to attempt the installation or <No> to select new charts to "
                               "install.",
                               root.c_str(), static_cast<unsigned long long>(*free),
                               static_cast<unsigned long long>(total)) == IDYES;
}

void CChartInstallerDlg::OnOK()
{
    QListWidget* list = List();
    if (!list || !m_chartManager)
        return;
    g_lastInstallInPlace = m_useInPlace;
    if (m_useInPlace)
        m_destinationDirectory = m_sourceDirectory;
    std::vector<int> selected;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            selected.push_back(i);
    if (!m_useInPlace) {
        std::uint64_t total = 0;
        for (int i : selected)
            total += ItemSize(list, i);
        // Answering No leaves the dialog open with its selection, so the user can choose fewer
        // charts.
        if (!CheckFreeSpace(total))
            return;
    }
    {
        pf::WaitCursor wait;
        // Every chart is in the database once the loop is done (and all but the last
        // second's charts while it runs).
        CChartManager::Installation installation(*m_chartManager);
        const int count = int(selected.size());
        auto progress = std::make_unique<CProgressDlg>(this);
        if (!progress->CreateModeless(this))
            progress.reset();
        if (progress) {
            progress->SetRange(0, count);
            progress->SetStep(1);
            progress->m_secondsPerItem = 60.0;
            progress->m_refreshEvery = 1;
            progress->m_stepsToRefresh = 1;
            progress->m_paintEverySeconds = PaintPace::kIntervalSeconds;
            progress->SetItemText(CProgressDlg::kIdItemsLeft, pf::Format("%d", count));
        }
        PaintPace pace;
        for (int index : selected) {
            const std::string name = ItemFileName(list, index);
            if (progress) {
                progress->SetItemText(CProgressDlg::kIdMessage, "Installing chart: " + name);
                pace.Pump(progress.get());
            }
            // The type is taken from the last three characters: "12345_1.KAP" gives "KAP". A
            // shorter name is compared whole and matches no type.
            const std::string type = name.size() >= 3 ? name.substr(name.size() - 3) : name;
            if (pf::EqualsNoCase(type, "KAP") || pf::EqualsNoCase(type, "EAP")) {
                m_chartManager->InstallNOAAChart(m_sourceDirectory, m_destinationDirectory, name, m_useInPlace != 0,
                                                 m_createQuickViews != 0);
            } else if (pf::EqualsNoCase(type, "HDR")) {
                // Used in place, the chart's root is the folder above its header folder.
                const std::string destination =
                    m_useInPlace ? m_sourceDirectory.substr(
                                       0, m_sourceDirectory.size() - std::min(m_sourceDirectory.size(), kHeaderFolderChars))
                                 : m_destinationDirectory;
                // For "/media/cd/CHARTHDR/" of 19 characters the last 9 are cut, which leaves
                // "/media/cd/". The min keeps the unsigned subtraction from wrapping around on a
                // shorter path.
                m_chartManager->InstallMaptechChart(m_sourceDirectory, destination, name, m_useInPlace != 0,
                                                    m_createQuickViews != 0);
            } else {
                FormattedMessageBox("Error Installing Chart", MB_OK, "Error.  The file %s is not a known chart file.",
                                    name.c_str());
            }
            if (Seams().afterEachFile)
                Seams().afterEachFile(name);
            if (progress)
                progress->StepIt();
        }
    }
    // Reached after the block above has ended, so the installation, the progress window and the
    // wait cursor are gone before the dialog closes.
    EndDialog(pf::kIdOk);
}

void RunChartInstallerDialog(CChartManager& manager)
{
    CChartInstallerDlg dialog;
    // Has to be set before DoModal: without a manager OnOK returns and does nothing.
    dialog.m_chartManager = &manager;
    dialog.DoModal();
}
