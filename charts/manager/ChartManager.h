#pragma once
// The chart manager: the one owner of the installed-chart records, the chart database
// "chartman.dat" in the chart directory that keeps them between runs, the automatic
// installation of the NOAA charts found in the chart directory on the first run, the
// choice of the chart nearest in scale at a position, and the chart factory that builds
// chart objects from records.
//
// The database is the archived record list (InstalledChartList). It is replaced as a
// whole (a temporary file renamed over it), so an interrupted store keeps the previous
// database. It is read once, when the manager is made; when it cannot be read (a file of
// no bytes, an out-of-date or a corrupt one, or one that cannot be opened for another
// reason than not being there) the program ends after its message, leaving the file as it
// was: nothing is ever stored over a database that was not read.
//
// Windows, dialogs and the boat are the shell's: it installs them as ChartManagerHooks
// before it creates the manager. Without a hook its step is skipped (a chooser counts as
// cancelled, no progress is shown, no chart counts as shown).
//
// GUI thread only: the manager and its records have no lock.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "charts/manager/InstalledChartList.h"
#include "model/core/LatLon.h"
#include "platform/core/RuntimeClass.h"

class CChartBase;
class CChartManager;
class IAppChartView; // a chart window's view (the shell's; only passed back to it)
class CInstalledChart;
class CInstalledChartMaptech;
class CInstalledChartNOAARaster;

// The progress window of the automatic installation (modeless, topmost, over the main
// window). It is refreshed only through these calls; no event loop runs in between.
class IChartInstallProgress {
public:
    virtual ~IChartInstallProgress() = default;
    // The message line above the bar.
    virtual void SetMessage(const std::string& text) = 0;
    // One chart done (installed or not): the bar steps, the count of charts left and the
    // time estimate go down.
    virtual void Step() = 0;
};

// What the Open Chart dialog hands back.
struct OpenChartChoice {
    CInstalledChart* record = nullptr;  // a record of the manager's list
    std::int32_t frameMode = 0;         // CHART_MODE_FRAME or CHART_MODE_GRID
    bool showQuickView = false;
    bool maximized = false;
    LatLon position;                    // where to centre; undefined: not centred
};

struct ChartManagerHooks {
    // The progress window for `chartCount` charts at `secondsPerChart` each; destroyed
    // when the installation ends.
    std::function<std::unique_ptr<IChartInstallProgress>(int chartCount, int secondsPerChart)> createProgress;
    // The directory chooser, starting at a directory: the chosen one, or nothing.
    std::function<std::optional<std::string>(const std::string& start)> selectDirectory;
    // The records that chart windows show now (by identity; never deleted by the caller).
    std::function<std::vector<const CInstalledChart*>()> shownRecords;
    // The Open Chart dialog at a position: the choice, or nothing when it was cancelled.
    // Without it the plotting grid is chosen, in grid mode, at the position given.
    std::function<std::optional<OpenChartChoice>(const LatLon& position)> openChartDialog;
    // Opens a chart window on the record (building its chart through the factory): the
    // new view, or null when nothing was opened.
    std::function<IAppChartView*(CInstalledChart* record, std::int32_t frameMode, bool showQuickView)> openChartView;
    // The new window's show command: maximised or normal.
    std::function<void(IAppChartView* view, bool maximized)> setShowCommand;
    // Centres the view on a position.
    std::function<void(IAppChartView* view, const LatLon& position)> centerView;
    // The boat's position (undefined when there is no boat).
    std::function<LatLon()> boatPosition;
    // The Uninstall Chart and Chart Installer dialogs, modal.
    std::function<void(CChartManager& manager)> runUninstallDialog;
    std::function<void(CChartManager& manager)> runChartInstaller;
    // The clock that paces the stores of an installation; the steady clock without it.
    std::function<std::chrono::steady_clock::time_point()> clock;
};

// Installs the hooks for every later manager call; returns the ones replaced.
ChartManagerHooks SetChartManagerHooks(ChartManagerHooks hooks);

// The name of the database inside the chart directory.
inline constexpr const char* kChartDatabaseName = "chartman.dat";
// The automatic installation's folder inside the chart directory, and its time estimate.
inline constexpr const char* kAutoInstallFolder = "noaarast";
inline constexpr int kAutoInstallSecondsPerChart = 60;
// Beside the database while the automatic installation has not stored its last chart.
inline constexpr const char* kAutoInstallMarkerName = "chartman.dat.autoinstall";
// How long an installation goes on without storing the database.
inline constexpr std::chrono::seconds kInstallationStoreInterval{1};

class CChartManager : public pf::Object {
    PF_DECLARE_RUNTIME_CLASS(CChartManager)
public:
    // An empty list; sets g_pChartManager, then loads the database (which may install the
    // charts of the chart directory, or end the program when the database is unreadable).
    CChartManager();
    // Stores the database (unless it was never read), then deletes every record.
    ~CChartManager() override;
    CChartManager(const CChartManager&) = delete;
    CChartManager& operator=(const CChartManager&) = delete;

    // The record list: its count, then each record as an object pointer.
    void Serialize(pf::Archive& ar) override;

    // Loads (loading true) or stores the database, checking the chart directory first.
    // Storing replaces the file as a whole; a failure keeps the records in memory and the
    // previous file as it was (no file when there was none), gives false and shows "Save
    // Failure" with its cause and what was not saved: once while the stores keep failing,
    // and again at the store of the end of the run. Loading either succeeds or ends the
    // program. Afterwards the list holds at least the grid.
    bool LoadSave(bool loading);

    // An installation of many charts (the automatic installation, a Chart Installer run),
    // for as long as this object lives. Storing the database after every chart would cost
    // the square of the number of charts; instead it is stored once at least
    // kInstallationStoreInterval has passed since the installation began or the database
    // was last stored, and when the installation ends (when anything was installed since
    // the last store). A kill loses at most the charts of that last interval, and those
    // install again without the question about a chart installed before. An installation
    // begins by removing the files that copies cut short by a kill left in the chart
    // directory. Installations may nest; the outermost one counts.
    class Installation {
    public:
        explicit Installation(CChartManager& manager);
        ~Installation();
        Installation(const Installation&) = delete;
        Installation& operator=(const Installation&) = delete;

    private:
        CChartManager& m_manager;
    };

    // Installs every "*.eap" file of the chart directory's noaarast/ folder (the folder
    // and the extension in any case), in name order, in place, each with its QuickView,
    // as one installation. Called by LoadSave when there is no database, and when the
    // database was read while the marker (kAutoInstallMarkerName) says that the last
    // automatic installation did not end: that one goes on with the files no record
    // lists, without asking about the others.
    void AutoInstall();

    // Installs one NOAA chart file: the Mercator reader's install, or the polyconic one
    // when the chart's projection is polyconic; then its QuickView when asked, the record
    // appended and the database stored (at once outside an installation, at its pace
    // inside one). The record, or null after the install's message.
    CInstalledChartNOAARaster* InstallNOAAChart(const std::string& sourceDir, const std::string& chartDir,
                                                const std::string& fileName, bool inPlace, bool makeQuickView);

    // Installs one Maptech header `fileName` of `sourceDir` (the medium's header folder):
    // the Mercator reader's install, or the polyconic one for projection codes 2 and 4;
    // then as InstallNOAAChart. `chartDir` is where copies go, or the folder above the
    // header folder when used in place.
    CInstalledChartMaptech* InstallMaptechChart(const std::string& sourceDir, const std::string& chartDir,
                                                const std::string& fileName, bool inPlace, bool makeQuickView);

    // Removes one chart: its files (unless it is used in place) through a chart of the
    // class the factory builds for it, then the record with its QuickView. The grid record
    // stays. The record must not be shown in a chart window (IsRecordShown). The database
    // is not written (the end of the process writes it).
    void RemoveChart(CInstalledChart* record);

    // The records the chart windows show now (none without the shell's hook), and
    // whether one of them is this record.
    std::vector<const CInstalledChart*> ShownRecords() const;
    bool IsRecordShown(const CInstalledChart* record) const;
    // Whether a chart window shows a NOAA chart (Mercator or polyconic) whose file has
    // this name, without regard to case: such a chart cannot be reinstalled.
    bool IsNOAAChartShown(const std::string& fileName) const;

    // Among the records that contain the position, the one whose native scale is nearest
    // to the view chart's; the grid record counts as the farthest possible scale, and ties
    // keep the earlier record. Null when nothing is nearer than that (or no view chart).
    CInstalledChart* FindNearestScaleChart(const CChartBase* viewChart, const LatLon& position) const;
    CInstalledChart* FindNearestScaleChart(std::uint32_t viewScale, const LatLon& position) const;

    // The Open Chart dialog at the position, then the chosen chart opened in a window:
    // the new view, or null.
    IAppChartView* OpenChartDialog(const LatLon& position);

    // The chart factory: a new chart of the record's class (ChartFactory.h), opened on the
    // record, in the frame mode given (framed, whatever is asked, for a record that may
    // only be shown framed); null when no class knows the record (no message) or when the
    // chart could not open it (the chart reported why). The caller owns the chart.
    std::unique_ptr<CChartBase> CreateChartObject(CInstalledChart* record, std::int32_t frameMode);

    virtual void RunUninstallDialog();
    void RunChartInstaller();

    // The chart directory as LoadSave last checked it (ends in '/'), and the database path.
    const std::string& ChartDirectory() const { return m_chartDirectory; }
    std::string DatabasePath() const;

    // The records, head to tail. The dialogs and the chart view walk them; installs append.
    InstalledChartList m_records;

private:
    // Checks the ChartDirectory setting, asking for another when it names no directory
    // that can be listed; sets m_chartDirectory.
    void CheckChartDirectory();
    void Load();
    bool Store();
    void AppendGridIfEmpty();
    std::string AutoInstallMarkerPath() const;
    std::chrono::steady_clock::time_point Now() const;
    // A record was appended: the database is stored now or at the installation's pace.
    void StoreInstalled();

    std::string m_chartDirectory;
    // The installations under way, whether a record was appended since the last store,
    // and when the pace of the stores was last reset.
    int m_installations = 0;
    bool m_unstoredRecords = false;
    std::chrono::steady_clock::time_point m_lastStore{};
    // Set once the database was read (or found missing): only then may it be stored.
    bool m_storeAllowed = false;
    // A failed store was told and no store succeeded since; the destructor's store runs.
    bool m_storeFailureShown = false;
    bool m_closing = false;
};

// The one chart manager of the program (null before CreateChartManager and after
// DeleteChartManager).
extern CChartManager* g_pChartManager;

// Creates the manager through its run-time class (which loads the database); a manager
// that cannot be made ends the program with the fatal error report.
CChartManager* CreateChartManager();
// Deletes the manager (which stores the database first).
void DeleteChartManager();
