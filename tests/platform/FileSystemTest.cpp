// Copying, deleting, making directories, names without case, paths, user directories,
// and the one errno table.
#include "platform/core/FileSystem.h"

#include "platform/core/File.h"
#include "tests/support/FileText.h"
#include "tests/support/FileFaults.h"
#include "tests/support/TestEnv.h"

#include <cerrno>
#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using helmora::test::ReadFileText;
using helmora::test::WriteFileText;
using helmora::test::TestDir;

namespace {

pf::FileError::Cause CauseOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const pf::FileError& e) {
        return e.cause();
    }
    ADD_FAILURE() << "no FileError";
    return pf::FileError::Cause::Generic;
}

} // namespace

TEST(FileSystem, CopyReplacesTheTargetWholeIncludingAReadOnlyOne)
{
    const fs::path source = TestDir() / "18400_1.KAP";
    const fs::path target = TestDir() / "copy.kap";
    std::string big(300000, 'k');  // several copy chunks
    big[12345] = 'X';
    WriteFileText(source, big);
    pf::CopyFileReplacing(source, target);
    EXPECT_EQ(ReadFileText(target), big);

    WriteFileText(source, "new");
    fs::permissions(target, fs::perms::owner_read);
    pf::CopyFileReplacing(source, target);
    EXPECT_EQ(ReadFileText(target), "new");
    EXPECT_EQ(ReadFileText(source), "new");
    // No temporary file is left beside them.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(TestDir()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 2);
}

TEST(FileSystem, ACopyThatFailsKeepsTheOldTarget)
{
    const fs::path source = TestDir() / "source.kap";
    const fs::path target = TestDir() / "target.kap";
    WriteFileText(source, std::string(200000, 's'));
    WriteFileText(target, "old target");

    EXPECT_EQ(CauseOf([&] { pf::CopyFileReplacing(TestDir() / "missing.kap", target); }),
              pf::FileError::Cause::NotFound);
    {
        pf::ScopedFileFault fault(pf::FileOperation::Write, 2, ENOSPC);
        EXPECT_EQ(CauseOf([&] { pf::CopyFileReplacing(source, target); }), pf::FileError::Cause::DiskFull);
    }
    EXPECT_EQ(CauseOf([&] { pf::CopyFileReplacing(source, helmora::test::MissingPath()); }),
              pf::FileError::Cause::NotFound);
    EXPECT_EQ(ReadFileText(target), "old target");
    EXPECT_FALSE(fs::exists(TestDir() / "target.kap.copying"));
}

// Copying a file onto the name it would have without the temporary suffix must not
// empty the source.
TEST(FileSystem, CopyNeverUsesTheSourceAsItsTemporary)
{
    const fs::path source = TestDir() / "state.copying";
    WriteFileText(source, "precious");
    pf::CopyFileReplacing(source, TestDir() / "state");
    EXPECT_EQ(ReadFileText(source), "precious");
    EXPECT_EQ(ReadFileText(TestDir() / "state"), "precious");
}

TEST(FileSystem, DeleteForcedRemovesReadOnlyFilesAndReportsTheRest)
{
    const fs::path file = TestDir() / "chart.bmp";
    WriteFileText(file, "x");
    fs::permissions(file, fs::perms::owner_read);
    pf::DeleteFileForced(file);
    EXPECT_FALSE(fs::exists(file));

    EXPECT_EQ(CauseOf([&] { pf::DeleteFileForced(file); }), pf::FileError::Cause::NotFound);
    fs::create_directory(TestDir() / "dir");
    EXPECT_EQ(CauseOf([&] { pf::DeleteFileForced(TestDir() / "dir"); }), pf::FileError::Cause::AccessDenied);
    try {
        pf::DeleteFileForced(file);
    } catch (const pf::FileError& e) {
        EXPECT_EQ(e.operation(), pf::FileOperation::Remove);
        EXPECT_EQ(e.path(), file);
    }
}

TEST(FileSystem, CreateDirectoryPathMakesEveryLevel)
{
    const fs::path deep = TestDir() / "charts" / "noaarast" / "";
    pf::CreateDirectoryPath(deep);
    EXPECT_TRUE(fs::is_directory(TestDir() / "charts" / "noaarast"));
    pf::CreateDirectoryPath(deep);  // again: nothing to do
    pf::CreateDirectoryPath(TestDir() / "charts");

    const fs::path file = helmora::test::FileWhereDirectoryExpected();
    try {
        pf::CreateDirectoryPath(file / "a" / "b");
        FAIL() << "created under a file";
    } catch (const pf::FileError& e) {
        EXPECT_EQ(e.cause(), pf::FileError::Cause::BadPath);
        EXPECT_EQ(e.operation(), pf::FileOperation::CreateDirectory);
        EXPECT_EQ(e.path(), file / "a");  // the first level that could not be made
    }
    try {
        pf::CreateDirectoryPath(file);
        FAIL() << "a file counted as a directory";
    } catch (const pf::FileError& e) {
        EXPECT_EQ(e.path(), file);
    }
}

TEST(FileSystem, NamesFoundWithoutCase)
{
    const fs::path dir = TestDir() / "Maptech";
    fs::create_directories(dir / "CHARTHDR");
    WriteFileText(dir / "CHARTHDR" / "abc.hdr", "h");
    WriteFileText(dir / "Tile.A01", "t");
    WriteFileText(dir / "exact.kap", "1");
    WriteFileText(dir / "EXACT.KAP", "2");

    EXPECT_EQ(pf::FindFileNoCase(dir, "tile.a01"), dir / "Tile.A01");
    EXPECT_EQ(pf::FindFileNoCase(dir, "TILE.A01"), dir / "Tile.A01");
    EXPECT_EQ(pf::FindFileNoCase(dir, "exact.kap"), dir / "exact.kap");
    EXPECT_EQ(pf::FindFileNoCase(dir, "EXACT.KAP"), dir / "EXACT.KAP");
    EXPECT_EQ(pf::FindFileNoCase(dir, "Exact.Kap"), dir / "EXACT.KAP");  // of two, the first in byte order
    EXPECT_EQ(pf::FindFileNoCase(dir, "tile.a02"), std::nullopt);
    EXPECT_EQ(pf::FindFileNoCase(dir, ""), std::nullopt);
    EXPECT_EQ(pf::FindFileNoCase(TestDir() / "none", "x"), std::nullopt);

    EXPECT_EQ(pf::ResolvePathNoCase(TestDir() / "maptech" / "charthdr" / "ABC.HDR"),
              dir / "CHARTHDR" / "abc.hdr");
    EXPECT_EQ(pf::ResolvePathNoCase(TestDir() / "maptech" / "missing" / "ABC.HDR"), std::nullopt);

    EXPECT_TRUE(pf::EqualsNoCase("18400_1.KAP", "18400_1.kap"));
    EXPECT_FALSE(pf::EqualsNoCase("a.kap", "a.kapx"));
    EXPECT_FALSE(pf::EqualsNoCase("\xC3\x84", "\xC3\xA4"));  // only ASCII letters fold
}

TEST(FileError, OneTableFromErrno)
{
    using C = pf::FileError::Cause;
    struct Case {
        int osErrno;
        C cause;
    };
    const Case cases[] = {
        {ENOENT, C::NotFound},       {ENOTDIR, C::BadPath},         {ENAMETOOLONG, C::BadPath},
        {ELOOP, C::BadPath},         {EACCES, C::AccessDenied},     {EPERM, C::AccessDenied},
        {EROFS, C::AccessDenied},    {EISDIR, C::AccessDenied},     {ENOSPC, C::DiskFull},
        {EDQUOT, C::DiskFull},       {EFBIG, C::DiskFull},          {EIO, C::Hardware},
        {EMFILE, C::TooManyOpenFiles}, {ENFILE, C::TooManyOpenFiles}, {ETXTBSY, C::SharingViolation},
        {EBUSY, C::SharingViolation}, {EINVAL, C::Generic},          {0, C::Generic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.osErrno);
        EXPECT_EQ(pf::FileError::CauseFromErrno(c.osErrno), c.cause);
    }
    const pf::FileError e = pf::FileError::FromErrno(ENOSPC, pf::FileOperation::Write, "/data/NavState.tmp");
    EXPECT_STREQ(e.what(), "cannot write /data/NavState.tmp: No space left on device");
    EXPECT_TRUE(e.IsWriteFailure());
}
