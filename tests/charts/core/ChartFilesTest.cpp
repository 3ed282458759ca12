// The shared chart read buffer and the file functions of chart installation and removal.
#include "charts/core/ChartFiles.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/FileFaults.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

// The temporary stream is destroyed at the end of this statement, which flushes and closes the
// file before the caller goes on to copy or delete it.
void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// A missing file and an empty one both give an empty string, so callers use this on files they
// expect to have content.
std::string Read(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(ChartReadBuffer, StartsAt200000AndGrowsToExactlyWhatIsAskedNeverShrinking)
{
    // Holds only while nothing earlier in the same process has asked the shared buffer for more
    // than 200000 bytes.
    EXPECT_EQ(ChartReadBufferSize(), 200000);
    std::uint8_t* first = ChartReadBuffer(1000);
    ASSERT_NE(first, nullptr);
    // A request equal to the current size still fits, so the pointer must not change.
    EXPECT_EQ(ChartReadBuffer(200000), first);
    EXPECT_EQ(ChartReadBufferSize(), 200000);

    // An odd size such as 300001 shows that the buffer grows to the byte and is not rounded up to
    // a block.
    std::uint8_t* grown = ChartReadBuffer(300001);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(ChartReadBufferSize(), 300001);
    grown[300000] = 0xAB; // the whole size is usable (ASan checks)
    // A later, smaller need reuses the buffer.
    EXPECT_EQ(ChartReadBuffer(250000), grown);
    EXPECT_EQ(ChartReadBufferSize(), 300001);
    // No chart file needs more than the int32 range; such a request changes nothing.
    EXPECT_EQ(ChartReadBuffer(std::size_t(std::numeric_limits<std::int32_t>::max()) + 1), nullptr);
    EXPECT_EQ(ChartReadBufferSize(), 300001);
}

TEST(ChartFiles, CopyFileReplacing)
{
    helmora::test::ScriptedMessageBoxes boxes;
    const fs::path dir = helmora::test::TestDir();
    const fs::path src = dir / "new.kap", dst = dir / "installed.kap";
    Write(src, "new chart");

    // The rows share the target `dst`, so each one sets up its own starting state in `prepare`,
    // which runs just before its copy.
    struct Case {
        const char* name;
        std::function<void()> prepare;
        fs::path source, target;
        bool ok;
        std::string targetAfter; // empty: the target must not exist
    };
    // Two names for one directory: link/self.kap and real/self.kap differ as text but are the same
    // file, so comparing path strings would not reveal a copy onto itself.
    fs::create_directory(dir / "real");
    fs::create_directory_symlink(dir / "real", dir / "link");
    const Case cases[] = {
        {"onto a read-only target", [&] { Write(dst, "old"); fs::permissions(dst, fs::perms::owner_read); }, src, dst,
         true, "new chart"},
        {"onto a missing target", [&] { fs::remove(dst); }, src, dst, true, "new chart"},
        {"onto itself through a linked directory", [&] { Write(dir / "real/self.kap", "mine"); },
         dir / "link/self.kap", dir / "real/self.kap", false, "mine"},
        {"onto itself by the same name", [&] { Write(dst, "same"); }, dst, dst, false, "same"},
        {"from a missing source", [&] { Write(dst, "keep"); }, dir / "none.kap", dst, false, "keep"},
        {"into a missing directory", [] {}, src, helmora::test::MissingPath() / "x.kap", false, ""},
        {"onto a pipe (the rename would put a file in its place)", [&] { ::mkfifo((dir / "pipe").c_str(), 0600); },
         src, dir / "pipe", false, ""},
        {"onto a directory", [&] { fs::create_directory(dir / "dir.kap"); }, src, dir / "dir.kap", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        EXPECT_EQ(CopyFileReplacing(c.source, c.target), c.ok);
        // Tests for a regular file and not for mere existence, because the pipe and the directory
        // are still there after the refused copy.
        if (c.targetAfter.empty()) {
            EXPECT_FALSE(fs::is_regular_file(c.target));
            continue;
        }
        // For the refused copies this also proves that the old content was not truncated or half
        // overwritten.
        EXPECT_EQ(Read(c.target), c.targetAfter);
    }
    EXPECT_EQ(boxes.Count(), 0u); // the caller reports a failed copy
}

TEST(ChartFiles, CopyLeavesAReaderOfTheOldTargetWithItsBytes)
{
    const fs::path dir = helmora::test::TestDir();
    Write(dir / "a", "first edition");
    Write(dir / "b", "second edition");
    // Opened before the copy and read after it. An open POSIX file stays with its old data when
    // another file takes over its name, whereas writing into the old file in place would change
    // what this reader sees.
    std::ifstream reader(dir / "a", std::ios::binary);
    ASSERT_TRUE(CopyFileReplacing(dir / "b", dir / "a"));
    std::ostringstream s;
    s << reader.rdbuf();
    EXPECT_EQ(s.str(), "first edition");
    EXPECT_EQ(Read(dir / "a"), "second edition");
}

TEST(ChartFiles, DeleteFileForcedWithItsMessages)
{
    helmora::test::ScriptedMessageBoxes boxes;
    const fs::path dir = helmora::test::TestDir();
    Write(dir / "ro.kap", "x");
    // With owner read as the sole permission, the file stands for a chart marked read-only.
    fs::permissions(dir / "ro.kap", fs::perms::owner_read);
    EXPECT_TRUE(DeleteFileForced(dir / "ro.kap"));
    EXPECT_FALSE(fs::exists(dir / "ro.kap"));
    EXPECT_EQ(boxes.Count(), 0u);

    // Nothing to delete: the attribute box, then the error report.
    EXPECT_FALSE(DeleteFileForced(dir / "gone.kap"));
    // The order matters: box 0 belongs to the attribute step and box 1 to the deletion that is
    // still tried after it.
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Error Deleting File");
    EXPECT_EQ(boxes.Boxes()[0].text, "Could not set the file attributes for file " + (dir / "gone.kap").string() + ".");
    EXPECT_NE(boxes.Boxes()[1].text.find((dir / "gone.kap").string()), std::string::npos);

    // A deletion that fails (a directory is no chart file): the error report alone.
    boxes.Clear();
    // Setting attributes works on a directory, so that box stays away and the failure comes from
    // the deletion itself.
    fs::create_directory(dir / "folder.kap");
    EXPECT_FALSE(DeleteFileForced(dir / "folder.kap"));
    EXPECT_TRUE(fs::is_directory(dir / "folder.kap"));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Last().caption, "Error Deleting File");
    EXPECT_NE(boxes.Last().text.find((dir / "folder.kap").string()), std::string::npos);
}

TEST(ChartFiles, CreateDirectoryPathMakesEveryLevelAndNamesTheOneThatFails)
{
    helmora::test::ScriptedMessageBoxes boxes;
    const fs::path dir = helmora::test::TestDir();
    // The trailing slash leaves an empty last path component, which must not be taken for a
    // further level to create.
    const std::string twoLevels = (dir / "charts/noaarast").string() + "/";
    EXPECT_TRUE(CreateDirectoryPath(twoLevels));
    EXPECT_TRUE(fs::is_directory(dir / "charts/noaarast"));
    EXPECT_TRUE(CreateDirectoryPath(twoLevels)); // again, all present
    EXPECT_EQ(boxes.Count(), 0u);

    Write(dir / "plain", "a file where a directory is wanted");
    // plain is a file, so plain/sub is the first level that cannot be made. The single box names
    // that level and not the full path, and nothing deeper is tried.
    EXPECT_FALSE(CreateDirectoryPath(dir / "plain/sub/deeper"));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Error Creating Directory");
    EXPECT_EQ(boxes.Last().text, "Cannot create directory " + (dir / "plain/sub").string());
}
