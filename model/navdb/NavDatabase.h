#pragma once
// The navigation database navobj.mdb in the load/save directory: every navigation object
// kept between runs, in an SQLite file of the program's own schema (NavDatabaseSchema.h).
//
// Start-up loads it into the empty object manager, after CreateNavObjectManager and before
// the boat is made or found, so that the stored objects keep their identities and their
// order and a stored boat is the one CreateOrFindBoat finds. The application's SaveState
// saves it, at exit and at every automatic save, inside the progress dialog that the
// manager holds in m_pProgressDlg (stepped once per object).
//
// Crash safety is SQLite's: a save is one transaction with its rollback journal, so a
// file that was being written when the process died opens with the model before or
// after that save, never a mix. The connection stays open for the whole run in exclusive
// locking mode, so a second instance of the program cannot read the file while this one
// may still write it (it gets the load error and ends). Nothing else in the process may
// open the file: its locks belong to the process, and closing any other descriptor of
// the file would drop them.
//
// A file that cannot be read (corrupt, truncated, not this program's, from a newer
// version, locked by another process) is refused with the "Error Loading Data" message
// and from then on never written: nothing the user had is overwritten. A reference to an
// object the file does not hold is dropped with one warning, and the program goes on.
//
// GUI thread only.
#include <string>

#include "model/navdb/NavDatabaseSql.h"

class CNavObjectManager;

enum class NavDbLoad {
    Loaded,  // the file's model is in the manager
    Created, // there was no model to load (no file, or an empty one); saves create it
    Refused, // the file could not be read: the message was shown, saves write nothing
};

struct NavDatabaseOptions {
    // How long a load waits for another process's lock before it refuses the file.
    int busyTimeoutMs = 3000;
};

class CNavDatabase {
public:
    explicit CNavDatabase(std::string path, NavDatabaseOptions options = {});
    ~CNavDatabase();
    CNavDatabase(const CNavDatabase&) = delete;
    CNavDatabase& operator=(const CNavDatabase&) = delete;

    const std::string& Path() const { return path_; }

    // Loads the file into the manager, which must hold no object yet. A refused file
    // shows "Error Loading Data" and is left as it was.
    NavDbLoad Load(CNavObjectManager& manager);
    // Writes the whole model in one transaction, from a snapshot taken under the model
    // lock; the manager's progress dialog, when set, is stepped once per object. A write
    // failure is reported (the previous file stays whole) and gives false; so does a
    // refused file, without a message.
    bool Save(const CNavObjectManager& manager);
    // Releases the file and its lock.
    void Close();

    bool Refused() const { return refused_; }
    // Why the file was refused (for the log and the tests).
    const std::string& RefusalReason() const { return refusalReason_; }
    // SQLite's text of the last failed save.
    const std::string& LastSaveError() const { return lastSaveError_; }

private:
    // The pragmas of every connection: foreign keys on, the lock kept for the run, full
    // syncs, the busy time-out, no trust in what the file's schema would run.
    void Configure();
    // With no open file (none was there at the load, or it could not be made then):
    // makes it, under its lock, only when it has no tables yet; throws otherwise.
    void OpenForSave();
    void Refuse(std::string reason);

    std::string path_;
    NavDatabaseOptions options_;
    navdb::SqlConnection db_;
    bool refused_ = false;
    std::string refusalReason_;
    std::string lastSaveError_;
};

// LoadSaveDirectory + "navobj.mdb".
std::string NavDatabasePath();

// The program's database while it runs.
extern CNavDatabase* g_pNavDatabase;

// Start-up, between CreateNavObjectManager and CreateOrFindBoat: makes g_pNavDatabase and
// loads g_pNavObjects from it. A refused file ends the process with exit code 1 after
// its message, writing nothing (the message tells the user to delete or restore it).
void LoadNavDatabase();
// The whole model into g_pNavDatabase (the application's SaveState calls it).
bool SaveNavDatabase();
// The final teardown, after the last save.
void CloseNavDatabase();
