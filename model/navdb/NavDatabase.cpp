#include "model/navdb/NavDatabase.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <sqlite3.h>

#include "model/core/AppSettings.h"
#include "model/core/ErrorReport.h"
#include "model/core/MessageBox.h"
#include "model/navdb/NavDatabaseRecords.h"
#include "model/navdb/NavDatabaseSchema.h"
#include "model/objects/NavObjectManager.h"
#include "platform/core/Paths.h"

namespace fs = std::filesystem;
using navdb::CorruptData;
using navdb::FileKind;
using navdb::SqlException;
using navdb::SqlTransaction;

CNavDatabase* g_pNavDatabase = nullptr;

namespace {

constexpr const char* kFileName = "navobj.mdb";
constexpr const char* kLoadErrorCaption = "Error Loading Data";

// The system error code a failed SQLite call stands for, in the error report's numbering.
int SystemCodeOf(const navdb::SqlError& e)
{
    if (e.systemErrno != 0)
        return SystemErrorCode(e.systemErrno);
    switch (e.code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return SYSERR_ACCESS_DENIED;
    case SQLITE_NOMEM: return SYSERR_NOT_ENOUGH_MEMORY;
    case SQLITE_FULL: return SystemErrorCode(ENOSPC);
    case SQLITE_CANTOPEN: return SYSERR_PATH_NOT_FOUND;
    case SQLITE_IOERR: return SystemErrorCode(EIO);
    default: return 0x20000000 | (e.code & 0xFF); // no error text lists it: its number is shown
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
    db_.Close();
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
    db_.Exec("PRAGMA locking_mode = EXCLUSIVE");
    db_.Exec("PRAGMA synchronous = FULL");
    db_.Exec("PRAGMA cell_size_check = ON");
}

void CNavDatabase::Refuse(std::string reason)
{
    db_.Close();
    refused_ = true;
    refusalReason_ = std::move(reason);
    FormattedMessageBox(kLoadErrorCaption, MB_OK | MB_ICONSTOP,
                        "The file %s is corrupt. You will need to delete this file or restore from a backup "
                        "before Helmora can run.",
                        path_.c_str());
}

NavDbLoad CNavDatabase::Load(CNavObjectManager& manager)
{
    Close();
    refused_ = false;
    refusalReason_.clear();

    std::error_code ec;
    const fs::file_status status = fs::status(path_, ec);
    if (status.type() == fs::file_type::not_found) {
        // Nothing to lose: the file is made now, so that its lock is held from the start;
        // when that fails the first save tries again and reports.
        try {
            fs::create_directories(fs::path(path_).parent_path(), ec);
            OpenForSave();
        } catch (const SqlException&) {
            db_.Close();
        }
        return NavDbLoad::Created;
    }
    if (ec) {
        Refuse("cannot be examined: " + ec.message());
        return NavDbLoad::Refused;
    }
    if (!fs::is_regular_file(status)) {
        Refuse("not a regular file");
        return NavDbLoad::Refused;
    }

    navdb::ModelRecord model;
    try {
        db_.Open(path_, SQLITE_OPEN_READWRITE);
        Configure();
        // The exclusive lock at once: a hot journal of a save that died is rolled back
        // here, and another process that holds the file makes this wait, then refuse.
        SqlTransaction transaction(db_, "BEGIN EXCLUSIVE");
        switch (navdb::InspectFile(db_)) {
        case FileKind::Empty:
            navdb::CreateSchema(db_);
            transaction.Commit();
            return NavDbLoad::Created;
        case FileKind::Current: break;
        case FileKind::Newer: throw CorruptData("written by a newer version");
        case FileKind::Foreign: throw CorruptData("not this program's tables");
        }
        if (!PagesAreWhole(db_))
            throw CorruptData("damaged pages");
        model = navdb::ReadModel(db_);
        navdb::ValidateModel(model);
        transaction.Commit();
    } catch (const SqlException& e) {
        Refuse(e.what());
        return NavDbLoad::Refused;
    } catch (const CorruptData& e) {
        Refuse(e.what());
        return NavDbLoad::Refused;
    }

    int dropped = 0;
    try {
        dropped = navdb::BuildModel(manager, model);
    } catch (const CorruptData& e) {
        Refuse(e.what());
        return NavDbLoad::Refused;
    }
    if (dropped > 0)
        FormattedMessageBox(kLoadErrorCaption, MB_OK | MB_ICONEXCLAMATION,
                            "The file %s held %d references to objects that it does not contain. They were "
                            "left out; everything else was loaded.",
                            path_.c_str(), dropped);
    return NavDbLoad::Loaded;
}

void CNavDatabase::OpenForSave()
{
    db_.Open(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    try {
        Configure();
        SqlTransaction transaction(db_, "BEGIN EXCLUSIVE");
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

bool CNavDatabase::Save(const CNavObjectManager& manager)
{
    if (refused_)
        return false;
    const navdb::ModelRecord model = navdb::SnapshotModel(manager);
    for (;;) {
        try {
            if (!db_.IsOpen())
                OpenForSave();
            SqlTransaction transaction(db_, "BEGIN IMMEDIATE");
            navdb::WriteModel(db_, model, [&manager] {
                if (manager.m_pProgressDlg)
                    manager.m_pProgressDlg->Step();
            });
            transaction.Commit();
            return true;
        } catch (const SqlException& e) {
            // The transaction rolled back: the file holds the previous save, whole.
            lastSaveError_ = e.what();
            if (ReportError(SystemCodeOf(e.Error()), ERROR_KIND_GENERAL, path_) != IDRETRY)
                return false;
        }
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
