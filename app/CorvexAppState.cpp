// The state file NavState.dat: the console's block, then every chart window with its
// frame placement, chart, frame mode and view state. Start-up reads it once; closing the
// main window and the automatic save write it, through a temporary file renamed over it,
// with the navigation database. The save of the user's changes takes both on the GUI
// thread (the objects' records, the file's bytes) and writes them on the database's
// thread.
#include "app/CorvexApp.h"

#include "app/MainFrame.h"
#include "app/ShellLinks.h"
#include "app/StateFile.h"
#include "app/view/CorvexView.h"
#include "charts/manager/ChartFactory.h"
#include "charts/manager/ChartManager.h"
#include "charts/manager/InstalledChart.h"
#include "model/core/AppSettings.h"
#include "model/core/ErrorReport.h"
#include "model/core/MessageBox.h"
#include "model/navdb/NavDatabase.h"
#include "model/navdb/NavDatabaseRecords.h"
#include "platform/core/Archive.h"
#include "platform/core/ArchiveError.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/File.h"
#include "platform/core/FileError.h"
#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/Cursors.h"
#include "platform/widgets/Document.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include <QPointer>

namespace fs = std::filesystem;

namespace {

// The save failures, each reported once a run.
enum SaveFailure : unsigned { kCreateFailure = 1, kWriteFailure = 2, kRenameFailure = 4 };

std::string DatabaseDirectory()
{
    if (!g_pSettings)
        return {};
    std::string dir = g_pSettings->Value(AppSetting::DatabaseDirectory);
    if (dir.empty() || dir.back() != '/') {
        dir += '/';
        g_pSettings->SetValue(AppSetting::DatabaseDirectory, dir);
        g_pSettings->Save();
    }
    // A fresh installation has no database folder yet.
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir;
}

// The file could not be read: the user is told which file to delete or restore and the
// program ends at once, running no teardown that could write over that file.
[[noreturn]] void EndWithUnreadableState(const pf::ArchiveError* error, const std::string& path)
{
    if (error && error->cause() == pf::ArchiveError::Cause::BadSchema)
        FormattedMessageBox("Old NavState.Dat File", MB_OK | MB_ICONSTOP,
                            "The file used to store your state information is out of date. You will need to delete "
                            "the file %s before Helmora can run.",
                            path.c_str());
    else
        FormattedMessageBox("Corrupt NavState.Dat File", MB_OK | MB_ICONSTOP,
                            "The file %s is corrupt. You will need to delete this file or restore from a backup "
                            "before Helmora can run.",
                            path.c_str());
    std::fflush(nullptr);
    std::_Exit(1);
}

void SavedStateError()
{
    FormattedMessageBox("Saved State Error", MB_OK, "%s",
                        "An error occured while attempting to reconstruct the saved state of Helmora.\n"
                        "Can not continue loading the saved state.");
}

IConsoleManager* StateConsole()
{
    return g_pMainFrame ? g_pMainFrame->Console() : nullptr;
}

// The chart views whose records the file keeps: the first view of each document that
// shows an installed chart, in the documents' order.
std::vector<CCorvexView*> SavedChartViews(const pf::DocumentList& documents)
{
    std::vector<CCorvexView*> views;
    for (pf::Document* document : documents.Documents()) {
        auto* view = dynamic_cast<CCorvexView*>(document->FirstView());
        if (view && view->Chart() && view->Chart()->Record() && view->GetParentFrame())
            views.push_back(view);
    }
    return views;
}

// The scope in which m_pStateArchive names an archive.
struct StateArchiveScope {
    StateArchiveScope(CCorvexApp& app, pf::Archive& ar) : app(app) { app.m_pStateArchive = &ar; }
    ~StateArchiveScope() { app.m_pStateArchive = nullptr; }
    StateArchiveScope(const StateArchiveScope&) = delete;
    StateArchiveScope& operator=(const StateArchiveScope&) = delete;
    CCorvexApp& app;
};

} // namespace

void CCorvexApp::CheckDatabaseDirectory()
{
    if (!g_pSettings)
        return;
    std::string dir = g_pSettings->Value(AppSetting::DatabaseDirectory);
    const std::string asSet = dir;
    // A fresh installation has no database folder yet: it is made, not asked for.
    std::error_code ec;
    if (!dir.empty())
        fs::create_directories(dir, ec);
    if (!ValidateDirectory(dir, 0)) {
        std::string fallback = CAppSettings::DefaultValue(AppSetting::DatabaseDirectory);
        fs::create_directories(fallback, ec);
        if (!ValidateDirectory(fallback, 0))
            fallback = FallbackDirectory();
        dir = AskForDirectorySetting("DatabaseDirectory", dir, fallback, CurrentErrorReportHooks().selectDirectory);
    }
    if (dir != asSet) {
        g_pSettings->SetValue(AppSetting::DatabaseDirectory, dir);
        g_pSettings->Save();
    }
}

std::string CCorvexApp::StateFilePath()
{
    return DatabaseDirectory() + "NavState.dat";
}

std::string CCorvexApp::StateTemporaryPath()
{
    return DatabaseDirectory() + "NavState.tmp";
}

bool CCorvexApp::LoadState()
{
    Trace("LoadState");
    pf::WaitCursor wait;
    const std::string path = StateFilePath();
    IConsoleManager* console = StateConsole();
    if (!console)
        return false;
    pf::File file;
    try {
        // A missing file is no window, as an empty one is; none is made (on a full disk it
        // would stay empty).
        file = pf::File::Open(path, pf::File::Mode::Read);
        if (file.Length() <= 1)
            return false;
    } catch (const pf::FileError&) {
        return false;
    }
    int opened = 0;
    try {
        pf::Archive ar(file, pf::Archive::Mode::Load);
        StateArchiveScope scope(*this, ar);
        console->Serialize(ar);
        opened = SerializeChartWindows();
    } catch (const pf::ArchiveError& error) {
        EndWithUnreadableState(&error, path);
    } catch (const pf::FileError&) {
        EndWithUnreadableState(nullptr, path);
    }
    return opened > 0;
}

int CCorvexApp::SerializeChartWindows()
{
    if (!m_pStateArchive)
        return 0;
    pf::Archive& ar = *m_pStateArchive;
    if (ar.IsStoring()) {
        const std::vector<CCorvexView*> views = SavedChartViews(m_openDocuments);
        ar.WriteInt32(std::int32_t(views.size()));
        for (CCorvexView* view : views) {
            SavedWindowHeader header;
            header.placement = view->GetParentFrame()->GetPlacement();
            header.name = view->Chart()->Record()->m_name;
            header.frameMode = view->Chart()->FrameMode();
            WriteSavedWindowHeader(ar, header);
            view->Serialize(ar);
        }
        return 0;
    }
    const std::int32_t n = ReadSavedWindowCount(ar);
    // A maximised window is restored by the window area when the next one opens: the
    // maximised placements are applied once more after the last window.
    std::vector<std::pair<QPointer<pf::ChildFrame>, pf::WindowPlacement>> maximised;
    auto maximiseAgain = [&maximised] {
        for (auto& [frame, placement] : maximised)
            if (frame)
                frame->SetPlacement(placement);
    };
    int opened = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const SavedWindowHeader header = ReadSavedWindowHeader(ar);
        CInstalledChart* record = nullptr;
        if (g_pChartManager)
            for (CInstalledChart* candidate : g_pChartManager->m_records)
                if (candidate && candidate->m_name == header.name) {
                    record = candidate;
                    break;
                }
        if (!record) {
            maximiseAgain();
            SavedStateError();
            return opened;
        }
        // A chart whose file cannot be read (cut short, on a medium not mounted) has told
        // which file; its window is left out and the others come back.
        const std::uint64_t before = ar.Offset();
        IAppChartView* view = OpenChartView(record, header.frameMode, nullptr, true);
        if (!view && ar.Offset() != before)
            continue;  // its view read its state, then closed
        if (!view) {
            if (!SkipChartViewState(ar, *record, header.frameMode)) {
                maximiseAgain();
                SavedStateError();
                return opened;
            }
            (void)ReadSavedViewValues(ar);
            continue;
        }
        // A window whose chart failed to read while the window was made closes later (its
        // box asked first), at the latest when the event loop runs: what is kept of it
        // here is watched.
        pf::ChildFrame* frame = view->AsView()->GetParentFrame();
        if (!frame || !frame->SetPlacement(header.placement))
            throw pf::ArchiveError(pf::ArchiveError::Cause::Generic, ar.Offset(), "placement refused");
        if (pf::ShowStateOf(header.placement.showCmd) == pf::ShowState::Maximized)
            maximised.emplace_back(frame, header.placement);
        ++opened;
    }
    maximiseAgain();
    return opened;
}

// --- saving ----------------------------------------------------------------------------

// One write of the state file: the bytes the GUI thread made, and how writing them (on
// any thread) ended.
struct StateFileWrite {
    std::string path;
    std::string temporary;
    std::vector<std::uint8_t> bytes;
    bool ok = false;
    std::optional<pf::FileError> error;      // the file failed
    std::optional<std::string> otherFailure; // anything else failed (the text of the cause)
};

namespace {

// NavState.tmp written and renamed over NavState.dat.
void WriteStateFile(StateFileWrite& w)
{
    try {
        pf::AtomicFile out(w.path, w.temporary);
        out.GetFile().Write(w.bytes);
        out.Commit();
        w.ok = true;
    } catch (const pf::FileError& error) {
        w.error = error;
    } catch (const std::exception& error) {
        w.otherFailure = error.what();
    }
}

// The console's block and the chart windows, as NavState.dat holds them; false (the
// reason in `failure`) when they could not be stored.
bool StoreStateBytes(CCorvexApp& app, IConsoleManager& console, std::vector<std::uint8_t>& bytes,
                            std::string& failure)
{
    try {
        pf::Archive ar(&bytes);
        StateArchiveScope scope(app, ar);
        console.Serialize(ar);
        app.SerializeChartWindows();
        ar.Close();
        return true;
    } catch (const std::exception& error) {
        failure = error.what();
        return false;
    }
}

} // namespace

void CCorvexApp::ReportStateFileFailure(const StateFileWrite& w)
{
    auto reportOnce = [this](SaveFailure kind) {
        const bool first = !(m_stateSaveFailuresShown & kind);
        m_stateSaveFailuresShown |= kind;
        return first;
    };
    if (w.otherFailure) {
        if (reportOnce(kWriteFailure))
            FormattedMessageBox("Save Failure", MB_OK | MB_ICONWARNING,
                                "Helmora could not write the file %s (%s). The state saved before in %s is unchanged.",
                                w.temporary.c_str(), w.otherFailure->c_str(), w.path.c_str());
        return;
    }
    if (!w.error)
        return;
    const pf::FileError& error = *w.error;
    const std::string reason = pf::WriteFailureReason(w.temporary, error.osErrno());
    if (error.operation() == pf::FileOperation::Open) {
        if (reportOnce(kCreateFailure))
            FormattedMessageBox("Save Failure", MB_OK | MB_ICONWARNING,
                                "Helmora could not create the file %s (%s). The chart windows and console layout of "
                                "this run were not saved.",
                                w.temporary.c_str(), reason.c_str());
    } else if (error.operation() == pf::FileOperation::Rename) {
        if (reportOnce(kRenameFailure))
            FormattedMessageBox("Save Failure", MB_OK | MB_ICONSTOP,
                                "System error (%d) prevented Helmora from saving information to disk. A backup "
                                "copy of your data has been stored in %s.",
                                SystemErrorCode(error.osErrno()), w.temporary.c_str());
    } else if (reportOnce(kWriteFailure)) {
        std::error_code ec;
        if (fs::exists(w.path, ec))
            FormattedMessageBox("Save Failure", MB_OK | MB_ICONWARNING,
                                "Helmora could not write the file %s (%s). The state saved before in %s is unchanged.",
                                w.temporary.c_str(), reason.c_str(), w.path.c_str());
        else
            FormattedMessageBox("Save Failure", MB_OK | MB_ICONWARNING,
                                "Helmora could not write the file %s (%s). The chart windows and console layout of "
                                "this run were not saved.",
                                w.temporary.c_str(), reason.c_str());
    }
}

std::shared_ptr<StateFileWrite> CCorvexApp::PrepareStateFile()
{
    IConsoleManager* console = StateConsole();
    if (!console || !g_pSettings)
        return nullptr;
    auto w = std::make_shared<StateFileWrite>();
    w->path = StateFilePath();
    w->temporary = StateTemporaryPath();
    std::string failure;
    if (!StoreStateBytes(*this, *console, w->bytes, failure)) {
        w->otherFailure = failure;
        ReportStateFileFailure(*w);
        return nullptr;
    }
    return w;
}

void CCorvexApp::SaveState()
{
    Trace("SaveState");
    if (g_pNavDatabase) {
        // A save of the changes that runs ends first; this one writes everything anyway,
        // and reports its own failure, and its outcome stands for that one's.
        const bool tookOver = g_pNavDatabase->WaitForWrite().has_value();
        m_pendingStateWrite.reset();
        const bool saved = SaveNavDatabase();
        if (tookOver)
            m_takenOverSave = saved ? NavChangesSave::Succeeded : NavChangesSave::Failed;
        Trace("SaveNavDatabase");
    }
    if (std::shared_ptr<StateFileWrite> w = PrepareStateFile()) {
        WriteStateFile(*w);
        ReportStateFileFailure(*w);
    }
}

bool CCorvexApp::StartBackgroundSave()
{
    if (!g_pNavDatabase || !g_pNavObjects || g_pNavDatabase->Refused() || g_pNavDatabase->WritePending())
        return false;
    Trace("StartBackgroundSave");
    // Both taken now, on the GUI thread: the objects under the model lock, the windows as
    // they stand. The writing goes on on the database's thread.
    navdb::ModelRecord model = navdb::SnapshotModel(*g_pNavObjects);
    std::shared_ptr<StateFileWrite> state = PrepareStateFile();
    if (!g_pNavDatabase->StartWrite(std::move(model), [state] {
            if (state)
                WriteStateFile(*state);
        }))
        return false;
    m_pendingStateWrite = std::move(state);
    return true;
}

NavChangesSave CCorvexApp::PollBackgroundSave()
{
    if (!g_pNavDatabase)
        return NavChangesSave::Failed;
    if (g_pNavDatabase->WriteRunning())
        return NavChangesSave::Running;
    const std::optional<NavDbWrite> write = g_pNavDatabase->FinishedWrite();
    const std::shared_ptr<StateFileWrite> state = std::exchange(m_pendingStateWrite, nullptr);
    Trace("BackgroundSaveDone");
    if (!write)
        return std::exchange(m_takenOverSave, std::nullopt).value_or(NavChangesSave::Failed);
    if (state)
        ReportStateFileFailure(*state);
    if (write->ok) {
        m_changesSaveFailureShown = false;
        return NavChangesSave::Succeeded;
    }
    // Told once while the saves keep failing; the close's save tells again.
    if (!m_changesSaveFailureShown) {
        m_changesSaveFailureShown = true;
        g_pNavDatabase->ReportSaveFailure(*write, false);
    }
    return NavChangesSave::Failed;
}
