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
// after that save, never a mix. After the first save of a run a save writes only the
// objects that differ from the last one it committed (the whole model otherwise), so
// saving soon after every change stays cheap on a large model. The connection stays
// open for the whole run in exclusive locking mode, so a second instance of the program
// cannot read the file while this one may still write it: it is told that the file is
// in use by another running copy, and ends. Nothing else in the process may open the
// file: its locks belong to the process, and closing any other descriptor of the file
// would drop them.
//
// A file that cannot be read is refused with an "Error Loading Data" message that names
// the cause (in use, no access, a disk error, a newer version, or corrupt) and from then
// on never written: nothing the user had is overwritten. A reference to an object the
// file does not hold is dropped with one warning, and the program goes on. A failed
// save leaves the file as the last save left it, and its message ("Save Failure") names
// the cause (a full disk, a read-only file, folder or disk) and what was not saved. A
// first start that cannot make the file leaves none behind.
//
// Threads: Load, Save and the reports belong to the GUI thread; Write may run on another
// thread (one write at a time: a second waits for the first).
#include <atomic>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "model/navdb/NavDatabaseSchema.h"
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

// The outcome of one write.
struct NavDbWrite {
    bool ok = false;
    navdb::SqlError error;   // why it failed
    navdb::WriteStats stats; // what it wrote
};

class CNavDatabase {
public:
    explicit CNavDatabase(std::string path, NavDatabaseOptions options = {});
    ~CNavDatabase();
    CNavDatabase(const CNavDatabase&) = delete;
    CNavDatabase& operator=(const CNavDatabase&) = delete;

    const std::string& Path() const { return path_; }

    // Loads the file into the manager, which must hold no object yet. A refused file
    // shows "Error Loading Data" with its cause and is left as it was.
    NavDbLoad Load(CNavObjectManager& manager);
    // Writes the whole model in one transaction, from a snapshot taken under the model
    // lock; the manager's progress dialog, when set, is stepped once per object. A write
    // failure is reported with Retry and Cancel ("Save Failure": the cause, what was not
    // saved; the previous file stays whole) and gives false once the user cancels; a
    // refused file gives false without a message. GUI thread.
    bool Save(const CNavObjectManager& manager);
    // Writes a snapshot in one transaction, without a message; afterObject runs once per
    // object. Any thread; a write waits for one that runs.
    NavDbWrite Write(navdb::ModelRecord model, const std::function<void()>& afterObject = {});
    // Writes a snapshot on a thread of its own, then runs `then` on that thread; false,
    // and nothing started, while another such write runs or when the file was refused.
    // GUI thread.
    bool StartWrite(navdb::ModelRecord model, std::function<void()> then = {});
    // Whether the write started last still runs; whether its result is still to be
    // collected (FinishedWrite, WaitForWrite). GUI thread.
    bool WriteRunning() const;
    bool WritePending() const { return writer_.joinable(); }
    // The result of the write started last once it has ended (its thread joined), given
    // once; nothing while it runs or when none is left. GUI thread.
    std::optional<NavDbWrite> FinishedWrite();
    // Waits for the write started last to end, then gives its result as FinishedWrite.
    std::optional<NavDbWrite> WaitForWrite();
    // The "Save Failure" box of a failed write, with Retry and Cancel when retry is set
    // (the answer is returned), else with OK and the note that the program tries again.
    // GUI thread.
    int ReportSaveFailure(const NavDbWrite& write, bool retry);
    // The text of that box.
    std::string SaveFailureText(const NavDbWrite& write, bool retry) const;
    // Waits for a write on its own thread, then releases the file and its lock.
    void Close();

    bool Refused() const { return refused_; }
    // Why the file was refused (for the log and the tests).
    const std::string& RefusalReason() const { return refusalReason_; }
    // SQLite's text of the last failed save.
    const std::string& LastSaveError() const { return lastSaveError_; }

private:
    // What the user is told of a file that cannot be loaded.
    enum class Refusal { InUse, NoAccess, DiskError, Newer, Corrupt };

    // The pragmas of every connection: foreign keys on, full syncs, the busy time-out, no
    // trust in what the file's schema would run.
    void Configure();
    // Once BEGIN EXCLUSIVE has taken the file: the lock stays until the connection closes.
    void KeepLockForTheRun();
    // With no open file (none was there at the load, or it could not be made then):
    // makes it, under its lock, only when it has no tables yet; throws otherwise.
    void OpenForSave();
    void Refuse(Refusal refusal, std::string reason);
    // A new file that could not be made a database: gone, with its journal, when empty.
    void RemoveEmptyFile();

    std::string path_;
    NavDatabaseOptions options_;
    navdb::SqlConnection db_;
    bool refused_ = false;
    std::string refusalReason_;
    // Under writeMutex_: the connection (once loaded), what the file holds after the
    // last committed write of this connection (none: unknown, the next write replaces
    // every row), and what the messages say of earlier saves.
    mutable std::mutex writeMutex_;
    std::optional<navdb::SavedModel> saved_;
    bool holdsModel_ = false;                 // the file holds a model (loaded or saved)
    std::optional<std::time_t> lastCommit_;   // when a write of this run last committed
    std::string lastSaveError_;
    // The write on its own thread (GUI thread): its result, set before done.
    std::jthread writer_;
    std::atomic<bool> writerDone_{false};
    std::optional<NavDbWrite> writerResult_;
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
