// Whole-file replacement and write failures: a failed save is reported as a write
// failure and never touches the previous file.
#include "platform/core/AtomicFile.h"
#include "platform/core/FileSystem.h"

#include "platform/core/Archive.h"
#include "tests/platform/ArchiveStandIns.h"
#include "tests/support/FileText.h"
#include "tests/support/FileFaults.h"
#include "tests/support/TestEnv.h"

#include <cerrno>
#include <fstream>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using helmora::test::ReadFileText;
using helmora::test::WriteFileText;

namespace {

// Stores `records` grid records (about 90 bytes each) through an archive and commits.
void SaveGrids(const fs::path& target, int records)
{
    pf::AtomicFile out(target);
    pf::Archive ar(out.GetFile(), pf::Archive::Mode::Store);
    std::vector<CInstalledChartEmpty> grids(static_cast<std::size_t>(records));
    ar.WriteCount(static_cast<std::uint32_t>(grids.size()));
    for (const auto& g : grids)
        ar.WriteObject(&g);
    ar.Close();
    out.Commit();
}

} // namespace

TEST(AtomicFile, ReplacesTheTargetAndLeavesNoTemporary)
{
    const fs::path target = helmora::test::TestDir() / "chartman.dat";
    WriteFileText(target, "old contents");
    SaveGrids(target, 2);
    const std::string saved = ReadFileText(target);
    EXPECT_EQ(saved.size(), 2 + (6 + 20 + 87) + (2 + 87));
    EXPECT_FALSE(fs::exists(helmora::test::TestDir() / "chartman.dat.tmp"));

    // A new target, and a temporary of the caller's naming.
    const fs::path state = helmora::test::TestDir() / "NavState.dat";
    pf::AtomicFile out(state, helmora::test::TestDir() / "NavState.tmp");
    EXPECT_TRUE(fs::exists(helmora::test::TestDir() / "NavState.tmp"));
    out.GetFile().Write(std::vector<std::uint8_t>{1, 2, 3});
    out.Commit();
    EXPECT_EQ(ReadFileText(state), std::string("\x01\x02\x03"));
    EXPECT_FALSE(fs::exists(helmora::test::TestDir() / "NavState.tmp"));
}

TEST(AtomicFile, UncommittedLeavesTheTargetAlone)
{
    const fs::path target = helmora::test::TestDir() / "chartman.dat";
    WriteFileText(target, "old contents");
    {
        pf::AtomicFile out(target);
        out.GetFile().Write(std::vector<std::uint8_t>(100, 7));
    }
    EXPECT_EQ(ReadFileText(target), "old contents");
    EXPECT_FALSE(fs::exists(helmora::test::TestDir() / "chartman.dat.tmp"));
}

TEST(AtomicFile, AnUnsyncedCommitReplacesWithoutSyncingAndASyncedOneSyncs)
{
    // A sync that would fail tells whether a commit syncs at all.
    struct Case {
        const char* name;
        pf::AtomicFile::Durability durability;
        bool replaced;
    };
    for (const Case& c : {Case{"synced", pf::AtomicFile::Durability::Synced, false},
                          Case{"unsynced", pf::AtomicFile::Durability::Unsynced, true}}) {
        SCOPED_TRACE(c.name);
        const fs::path target = helmora::test::TestDir() / "quickview.bmp";
        WriteFileText(target, "old picture");
        pf::ScopedFileFault fault(pf::FileOperation::Sync, 1, EIO);
        bool threw = false;
        try {
            pf::AtomicFile out(target);
            out.GetFile().Write(std::vector<std::uint8_t>{'n', 'e', 'w'});
            out.Commit(c.durability);
        } catch (const pf::FileError&) {
            threw = true;
        }
        EXPECT_EQ(threw, !c.replaced);
        EXPECT_EQ(ReadFileText(target), c.replaced ? "new" : "old picture");
        EXPECT_FALSE(fs::exists(helmora::test::TestDir() / "quickview.bmp.tmp"));
    }
}

TEST(AtomicFile, KeepsTheTargetsPermissions)
{
    const fs::path target = helmora::test::TestDir() / "private.dat";
    WriteFileText(target, "x");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    SaveGrids(target, 1);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// Each failing step of a save: the error is the step's, the old file is intact.
TEST(AtomicFile, AFailedSaveKeepsTheOldFile)
{
    struct Case {
        const char* name;
        pf::FileOperation operation;
        int nth;
        int osErrno;
        pf::FileError::Cause cause;
        bool temporaryKept;
    };
    const Case cases[] = {
        {"first write", pf::FileOperation::Write, 1, ENOSPC, pf::FileError::Cause::DiskFull, false},
        {"third write", pf::FileOperation::Write, 3, EIO, pf::FileError::Cause::Hardware, false},
        {"sync", pf::FileOperation::Sync, 1, EIO, pf::FileError::Cause::Hardware, false},
        {"close", pf::FileOperation::Close, 1, EDQUOT, pf::FileError::Cause::DiskFull, false},
        {"rename", pf::FileOperation::Rename, 1, EXDEV, pf::FileError::Cause::BadPath, true},
    };
    const fs::path target = helmora::test::TestDir() / "chartman.dat";
    const fs::path temporary = helmora::test::TestDir() / "chartman.dat.tmp";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileText(target, "the previous database");
        fs::remove(temporary);
        pf::ScopedFileFault fault(c.operation, c.nth, c.osErrno);
        try {
            SaveGrids(target, 200);  // about 18 kB: five buffer writes
            ADD_FAILURE() << "the save succeeded";
        } catch (const pf::FileError& e) {
            EXPECT_EQ(e.operation(), c.operation);
            EXPECT_EQ(e.cause(), c.cause);
            EXPECT_EQ(e.osErrno(), c.osErrno);
            EXPECT_TRUE(e.IsWriteFailure());
            EXPECT_NE(std::string(e.what()).find("chartman.dat"), std::string::npos) << e.what();
        }
        EXPECT_TRUE(fault.Fired());
        EXPECT_EQ(ReadFileText(target), "the previous database");
        EXPECT_EQ(fs::exists(temporary), c.temporaryKept);
        if (c.temporaryKept) {  // complete: the new contents, for the user to recover
            EXPECT_EQ(fs::file_size(temporary), 2u + (6 + 20 + 87) + 199u * (2 + 87));
        }
    }
}

TEST(AtomicFile, AnArchiveThatWasNeverClosedIsNotCommitted)
{
    const fs::path target = helmora::test::TestDir() / "chartman.dat";
    WriteFileText(target, "old");
    pf::AtomicFile out(target);
    {
        pf::Archive ar(out.GetFile(), pf::Archive::Mode::Store);
        ar.WriteString("lost in the buffer");
    }
    EXPECT_THROW(out.Commit(), std::logic_error);
    EXPECT_EQ(ReadFileText(target), "old");
}

TEST(AtomicFile, ATargetWhereNoFileCanBeIsAnOpenError)
{
    struct Case {
        const char* name;
        fs::path target;
        pf::FileError::Cause cause;
    };
    const Case cases[] = {
        {"missing directory", helmora::test::MissingPath(), pf::FileError::Cause::NotFound},
        {"file as directory", helmora::test::FileWhereDirectoryExpected() / "x.dat", pf::FileError::Cause::BadPath},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            pf::AtomicFile out(c.target);
            ADD_FAILURE() << "opened";
        } catch (const pf::FileError& e) {
            EXPECT_EQ(e.operation(), pf::FileOperation::Open);
            EXPECT_EQ(e.cause(), c.cause);
        }
    }
    EXPECT_THROW(pf::AtomicFile(helmora::test::TestDir() / "a.dat", "/tmp/a.tmp"), std::invalid_argument);
}

// A device on which every write fails: the error is a write failure, raised when the
// buffer goes out, at the latest by Close().
TEST(ArchiveFile, StoringOnAFullDeviceIsADiskFullWriteError)
{
    for (std::size_t size : {10u, 5000u}) {
        SCOPED_TRACE(size);
        pf::File file = pf::File::Open(helmora::test::kFullDevice, pf::File::Mode::Write);
        pf::Archive ar(file, pf::Archive::Mode::Store);
        try {
            ar.WriteBytes(std::vector<std::uint8_t>(size, 1));
            ar.Close();
            ADD_FAILURE() << "no error";
        } catch (const pf::FileError& e) {
            EXPECT_EQ(e.cause(), pf::FileError::Cause::DiskFull);
            EXPECT_EQ(e.operation(), pf::FileOperation::Write);
            EXPECT_EQ(e.path(), helmora::test::kFullDevice);
        }
        EXPECT_THROW(ar.WriteUInt8(0), pf::ArchiveError);  // unusable after the failure
    }
}

TEST(ArchiveFile, ReadingAFileThatIsNotThereIsNotFound)
{
    try {
        pf::File::Open(helmora::test::TestDir() / "chartman.dat", pf::File::Mode::Read);
        FAIL() << "opened";
    } catch (const pf::FileError& e) {
        EXPECT_EQ(e.cause(), pf::FileError::Cause::NotFound);
        EXPECT_FALSE(e.IsWriteFailure());
    }
    try {
        pf::File::Open(helmora::test::TestDir(), pf::File::Mode::Read);
        FAIL() << "opened a directory";
    } catch (const pf::FileError& e) {
        EXPECT_EQ(e.cause(), pf::FileError::Cause::AccessDenied);
    }
}

// Failures of the disk while a file is opened or read are file errors with their cause,
// not archive errors: the file is not corrupt, the device failed.
TEST(ArchiveFile, DeviceFailuresOnOpenAndReadAreFileErrors)
{
    const fs::path target = helmora::test::TestDir() / "chartman.dat";
    WriteFileText(target, "old");
    {
        pf::ScopedFileFault fault(pf::FileOperation::Open, 1, EACCES);
        try {
            pf::AtomicFile out(target);
            ADD_FAILURE() << "opened";
        } catch (const pf::FileError& e) {
            EXPECT_EQ(e.operation(), pf::FileOperation::Open);
            EXPECT_EQ(e.cause(), pf::FileError::Cause::AccessDenied);
            EXPECT_FALSE(e.IsWriteFailure());
        }
    }
    EXPECT_EQ(ReadFileText(target), "old");

    SaveGrids(target, 100);  // about 9 kB: three reads of the archive's buffer
    pf::File in = pf::File::Open(target, pf::File::Mode::Read);
    pf::Archive ar(in, pf::Archive::Mode::Load);
    pf::ScopedFileFault fault(pf::FileOperation::Read, 2, EIO);
    try {
        const std::uint32_t n = ar.ReadCount(2);
        for (std::uint32_t i = 0; i < n; ++i)
            ar.ReadObject<CInstalledChartEmpty>();
        ADD_FAILURE() << "read it all";
    } catch (const pf::FileError& e) {
        EXPECT_EQ(e.operation(), pf::FileOperation::Read);
        EXPECT_EQ(e.cause(), pf::FileError::Cause::Hardware);
    }
    EXPECT_TRUE(fault.Fired());
}

TEST(AtomicFile, NeverReplacesWhatIsNotARegularFile)
{
    // A pipe and a directory stand for devices such as /dev/full: replacing one by a
    // regular file would break the machine, not just the program.
    const auto dir = helmora::test::TestDir();
    const auto pipe = dir / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const auto folder = dir / "folder";
    std::filesystem::create_directory(folder);
    const auto source = dir / "source";
    std::ofstream(source) << "data";
    for (const auto& target : {pipe, folder}) {
        SCOPED_TRACE(target.string());
        EXPECT_THROW(pf::AtomicFile out(target), pf::FileError);
        EXPECT_THROW(pf::CopyFileReplacing(source, target), pf::FileError);
        std::error_code ec;
        EXPECT_FALSE(std::filesystem::is_regular_file(target, ec));
        EXPECT_FALSE(std::filesystem::exists(target.string() + ".tmp", ec));
        EXPECT_FALSE(std::filesystem::exists(target.string() + ".copying", ec));
    }
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}
