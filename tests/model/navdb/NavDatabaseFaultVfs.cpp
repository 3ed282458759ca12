// The fault seam of the navigation database tests: an SQLite VFS over the default one
// that counts the writes of a save and kills the process, or fails the write, at the Nth.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <stdexcept>

#include <sqlite3.h>

#include "tests/model/navdb/NavDatabaseTestSupport.h"

namespace navdbtest {

namespace {

// The default VFS to which the calls are passed on. It is non-null exactly while the shim is
// installed, so it also serves as the installed flag.
sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_shim;
sqlite3_io_methods g_methods;
std::atomic<int> g_counted{0};
// The number of the write to hit, counted from 1; 0 means that nothing is armed and writes are
// only counted.
std::atomic<int> g_armedAt{0};
std::atomic<bool> g_fail{false};

// SQLite knows only the sqlite3_file at the front, so base has to stay the first member for the
// casts to hold. The real file lies in the same block of memory and needs no freeing of its own.
struct ShimFile {
    sqlite3_file base;
    sqlite3_file* real; // allocated right after this record
};

sqlite3_file* Real(sqlite3_file* f)
{
    return reinterpret_cast<ShimFile*>(f)->real;
}

// Whether write n is to fail (it is not done then); counts the others after them.
bool FailsNext()
{
    // Armed at 3, this is true once two writes are counted. The failed write is not counted, so
    // the count stays at 2 and every later write, truncate and delete fails too until the fault is
    // armed anew.
    return g_fail && g_armedAt > 0 && g_counted + 1 == g_armedAt;
}

void Counted()
{
    const int n = ++g_counted;
    // In kill mode the Nth write has already been done when the process dies. SIGKILL cannot be
    // caught, so no destructor or rollback runs, and the files stay as that write left them.
    if (!g_fail && g_armedAt > 0 && n >= g_armedAt)
        std::raise(SIGKILL);
}

int ShimClose(sqlite3_file* f)
{
    return Real(f)->pMethods->xClose(Real(f));
}
int ShimRead(sqlite3_file* f, void* p, int n, sqlite3_int64 off)
{
    return Real(f)->pMethods->xRead(Real(f), p, n, off);
}
int ShimWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 off)
{
    if (FailsNext()) {
        errno = ENOSPC; // as a full disk leaves it
        return SQLITE_FULL;
    }
    const int rc = Real(f)->pMethods->xWrite(Real(f), p, n, off);
    Counted();
    return rc;
}
int ShimTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    // Truncates and deletes share the counter with writes, because each changes what a restart
    // finds on disk.
    if (FailsNext())
        return SQLITE_IOERR_TRUNCATE;
    const int rc = Real(f)->pMethods->xTruncate(Real(f), size);
    Counted();
    return rc;
}
int ShimSync(sqlite3_file* f, int flags)
{
    // Passed through without being counted, so a sync is never the point of a fault.
    return Real(f)->pMethods->xSync(Real(f), flags);
}
int ShimFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return Real(f)->pMethods->xFileSize(Real(f), size);
}
int ShimLock(sqlite3_file* f, int level)
{
    return Real(f)->pMethods->xLock(Real(f), level);
}
int ShimUnlock(sqlite3_file* f, int level)
{
    return Real(f)->pMethods->xUnlock(Real(f), level);
}
int ShimCheckReservedLock(sqlite3_file* f, int* out)
{
    return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int ShimFileControl(sqlite3_file* f, int op, void* arg)
{
    return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int ShimSectorSize(sqlite3_file* f)
{
    return Real(f)->pMethods->xSectorSize(Real(f));
}
int ShimDeviceCharacteristics(sqlite3_file* f)
{
    return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}

int ShimOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* shim = reinterpret_cast<ShimFile*>(f);
    // The address just behind this record; szOsFile reserves the room for it.
    shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
    const int rc = g_real->xOpen(g_real, name, shim->real, flags, outFlags);
    // SQLite calls xClose on a file whose pMethods is set, even after a failed open. Null here
    // keeps it from closing a file that was not opened.
    shim->base.pMethods = (rc == SQLITE_OK && shim->real->pMethods) ? &g_methods : nullptr;
    return rc;
}
int ShimDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    // With a journal that is deleted at commit, this delete is the step that makes a save final,
    // so a fault here tests the last moment before it counts.
    if (FailsNext())
        return SQLITE_IOERR_DELETE;
    const int rc = g_real->xDelete(g_real, name, syncDir);
    Counted();
    return rc;
}
int ShimAccess(sqlite3_vfs*, const char* name, int flags, int* out)
{
    return g_real->xAccess(g_real, name, flags, out);
}
int ShimFullPathname(sqlite3_vfs*, const char* name, int n, char* out)
{
    return g_real->xFullPathname(g_real, name, n, out);
}
void* ShimDlOpen(sqlite3_vfs*, const char* name)
{
    return g_real->xDlOpen(g_real, name);
}
void ShimDlError(sqlite3_vfs*, int n, char* out)
{
    g_real->xDlError(g_real, n, out);
}
void (*ShimDlSym(sqlite3_vfs*, void* h, const char* sym))(void)
{
    return g_real->xDlSym(g_real, h, sym);
}
void ShimDlClose(sqlite3_vfs*, void* h)
{
    g_real->xDlClose(g_real, h);
}
int ShimRandomness(sqlite3_vfs*, int n, char* out)
{
    return g_real->xRandomness(g_real, n, out);
}
int ShimSleep(sqlite3_vfs*, int us)
{
    return g_real->xSleep(g_real, us);
}
int ShimCurrentTime(sqlite3_vfs*, double* out)
{
    return g_real->xCurrentTime(g_real, out);
}
int ShimGetLastError(sqlite3_vfs*, int n, char* out)
{
    // A VFS may leave this entry null; 0 then stands for no error to report.
    return g_real->xGetLastError ? g_real->xGetLastError(g_real, n, out) : 0;
}
int ShimCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out)
{
    return g_real->xCurrentTimeInt64(g_real, out);
}

} // namespace

void InstallFaultVfs()
{
    // A second call must not go further: the default VFS would by then be the shim itself, and
    // every forwarded call would call itself without end.
    if (g_real)
        return;
    g_real = sqlite3_vfs_find(nullptr);
    g_methods = {};
    g_methods.iVersion = 1; // no shared memory, no memory map: a rollback journal only
    g_methods.xClose = ShimClose;
    g_methods.xRead = ShimRead;
    g_methods.xWrite = ShimWrite;
    g_methods.xTruncate = ShimTruncate;
    g_methods.xSync = ShimSync;
    g_methods.xFileSize = ShimFileSize;
    g_methods.xLock = ShimLock;
    g_methods.xUnlock = ShimUnlock;
    g_methods.xCheckReservedLock = ShimCheckReservedLock;
    g_methods.xFileControl = ShimFileControl;
    g_methods.xSectorSize = ShimSectorSize;
    g_methods.xDeviceCharacteristics = ShimDeviceCharacteristics;
    g_shim = {};
    g_shim.iVersion = 2;
    // SQLite allocates this many bytes for each file: the shim's record, followed by as much as
    // the real VFS asks for.
    g_shim.szOsFile = int(sizeof(ShimFile)) + g_real->szOsFile;
    g_shim.mxPathname = g_real->mxPathname;
    g_shim.zName = "navdb-fault";
    g_shim.xOpen = ShimOpen;
    g_shim.xDelete = ShimDelete;
    g_shim.xAccess = ShimAccess;
    g_shim.xFullPathname = ShimFullPathname;
    g_shim.xDlOpen = ShimDlOpen;
    g_shim.xDlError = ShimDlError;
    g_shim.xDlSym = ShimDlSym;
    g_shim.xDlClose = ShimDlClose;
    g_shim.xRandomness = ShimRandomness;
    g_shim.xSleep = ShimSleep;
    g_shim.xCurrentTime = ShimCurrentTime;
    g_shim.xGetLastError = ShimGetLastError;
    g_shim.xCurrentTimeInt64 = ShimCurrentTimeInt64;
    // The 1 makes the shim the default, so a database opened without naming a VFS goes through it.
    // SQLite keeps the pointer, which is why the record is static.
    if (sqlite3_vfs_register(&g_shim, 1) != SQLITE_OK)
        throw std::runtime_error("cannot register the fault VFS");
}

// Call this only after every connection opened through the shim is closed, since the forwarding
// functions use g_real, which is null afterwards.
void UninstallFaultVfs()
{
    if (!g_real)
        return;
    sqlite3_vfs_unregister(&g_shim);
    g_real = nullptr;
    g_armedAt = 0;
    g_counted = 0;
}

void ArmFault(int n, Fault fault)
{
    g_fail = fault == Fault::Fail;
    // The count starts again from here, so n refers to writes made after this call. With n at 0
    // nothing is hit, and a full save can be run just to learn how many writes it makes.
    g_counted = 0;
    g_armedAt = n;
}

// Writes, truncates and deletes passed on since the last ArmFault, including any for which the
// real VFS returned an error. One that the shim itself failed is left out.
int WritesCounted()
{
    return g_counted;
}

} // namespace navdbtest
