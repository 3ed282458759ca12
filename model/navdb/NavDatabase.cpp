#include "model/navdb/NavDatabase.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <string_view>
#include <utility>

#include <sqlite3.h>

#include "model/core/AppSettings.h"
#include "model/core/MessageBox.h"
#include "model/navdb/NavDatabaseRecords.h"
#include "model/navdb/NavDatabaseSchema.h"
#include "model/objects/NavObjectManager.h"
#include "model/vessel/VesselThreads.h"
#include "platform/core/FileError.h"
#include "platform/core/Paths.h"
#include "platform/core/Text.h"

namespace fs = std::filesystem;
using navdb::CorruptData;
using navdb::FileKind;
using navdb::SqlException;
using navdb::SqlTransaction;

CNavDatabase* g_pNavDatabase = nullptr;

namespace {

constexpr const char* kFileName = "navobj.mdb";
constexpr const char* kLoadErrorCaption = "Error Loading Data";
constexpr const char* kSaveFailureCaption = "Save Failure";

// Why a failed SQLite call failed, as far as a message tells it apart.
enum class SqlCause { InUse, ReadOnly, DiskFull, NoAccess, Hardware, Other };

SqlCause CauseOf(const navdb::SqlError& e)
{
    switch (e.systemErrno) {
    case ENOSPC:
    case EDQUOT: return SqlCause::DiskFull;
    case EROFS: return SqlCause::ReadOnly;
    case EIO: return SqlCause::Hardware;
    default: break;
    }
    switch (e.code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return SqlCause::InUse;
    case SQLITE_READONLY: return SqlCause::ReadOnly;
    case SQLITE_FULL: return SqlCause::DiskFull;
    case SQLITE_PERM:
    case SQLITE_AUTH: return SqlCause::NoAccess;
    case SQLITE_CANTOPEN:
        // A journal that cannot be made beside the file: its folder refuses writes.
        return e.systemErrno == EACCES || e.systemErrno == EPERM ? SqlCause::NoAccess : SqlCause::Other;
    case SQLITE_IOERR: return SqlCause::Hardware;
    default: return SqlCause::Other;
    }
}

// PRAGMA integrity_check: the b-trees and their pages are whole (a truncated or
// overwritten file fails here, or throws), and every index agrees with its table. A
// damaged index passes quick_check and loads, but then fails every save ("malformed"):
// the run's work could not be kept.
bool PagesAreWhole(navdb::SqlConnection& db)
{
    navdb::SqlStatement s(db, "PRAGMA integrity_check(1)");
    return s.Step() && s.Text(0) == "ok" && !s.Step();
}

} // namespace

CNavDatabase::CNavDatabase(std::string path, NavDatabaseOptions options)
    : path_(std::move(path)), options_(options)
{
}

CNavDatabase::~CNavDatabase()
{
    Close();
}

void CNavDatabase::Close()
{
    WaitForWrite();
    db_.Close();
}

bool CNavDatabase::StartWrite(navdb::ModelRecord model, std::function<void()> then)
{
    if (refused_ || writer_.joinable())
        return false;
    writerDone_ = false;
    writerResult_.reset();
    writer_ = std::jthread([this, model = std::move(model), then = std::move(then)]() mutable {
        // Below the GUI thread, as the boat's workers are: a frame never waits for it.
        LowerThreadPriority();
        writerResult_ = Write(std::move(model));
        if (then)
            then();
        writerDone_ = true;
    });
    return true;
}

bool CNavDatabase::WriteRunning() const
{
    return writer_.joinable() && !writerDone_;
}

std::optional<NavDbWrite> CNavDatabase::FinishedWrite()
{
    if (!writer_.joinable() || !writerDone_)
        return std::nullopt;
    return WaitForWrite();
}

std::optional<NavDbWrite> CNavDatabase::WaitForWrite()
{
    if (!writer_.joinable())
        return std::nullopt;
    writer_.join();
    return std::exchange(writerResult_, std::nullopt);
}

void CNavDatabase::Configure()
{
    sqlite3* h = db_.Handle();
    sqlite3_busy_timeout(h, options_.busyTimeoutMs);
    // The file is outside data: its schema may hold nothing that runs code of ours, and
    // nothing may write the schema behind SQLite's back.
    sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    db_.Exec("PRAGMA foreign_keys = ON");
    if (db_.QueryInt("PRAGMA foreign_keys") != 1)
        throw SqlException({SQLITE_MISUSE, 0, "foreign keys cannot be enforced"});
    db_.Exec("PRAGMA synchronous = FULL");
    db_.Exec("PRAGMA cell_size_check = ON");
}

void CNavDatabase::KeepLockForTheRun()
{
    // Only now, with the exclusive lock held: in this mode a connection keeps even the
    // shared lock of a read, or of a BEGIN EXCLUSIVE that found the file busy, so two
    // copies that both read the file before either took it would each hold a shared lock
    // and wait for the other's to go until both gave up. In the normal mode the one that
    // finds the file busy lets its shared lock go at once, and the other takes the file.
    db_.Exec("PRAGMA locking_mode = EXCLUSIVE");
}

void CNavDatabase::Refuse(Refusal refusal, std::string reason)
{
    // What each refusal tells, {file} being the file's path and {cause} the cause in words.
    // Only a file that is damaged gets the advice to replace it.
    struct Text {
        Refusal refusal;
        const char* text;
    };
    static constexpr Text kTexts[] = {
        {Refusal::InUse, "The file {file} is in use by another running copy of Helmora. Only one copy at a time can "
                         "use it: this copy will close, and the file stays as it is."},
        {Refusal::NoAccess, "Helmora has no permission to open the file {file} ({cause}). Helmora will close, and "
                            "the file stays as it is."},
        {Refusal::DiskError, "Helmora could not read the file {file} ({cause}). Helmora will close, and the file "
                             "stays as it is; start Helmora again once the disk is checked (or has free space)."},
        {Refusal::Newer, "The file {file} was written by a newer version of Helmora, which this version cannot "
                         "read. Helmora will close, and the file stays as it is."},
        {Refusal::Corrupt, "The file {file} is corrupt. You will need to delete this file or restore from a backup "
                           "before Helmora can run."},
    };
    db_.Close();
    refused_ = true;
    refusalReason_ = std::move(reason);
    for (const Text& t : kTexts) {
        if (t.refusal != refusal)
            continue;
        std::string text = t.text;
        for (const auto& [field, value] : {std::pair<std::string_view, const std::string&>{"{file}", path_},
                                           std::pair<std::string_view, const std::string&>{"{cause}", refusalReason_}})
            if (const std::size_t at = text.find(field); at != std::string::npos)
                text.replace(at, field.size(), value);
        FormattedMessageBox(kLoadErrorCaption, MB_OK | MB_ICONSTOP, "%s", text.c_str());
    }
}

void CNavDatabase::RemoveEmptyFile()
{
    db_.Close();
    std::error_code ec;
    if (fs::is_regular_file(path_, ec) && fs::file_size(path_, ec) == 0 && !ec) {
        fs::remove(path_, ec);
        fs::remove(path_ + "-journal", ec);
    }
}

NavDbLoad CNavDatabase::Load(CNavObjectManager& manager)
{
    Close();
    refused_ = false;
    refusalReason_.clear();
    {
        std::scoped_lock lock(writeMutex_);
        saved_.reset();
        holdsModel_ = false;
        lastCommit_.reset();
    }

    // A refusal for a failed SQLite call, by its cause.
    auto refuseFor = [this](const navdb::SqlError& e) {
        switch (CauseOf(e)) {
        case SqlCause::InUse: Refuse(Refusal::InUse, e.message); break;
        case SqlCause::NoAccess: Refuse(Refusal::NoAccess, "permission denied"); break;
        case SqlCause::DiskFull: Refuse(Refusal::DiskError, "the disk is full"); break;
        case SqlCause::Hardware: Refuse(Refusal::DiskError, "an input/output error of the disk"); break;
        default: Refuse(Refusal::Corrupt, e.message); break;
        }
        return NavDbLoad::Refused;
    };

    std::error_code ec;
    const fs::file_status status = fs::status(path_, ec);
    if (status.type() == fs::file_type::not_found) {
        // Nothing to lose: the file is made now, so that its lock is held from the start;
        // when that fails the first save tries again and reports. Another copy that
        // made it first holds it.
        try {
            fs::create_directories(fs::path(path_).parent_path(), ec);
            OpenForSave();
        } catch (const SqlException& e) {
            if (CauseOf(e.Error()) == SqlCause::InUse)
                return refuseFor(e.Error());
            RemoveEmptyFile();
        }
        return NavDbLoad::Created;
    }
    if (ec) {
        Refuse(Refusal::Corrupt, "cannot be examined: " + ec.message());
        return NavDbLoad::Refused;
    }
    if (!fs::is_regular_file(status)) {
        Refuse(Refusal::Corrupt, "not a regular file");
        return NavDbLoad::Refused;
    }

    navdb::ModelRecord model;
    bool empty = fs::file_size(path_, ec) == 0 && !ec;
    try {
        db_.Open(path_, SQLITE_OPEN_READWRITE);
        Configure();
        // The exclusive lock at once: a hot journal of a save that died is rolled back
        // here, and another process that holds the file makes this wait, then refuse.
        SqlTransaction transaction(db_, "BEGIN EXCLUSIVE");
        KeepLockForTheRun();
        switch (navdb::InspectFile(db_)) {
        case FileKind::Empty:
            empty = true;
            navdb::CreateSchema(db_);
            transaction.Commit();
            return NavDbLoad::Created;
        case FileKind::Current: break;
        case FileKind::Newer:
            Refuse(Refusal::Newer, "written by a newer version");
            return NavDbLoad::Refused;
        case FileKind::Foreign: throw CorruptData("not this program's tables");
        }
        if (!PagesAreWhole(db_))
            throw CorruptData("damaged pages");
        model = navdb::ReadModel(db_);
        navdb::ValidateModel(model);
        transaction.Commit();
    } catch (const SqlException& e) {
        // An empty file holds nothing to lose either.
        if (empty && CauseOf(e.Error()) != SqlCause::InUse) {
            RemoveEmptyFile();
            return NavDbLoad::Created;
        }
        return refuseFor(e.Error());
    } catch (const CorruptData& e) {
        Refuse(Refusal::Corrupt, e.what());
        return NavDbLoad::Refused;
    }

    navdb::LeftOutReferences dropped;
    try {
        dropped = navdb::BuildModel(manager, model);
    } catch (const CorruptData& e) {
        Refuse(Refusal::Corrupt, e.what());
        return NavDbLoad::Refused;
    }
    {
        std::scoped_lock lock(writeMutex_);
        holdsModel_ = true;
    }
    if (dropped.Total() > 0)
        FormattedMessageBox(kLoadErrorCaption, MB_OK | MB_ICONEXCLAMATION, "%s",
                            navdb::LeftOutReferencesText(path_, dropped).c_str());
    return NavDbLoad::Loaded;
}

void CNavDatabase::OpenForSave()
{
    db_.Open(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    try {
        Configure();
        SqlTransaction transaction(db_, "BEGIN EXCLUSIVE");
        KeepLockForTheRun();
        const FileKind kind = navdb::InspectFile(db_);
        if (kind == FileKind::Empty)
            navdb::CreateSchema(db_);
        else if (kind != FileKind::Current || db_.QueryInt("SELECT count(*) FROM object") != 0)
            // Someone else's file appeared meanwhile: it was never read, so it is not ours
            // to overwrite.
            throw SqlException({SQLITE_BUSY, 0, "the file was made by another process"});
        transaction.Commit();
    } catch (...) {
        db_.Close();
        throw;
    }
}

NavDbWrite CNavDatabase::Write(navdb::ModelRecord model, const std::function<void()>& afterObject)
{
    std::scoped_lock lock(writeMutex_);
    NavDbWrite result;
    if (refused_) {
        result.error = {SQLITE_MISUSE, 0, "the file was refused when it was loaded"};
        return result;
    }
    try {
        if (!db_.IsOpen()) {
            saved_.reset();
            try {
                OpenForSave();
            } catch (const SqlException&) {
                RemoveEmptyFile(); // a first save that could not make the file leaves none
                throw;
            }
        }
        SqlTransaction transaction(db_, "BEGIN IMMEDIATE");
        navdb::WriteModel(db_, std::move(model), saved_, afterObject, &result.stats);
        transaction.Commit();
        holdsModel_ = true;
        lastCommit_ = std::time(nullptr);
        result.ok = true;
    } catch (const SqlException& e) {
        // The transaction rolled back: the file holds the previous save, whole. What it
        // holds is taken as unknown, so the next write replaces every row.
        saved_.reset();
        result.error = e.Error();
        lastSaveError_ = e.what();
    }
    return result;
}

std::string CNavDatabase::SaveFailureText(const NavDbWrite& write, bool retry) const
{
    std::scoped_lock lock(writeMutex_);
    std::string reason;
    switch (CauseOf(write.error)) {
    case SqlCause::DiskFull: reason = "the disk is full"; break;
    case SqlCause::ReadOnly:
    case SqlCause::NoAccess: reason = pf::WriteFailureReason(path_, write.error.systemErrno); break;
    case SqlCause::InUse: reason = "it is in use by another program"; break;
    case SqlCause::Hardware: reason = "an input/output error of the disk"; break;
    case SqlCause::Other:
        reason = write.error.systemErrno != 0 ? pf::WriteFailureReason(path_, write.error.systemErrno)
                                              : write.error.message;
        break;
    }
    std::string lost = "None of the changes made to them in this run were saved.";
    if (lastCommit_) {
        char at[16] = "";
        std::tm local{};
        localtime_r(&*lastCommit_, &local);
        std::strftime(at, sizeof at, "%H:%M:%S", &local);
        lost = pf::Format("The changes made since the last save at %s were not saved.", at);
    }
    const char* kept = holdsModel_ ? " The file still holds what was saved before." : "";
    const char* next = retry ? "\nPress <Retry> to try again or <Cancel> to go on without saving."
                             : " Helmora will try again while it runs and when it closes.";
    return pf::Format("Helmora could not save the routes, marks and other navigation objects to %s (%s). %s%s%s",
                      path_.c_str(), reason.c_str(), lost.c_str(), kept, next);
}

int CNavDatabase::ReportSaveFailure(const NavDbWrite& write, bool retry)
{
    const std::string text = SaveFailureText(write, retry);
    return FormattedMessageBox(kSaveFailureCaption, (retry ? MB_RETRYCANCEL : MB_OK) | MB_ICONWARNING, "%s",
                               text.c_str());
}

bool CNavDatabase::Save(const CNavObjectManager& manager)
{
    if (refused_)
        return false;
    for (;;) {
        const NavDbWrite write = Write(navdb::SnapshotModel(manager), [&manager] {
            if (manager.m_pProgressDlg)
                manager.m_pProgressDlg->Step();
        });
        if (write.ok)
            return true;
        if (ReportSaveFailure(write, true) != IDRETRY)
            return false;
    }
}

std::string NavDatabasePath()
{
    const std::string directory = g_pSettings ? g_pSettings->Value(AppSetting::LoadSaveDirectory) : std::string();
    return pf::JoinPath(directory, kFileName);
}

void LoadNavDatabase()
{
    delete g_pNavDatabase;
    g_pNavDatabase = new CNavDatabase(NavDatabasePath());
    if (!g_pNavObjects || g_pNavDatabase->Load(*g_pNavObjects) != NavDbLoad::Refused)
        return;
    // Nothing has been written and nothing may be: no teardown runs.
    std::fflush(nullptr);
    std::_Exit(1);
}

bool SaveNavDatabase()
{
    return g_pNavDatabase && g_pNavObjects && g_pNavDatabase->Save(*g_pNavObjects);
}

void CloseNavDatabase()
{
    delete g_pNavDatabase;
    g_pNavDatabase = nullptr;
}
