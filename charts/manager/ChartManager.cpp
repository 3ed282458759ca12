#include "charts/manager/ChartManager.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <new>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "charts/core/ChartBase.h"
#include "charts/core/ChartFiles.h"
#include "charts/manager/InstalledChartEmpty.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/noaa/NOAAMercatorRasterChartBase.h"
#include "model/core/AppSettings.h"
#include "model/core/ErrorReport.h"
#include "model/core/MessageBox.h"
#include "platform/core/Archive.h"
#include "platform/core/ArchiveError.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/File.h"
#include "platform/core/FileError.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"
#include "platform/core/Text.h"

PF_IMPLEMENT_DYNCREATE(CChartManager, pf::Object)

CChartManager* g_pChartManager = nullptr;

namespace {

ChartManagerHooks& Hooks()
{
    static ChartManagerHooks hooks;
    return hooks;
}

// The database could not be read: the user is told which file to delete or restore, and
// the program ends at once. No destructor or exit handler runs, so nothing (this
// manager's store above all) can write over the file the message names.
[[noreturn]] void EndWithUnreadableDatabase(const char* caption, const std::string& text)
{
    FormattedMessageBox(caption, MB_ICONERROR, "%s", text.c_str());
    std::fflush(nullptr);
    std::_Exit(1);
}

[[noreturn]] void EndWithOutOfDateDatabase(const std::string& path)
{
    EndWithUnreadableDatabase("Old Chartman.dat File",
                              pf::Format("The file used to store your chart information is out of date. You will "
                                         "need to delete the file %s before Helmora can run.",
                                         path.c_str()));
}

[[noreturn]] void EndWithCorruptDatabase(const std::string& path)
{
    EndWithUnreadableDatabase("Corrupt Chartman.Dat File",
                              pf::Format("The file %s is corrupt. You will need to delete this file or restore "
                                         "from a backup before Helmora can run.",
                                         path.c_str()));
}

// Case-folded name order (as a case-blind file system lists), exact order between names
// that differ only in case, so the order never depends on the directory's.
bool NameOrder(const std::string& a, const std::string& b)
{
    const auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); };
    const auto lessFolded = [&](char x, char y) { return fold(static_cast<unsigned char>(x)) < fold(static_cast<unsigned char>(y)); };
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), lessFolded))
        return true;
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), lessFolded))
        return false;
    return a < b;
}

// The "*.eap" files of a directory (regular files, or links to them), in name order.
std::vector<std::string> ListEapFiles(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec);
    if (ec)
        return names;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const std::filesystem::path& p = it->path();
        if (!pf::EqualsNoCase(p.extension().string(), ".eap"))
            continue;
        std::error_code statError;
        if (!std::filesystem::is_regular_file(p, statError))
            continue;
        names.push_back(p.filename().string());
    }
    std::sort(names.begin(), names.end(), NameOrder);
    return names;
}

} // namespace

ChartManagerHooks SetChartManagerHooks(ChartManagerHooks hooks)
{
    std::swap(Hooks(), hooks);
    return hooks;
}

CChartManager::CChartManager()
{
    g_pChartManager = this;
    // Reinstalling a NOAA chart that a window shows would delete the record under it.
    CNOAAMercatorRasterChartBase::SetOpenChartQuery(
        [](const std::string& fileName) { return g_pChartManager && g_pChartManager->IsNOAAChartShown(fileName); });
    LoadSave(true);
}

CChartManager::~CChartManager()
{
    m_closing = true;
    if (m_storeAllowed)
        LoadSave(false);
    m_records.Clear();
    if (g_pChartManager == this) {
        g_pChartManager = nullptr;
        CNOAAMercatorRasterChartBase::SetOpenChartQuery({});
    }
}

void CChartManager::Serialize(pf::Archive& ar) { m_records.Serialize(ar); }

std::string CChartManager::DatabasePath() const { return m_chartDirectory + kChartDatabaseName; }

void CChartManager::CheckChartDirectory()
{
    std::string dir = g_pSettings ? g_pSettings->Value(AppSetting::ChartDirectory)
                                  : CAppSettings::DefaultValue(AppSetting::ChartDirectory);
    const std::string asSet = dir;
    // The default lies in this program's own data directory, which nothing else makes on
    // a fresh system: the first run makes it instead of asking for another.
    if (dir == CAppSettings::DefaultValue(AppSetting::ChartDirectory)) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
    }
    if (ValidateDirectory(dir, 0)) {
        if (g_pSettings && dir != asSet)
            g_pSettings->SetValue(AppSetting::ChartDirectory, dir);
        m_chartDirectory = dir;
        return;
    }
    const std::string chosen = AskForDirectorySetting("ChartDirectory", dir, FallbackDirectory(), Hooks().selectDirectory);
    if (g_pSettings)
        g_pSettings->SetValue(AppSetting::ChartDirectory, chosen);
    m_chartDirectory = chosen;
}

bool CChartManager::LoadSave(bool loading)
{
    CheckChartDirectory();
    bool ok = true;
    if (loading)
        Load();
    else
        ok = m_storeAllowed && Store();
    AppendGridIfEmpty();
    return ok;
}

void CChartManager::Load()
{
    const std::string path = DatabasePath();
    pf::File file;
    try {
        file = pf::File::Open(path, pf::File::Mode::Read);
    } catch (const pf::FileError& e) {
        if (e.cause() != pf::FileError::Cause::NotFound) {
            // There is a database that cannot be read now (permissions, a broken disk, a
            // directory in its place): taking that for "no database" would store the grid
            // alone over it at the end of the run.
            ReportError(SystemErrorCode(e.osErrno()), ERROR_KIND_FATAL, path);
        }
        m_storeAllowed = true;
        m_records.Append(std::make_unique<CInstalledChartEmpty>());
        AutoInstall();
        return;
    }
    try {
        // One byte is the database of a program that has installed nothing yet.
        if (file.Length() == 1) {
            file.Close();
            m_storeAllowed = true;
            m_records.Append(std::make_unique<CInstalledChartEmpty>());
            AutoInstall();
            return;
        }
        pf::Archive ar(file, pf::Archive::Mode::Load);
        Serialize(ar);
        ar.Close();
        file.Close();
    } catch (const pf::ArchiveError& e) {
        if (e.cause() == pf::ArchiveError::Cause::BadSchema)
            EndWithOutOfDateDatabase(path);
        EndWithCorruptDatabase(path);
    } catch (const pf::FileError&) {
        EndWithCorruptDatabase(path);
    } catch (const std::bad_alloc&) {
        EndWithCorruptDatabase(path);
    }
    m_storeAllowed = true;
    std::error_code ec;
    if (std::filesystem::exists(AutoInstallMarkerPath(), ec))
        AutoInstall();
}

bool CChartManager::Store()
{
    const std::string path = DatabasePath();
    std::string reason;
    try {
        pf::AtomicFile out(path);
        pf::Archive ar(out.GetFile(), pf::Archive::Mode::Store);
        Serialize(ar);
        ar.Close();
        out.Commit();
        m_storeFailureShown = false;
        return true;
    } catch (const pf::FileError& e) {
        reason = pf::WriteFailureReason(path, e.osErrno());
    } catch (const pf::ArchiveError& e) {
        reason = e.what();
    } catch (const std::bad_alloc&) {
        reason = "out of memory";
    }
    // The previous database is still in place, whole (or there is none); the records stay
    // in memory and the next store (after the next chart, at the end of the run) tries
    // again.
    if (m_storeFailureShown && !m_closing)
        return false;
    m_storeFailureShown = true;
    std::error_code ec;
    const bool kept = std::filesystem::exists(path, ec);
    FormattedMessageBox("Save Failure", MB_ICONWARNING, "Helmora could not write the file %s (%s). %s%s", path.c_str(),
                        reason.c_str(),
                        kept ? "It still holds the list of installed charts saved before: the charts installed or "
                               "removed since then are not in it."
                             : "The list of installed charts of this run was not saved, and no file was left behind.",
                        m_closing ? "" : " Helmora tries again after each chart it installs and when it closes.");
    return false;
}

void CChartManager::AppendGridIfEmpty()
{
    if (m_records.IsEmpty())
        m_records.Append(std::make_unique<CInstalledChartEmpty>());
}

CChartManager::Installation::Installation(CChartManager& manager) : m_manager(manager)
{
    if (m_manager.m_installations++ > 0)
        return;
    m_manager.m_unstoredRecords = false;
    m_manager.m_lastStore = m_manager.Now();
    // No copy is under way now (the program runs once per home), so what ends in
    // ".copying" was cut short: the folders where installs copy NOAA and Maptech charts.
    for (const char* folder : {kAutoInstallFolder, "maptech"})
        RemoveInterruptedCopies(std::filesystem::path(m_manager.m_chartDirectory) / folder);
}

CChartManager::Installation::~Installation()
{
    if (--m_manager.m_installations > 0 || !m_manager.m_unstoredRecords)
        return;
    m_manager.m_unstoredRecords = false;
    m_manager.LoadSave(false);
    m_manager.m_lastStore = m_manager.Now();
}

std::chrono::steady_clock::time_point CChartManager::Now() const
{
    const auto& clock = Hooks().clock;
    return clock ? clock() : std::chrono::steady_clock::now();
}

void CChartManager::StoreInstalled()
{
    if (m_installations == 0) {
        LoadSave(false);
        return;
    }
    m_unstoredRecords = true;
    if (Now() - m_lastStore < kInstallationStoreInterval)
        return;
    m_unstoredRecords = false;
    LoadSave(false);
    // From the store's end: a store that is slow itself does not follow on at once.
    m_lastStore = Now();
}

std::string CChartManager::AutoInstallMarkerPath() const { return m_chartDirectory + kAutoInstallMarkerName; }

void CChartManager::AutoInstall()
{
    const std::optional<std::filesystem::path> folder = pf::FindFileNoCase(m_chartDirectory, kAutoInstallFolder);
    if (!folder)
        return;
    const std::string dir = pf::WithTrailingSlash(folder->string());
    std::vector<std::string> names = ListEapFiles(*folder);
    // Resumed after a kill: the charts the database kept are not installed (nor asked
    // about) again.
    std::unordered_set<std::string> kept;
    for (const CInstalledChart* record : m_records)
        if (const auto* noaa = dynamic_cast<const CInstalledChartNOAARaster*>(record))
            kept.insert(noaa->m_chartPath);
    std::erase_if(names, [&](const std::string& name) { return kept.count(dir + name) != 0; });
    std::error_code ec;
    if (names.empty()) {
        std::filesystem::remove(AutoInstallMarkerPath(), ec);
        return;
    }
    // Until the installation's last store, the marker says that it has not ended: a start
    // after a kill goes on with the charts the database does not list yet.
    try {
        pf::AtomicFile marker(AutoInstallMarkerPath());
        marker.Commit();
    } catch (const pf::FileError&) {
        // Without it an interrupted installation is not resumed; this one goes on.
    }
    {
        Installation installation(*this);
        std::unique_ptr<IChartInstallProgress> progress;
        if (const auto create = Hooks().createProgress)
            progress = create(int(names.size()), kAutoInstallSecondsPerChart);
        for (const std::string& name : names) {
            if (progress)
                progress->SetMessage("Auto-Installing Chart: " + name);
            InstallNOAAChart(dir, dir, name, true, true);
            if (progress)
                progress->Step();
        }
    }
    if (!m_storeFailureShown)
        std::filesystem::remove(AutoInstallMarkerPath(), ec);
}

std::vector<const CInstalledChart*> CChartManager::ShownRecords() const
{
    const auto shown = Hooks().shownRecords;
    return shown ? shown() : std::vector<const CInstalledChart*>{};
}

bool CChartManager::IsRecordShown(const CInstalledChart* record) const
{
    const std::vector<const CInstalledChart*> records = ShownRecords();
    return record && std::find(records.begin(), records.end(), record) != records.end();
}

bool CChartManager::IsNOAAChartShown(const std::string& fileName) const
{
    // By the record's class, so that a polyconic chart counts as much as a Mercator one.
    for (const CInstalledChart* record : ShownRecords()) {
        const auto* noaa = dynamic_cast<const CInstalledChartNOAARaster*>(record);
        if (noaa && pf::EqualsNoCase(std::filesystem::path(noaa->m_chartPath).filename().string(), fileName))
            return true;
    }
    return false;
}

CInstalledChart* CChartManager::FindNearestScaleChart(const CChartBase* viewChart, const LatLon& position) const
{
    if (!viewChart)
        return nullptr;
    return FindNearestScaleChart(viewChart->Scale(), position);
}

CInstalledChart* CChartManager::FindNearestScaleChart(std::uint32_t viewScale, const LatLon& position) const
{
    constexpr std::uint32_t kFarthest = 0xFFFFFFFFu;
    CInstalledChart* best = nullptr;
    std::uint32_t bestKey = kFarthest;
    for (CInstalledChart* record : m_records) {
        if (!record->ContainsPosition(position))
            continue;
        const std::uint32_t scale = record->IsKindOf<CInstalledChartEmpty>() ? kFarthest : record->m_scale;
        const std::uint32_t key = viewScale > scale ? viewScale - scale : scale - viewScale;
        if (key < bestKey) {
            best = record;
            bestKey = key;
        }
    }
    return best;
}

IAppChartView* CChartManager::OpenChartDialog(const LatLon& position)
{
    const ChartManagerHooks hooks = Hooks();
    std::optional<OpenChartChoice> choice;
    if (hooks.openChartDialog) {
        choice = hooks.openChartDialog(position);
    } else {
        // Until there is a dialog to choose from, the plotting grid.
        for (CInstalledChart* record : m_records)
            if (record->IsKindOf<CInstalledChartEmpty>()) {
                choice = OpenChartChoice{record, CHART_MODE_GRID, false, false, position};
                break;
            }
    }
    if (!choice || !choice->record || !hooks.openChartView)
        return nullptr;
    IAppChartView* view = hooks.openChartView(choice->record, choice->frameMode, choice->showQuickView);
    if (!view)
        return nullptr;
    if (hooks.setShowCommand)
        hooks.setShowCommand(view, choice->maximized);
    if (hooks.centerView) {
        if (!choice->position.IsUndefined())
            hooks.centerView(view, choice->position);
        else if (choice->record->IsKindOf<CInstalledChartEmpty>() && hooks.boatPosition)
            hooks.centerView(view, hooks.boatPosition());
    }
    return view;
}

void CChartManager::RunUninstallDialog()
{
    if (const auto run = Hooks().runUninstallDialog)
        run(*this);
}

void CChartManager::RunChartInstaller()
{
    if (const auto run = Hooks().runChartInstaller)
        run(*this);
}

CChartManager* CreateChartManager()
{
    std::unique_ptr<pf::Object> object;
    try {
        object = CChartManager::ClassObject().CreateObject();
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
    }
    if (!object)
        ReportError(LastSystemError(), ERROR_KIND_FATAL, "Attempting to create chart manager");
    // The manager's constructor has set g_pChartManager; it is owned through it from here.
    return static_cast<CChartManager*>(object.release());
}

void DeleteChartManager() { delete g_pChartManager; }
