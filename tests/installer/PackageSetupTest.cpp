// The installer as a user meets it: a medium with pkgsetup and a package beside it, a
// target directory, a terminal to press the key on.
#include "tests/installer/PtySession.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using helmora::test::TestDir;
using installer_test::AsShownOnTerminal;
using installer_test::PtyOptions;
using installer_test::PtySession;

namespace {

const std::string kBanner = "Quarvane Helmora Demo 2.0 Installation\n"
                            "This program unpacks the Helmora Demo from this medium.\n"
                            "\n"
                            "\n"
                            "If your desktop does not read its menus from\n"
                            "~/.local/share/applications, then the Shortcut to the\n"
                            "Helmora Demo will not install properly.\n\n";
const std::string kPrompt = "Press a key to complete installation.\n\n";
const std::string kCannotEnter = "Error - Unable to extract demo\n";
const std::string kPackageSays = "unpacking the demo\n";

std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& p, const std::string& text, fs::perms perms = fs::perms(0644))
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    fs::permissions(p, perms);
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// A stand-in for the packed archive: it notes who it is, where it runs and as what
// file, keeps a copy of the file it runs from, and says one line on standard output.
std::string PackageScript(const std::string& tag, const std::string& extra = "")
{
    return "#!/bin/sh\n"
           "printf '%s\\n' '" + tag + "' \"$(pwd -P)\" \"$0\" >> \"$PKG_MARKER\"\n"
           "cat \"$0\" > \"$PKG_MARKER.copy\"\n"
           "echo unpacking the demo\n" + extra;
}

fs::path Marker() { return TestDir() / "package-ran"; }

// One run of the package as the marker recorded it.
struct PackageRun {
    std::string tag, dir, file;
};

std::vector<PackageRun> PackageRuns()
{
    auto lines = Lines(ReadFile(Marker()));
    std::vector<PackageRun> runs;
    for (std::size_t i = 0; i + 2 < lines.size(); i += 3)
        runs.push_back({lines[i], lines[i + 1], lines[i + 2]});
    return runs;
}

// Every file under `dir` whose name starts with `prefix` (the copy, its temporary name,
// files a shell would have made).
std::vector<fs::path> FilesNamed(const fs::path& dir, const std::string& prefix)
{
    std::vector<fs::path> found;
    for (auto& e : fs::recursive_directory_iterator(dir))
        if (e.path().filename().string().rfind(prefix, 0) == 0)
            found.push_back(e.path());
    return found;
}

struct Medium {
    fs::path dir;
    fs::path program;
    std::string package; // the package's bytes, as written on the medium
};

// A medium: pkgsetup copied there (its own path names its directory, so a link to the
// build folder would not do) and, unless told otherwise, the package beside it.
Medium MakeMedium(const fs::path& dir, std::optional<std::string> package = PackageScript("medium"))
{
    fs::create_directories(dir);
    Medium m{dir, dir / "pkgsetup", package.value_or("")};
    fs::copy_file(helmora::test::BuiltProgram("pkgsetup"), m.program);
    if (package)
        WriteFile(dir / "hlmra2d.dat", *package);
    return m;
}

PtyOptions Options(const Medium& m, const fs::path& target)
{
    PtyOptions o;
    o.program = m.program;
    o.argv = {m.program.string()};
    o.env = {{"PKGSETUP_TARGET_DIR", target.string()}, {"PKG_MARKER", Marker().string()}};
    return o;
}

bool SameSettings(const termios& a, const termios& b)
{
    return a.c_lflag == b.c_lflag && a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
           a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

TEST(PackageSetup, NormalRunUnpacksInTheTargetAndRemovesTheCopy)
{
    struct Case {
        const char* name;
        std::optional<std::string> targetVariable; // nothing: unset
        bool targetIsHome;
    };
    const Case cases[] = {
        {"PKGSETUP_TARGET_DIR names the target", "target", false},
        {"the home directory by default", std::nullopt, true},
        {"an empty PKGSETUP_TARGET_DIR counts as unset", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(TestDir() / "target");
        fs::remove(Marker());
        fs::remove_all(TestDir() / "cd");
        Medium m = MakeMedium(TestDir() / "cd");
        fs::path target = c.targetIsHome ? TestDir() : TestDir() / "target";
        fs::create_directories(target);
        PtyOptions o = Options(m, target);
        o.env.erase("PKGSETUP_TARGET_DIR");
        if (c.targetVariable)
            o.env["PKGSETUP_TARGET_DIR"] = c.targetVariable->empty() ? "" : target.string();
        else
            o.unsetEnv = {"PKGSETUP_TARGET_DIR"};

        PtySession s(o);
        termios before = s.Attributes();
        ASSERT_TRUE(s.ReadUntil(AsShownOnTerminal(kPrompt))) << s.Transcript();
        s.Send("k");
        ASSERT_TRUE(s.WaitForExit());
        EXPECT_EQ(s.ExitCode(), 1);
        EXPECT_EQ(s.PendingInput(), 0);
        EXPECT_TRUE(SameSettings(s.Attributes(), before));
        EXPECT_EQ(s.Transcript(), AsShownOnTerminal(kBanner + kPackageSays + kPrompt));
        EXPECT_EQ(s.Stderr(), "");

        auto runs = PackageRuns();
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].tag, "medium");
        EXPECT_EQ(runs[0].dir, fs::canonical(target).string());
        EXPECT_EQ(fs::path(runs[0].file), fs::canonical(target) / "hlmra2d.exe");
        EXPECT_EQ(ReadFile(Marker().string() + ".copy"), m.package);
        EXPECT_TRUE(FilesNamed(target, "hlmra2d.exe").empty());
        EXPECT_TRUE(FilesNamed(target, ".hlmra2d").empty());
        EXPECT_TRUE(fs::exists(m.dir / "hlmra2d.dat"));
    }
}

TEST(PackageSetup, PackageThatCannotBeCopiedStillEndsTheSequenceWithOne)
{
    struct Case {
        const char* name;
        bool packageIsDirectory;
        bool staleCopy; // an hlmra2d.exe from some earlier run lies in the target
    };
    const Case cases[] = {
        {"no package on the medium", false, false},
        {"no package, a stale copy in the target", false, true},
        {"the package is a directory", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(TestDir() / "cd");
        fs::remove_all(TestDir() / "target");
        fs::remove(Marker());
        Medium m = MakeMedium(TestDir() / "cd", std::nullopt);
        if (c.packageIsDirectory)
            fs::create_directories(m.dir / "hlmra2d.dat");
        fs::path target = TestDir() / "target";
        fs::create_directories(target);
        if (c.staleCopy)
            WriteFile(target / "hlmra2d.exe", PackageScript("stale"), fs::perms(0755));

        PtySession s(Options(m, target));
        ASSERT_TRUE(s.ReadUntil(AsShownOnTerminal(kPrompt))) << s.Transcript();
        s.Send(" ");
        ASSERT_TRUE(s.WaitForExit());
        EXPECT_EQ(s.ExitCode(), 1);
        EXPECT_EQ(s.Transcript(), AsShownOnTerminal(kBanner + kPrompt));
        auto err = Lines(s.Stderr());
        ASSERT_EQ(err.size(), 2u) << s.Stderr();
        EXPECT_NE(err[0].find("cannot copy " + (m.dir / "hlmra2d.dat").string()), std::string::npos) << err[0];
        EXPECT_NE(err[1].find("not started"), std::string::npos) << err[1];
        EXPECT_FALSE(fs::exists(Marker())) << "a package ran";
        EXPECT_TRUE(FilesNamed(target, "hlmra2d.exe").empty());
        EXPECT_TRUE(FilesNamed(target, ".hlmra2d").empty());
    }
}

TEST(PackageSetup, TargetThatCannotBeEnteredEndsAtOnceWithZero)
{
    struct Case {
        const char* name;
        fs::path target;
        bool throughHome; // the target is HOME, PKGSETUP_TARGET_DIR unset
    };
    const Case cases[] = {
        {"a missing directory", TestDir() / "no" / "such" / "dir", false},
        {"a regular file", TestDir() / "plain-file", false},
        {"a missing home directory", TestDir() / "gone-home", true},
    };
    WriteFile(TestDir() / "plain-file", "not a directory\n");
    Medium m = MakeMedium(TestDir() / "cd");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtyOptions o = Options(m, c.target);
        if (c.throughHome) {
            o.env.erase("PKGSETUP_TARGET_DIR");
            o.unsetEnv = {"PKGSETUP_TARGET_DIR"};
            o.env["HOME"] = c.target.string();
        }
        PtySession s(o);
        termios before = s.Attributes();
        // No key is typed: the installer must not wait for one.
        ASSERT_TRUE(s.WaitForExit()) << "waited although the target could not be entered";
        EXPECT_EQ(s.ExitCode(), 0);
        EXPECT_TRUE(SameSettings(s.Attributes(), before));
        EXPECT_EQ(s.Transcript(), AsShownOnTerminal(kBanner + kCannotEnter));
        EXPECT_EQ(s.Stderr(), "");
        EXPECT_FALSE(fs::exists(Marker())) << "the package ran";
        EXPECT_TRUE(FilesNamed(TestDir(), "hlmra2d.exe").empty());
        EXPECT_TRUE(FilesNamed(TestDir(), ".hlmra2d").empty());
    }
}

TEST(PackageSetup, MediumPathIsUsedAsItIs)
{
    // A shell that saw this directory name in a command line would make one of the
    // "injected" files, whatever quoting it was given.
    const std::string shellText = "CD \"Demo\" $(touch injected-dollar) `touch injected-backtick` $HOME";
    const std::string longSegment(100, 'm');
    struct Case {
        const char* name;
        fs::path medium;
    };
    const Case cases[] = {
        {"blank, double quote, dollar sign and backtick", TestDir() / shellText},
        {"longer than 256 characters", TestDir() / longSegment / longSegment / longSegment / "SET"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(Marker());
        fs::remove_all(TestDir() / "target");
        Medium m = MakeMedium(c.medium);
        fs::path target = TestDir() / "target";
        fs::create_directories(target);
        PtyOptions o = Options(m, target);
        o.workingDir = TestDir();

        PtySession s(o);
        ASSERT_TRUE(s.ReadUntil(AsShownOnTerminal(kPrompt))) << s.Transcript();
        s.Send("k");
        ASSERT_TRUE(s.WaitForExit());
        EXPECT_EQ(s.ExitCode(), 1);
        EXPECT_EQ(s.Transcript(), AsShownOnTerminal(kBanner + kPackageSays + kPrompt));
        EXPECT_TRUE(FilesNamed(TestDir(), "injected").empty()) << "a shell read the medium's path";
        EXPECT_EQ(s.Stderr(), "");
        auto runs = PackageRuns();
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].tag, "medium");
        EXPECT_EQ(ReadFile(Marker().string() + ".copy"), m.package);
        EXPECT_TRUE(FilesNamed(target, "hlmra2d.exe").empty());
    }
}

TEST(PackageSetup, FindsItsPackageWhenStartedByBareNameOrRelativePath)
{
    // Decoy packages stand where a start path taken against the wrong directory (the
    // starting directory, or the target after the change into it) would lead.
    fs::path target = TestDir() / "target" / "deep" / "er";
    fs::path elsewhere = TestDir() / "elsewhere";
    fs::create_directories(target);
    Medium m = MakeMedium(TestDir() / "medium");
    WriteFile(elsewhere / "hlmra2d.dat", PackageScript("decoy in the starting directory"));
    WriteFile(target / "hlmra2d.dat", PackageScript("decoy in the target"));
    WriteFile(TestDir() / "target" / "deep" / "medium" / "hlmra2d.dat", PackageScript("decoy beside the target"));

    const char* path = std::getenv("PATH");
    struct Case {
        const char* name;
        std::string argv0;
        fs::path workingDir;
    };
    const Case cases[] = {
        {"a bare name found through PATH", "pkgsetup", elsewhere},
        {"a path relative to another directory", "../medium/pkgsetup", elsewhere},
        {"a path relative to the medium", "./pkgsetup", m.dir},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(Marker());
        PtyOptions o = Options(m, target);
        o.argv = {c.argv0};
        o.workingDir = c.workingDir;
        // As a shell would: look the bare name up in PATH, run it under the name typed.
        o.env["PATH"] = m.dir.string() + ":" + (path ? path : "/usr/bin:/bin");

        PtySession s(o);
        ASSERT_TRUE(s.ReadUntil(AsShownOnTerminal(kPrompt))) << s.Transcript();
        s.Send("k");
        ASSERT_TRUE(s.WaitForExit());
        EXPECT_EQ(s.ExitCode(), 1);
        auto runs = PackageRuns();
        ASSERT_EQ(runs.size(), 1u) << s.Stderr();
        EXPECT_EQ(runs[0].tag, "medium");
        EXPECT_EQ(runs[0].dir, fs::canonical(target).string());
        EXPECT_EQ(s.Stderr(), "");
    }
}

TEST(PackageSetup, ArrowKeyIsOnePressAndLeavesNothingOnTheTerminal)
{
    Medium m = MakeMedium(TestDir() / "cd");
    fs::path target = TestDir() / "target";
    fs::create_directories(target);
    PtySession s(Options(m, target));
    ASSERT_TRUE(s.ReadUntil(AsShownOnTerminal(kPrompt))) << s.Transcript();
    s.Send("\x1b[A");
    ASSERT_TRUE(s.WaitForExit());
    EXPECT_EQ(s.ExitCode(), 1);
    EXPECT_EQ(s.PendingInput(), 0) << "the rest of the arrow key's sequence is left for the shell";

    // The count would see what a key leaves behind: one typed now stays unread.
    s.Send("z");
    ASSERT_TRUE(s.WaitForPendingInput());
    EXPECT_EQ(s.PendingInput(), 1);
    // Nothing of the key was echoed.
    std::string shown = s.Transcript();
    EXPECT_EQ(shown.substr(0, shown.find('z')), AsShownOnTerminal(kBanner + kPackageSays + kPrompt));
}

TEST(PackageSetup, StandardInputNotATerminal)
{
    struct Case {
        const char* name;
        std::string input; // empty: end of input at once
    };
    const Case cases[] = {
        {"end of input", ""},
        {"one byte", "k"},
        {"several bytes", "abc\n"},
    };
    Medium m = MakeMedium(TestDir() / "cd");
    fs::path target = TestDir() / "target";
    fs::create_directories(target);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(Marker());
        helmora::test::ProcessOptions o;
        o.input = c.input;
        o.env = {{"PKGSETUP_TARGET_DIR", target.string()}, {"PKG_MARKER", Marker().string()}};
        auto r = helmora::test::RunProcess({m.program.string()}, o);
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 1);
        // Standard output is a pipe here, so only a flush before the package starts keeps
        // the package's line after the banner.
        EXPECT_EQ(r.out, kBanner + kPackageSays + kPrompt);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(PackageRuns().size(), 1u);
        EXPECT_TRUE(FilesNamed(target, "hlmra2d.exe").empty());
    }
}

TEST(PackageSetup, FailedStartOrRemovalIsReportedAndTheSequenceGoesOn)
{
    struct Case {
        const char* name;
        std::string package;
        std::string says; // the package's own output
        // The one line on standard error holds before + the copy's path + after.
        std::string before, after;
        bool copyRemains;
    };
    const Case cases[] = {
        {"a package that is no program", "this is not a program\n", "", "cannot start ", "", false},
        {"a package that leaves a directory in its place",
         PackageScript("medium", "rm -f \"$0\"; mkdir \"$0\"; touch \"$0/keep\"\n"), kPackageSays, "cannot remove ", "",
         true},
        {"a package that crashes", PackageScript("medium", "kill -SEGV $$\n"), kPackageSays, "",
         " ended by signal " + std::to_string(SIGSEGV), false},
    };
    fs::path target = TestDir() / "target";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(TestDir() / "cd");
        fs::remove_all(target);
        fs::create_directories(target);
        Medium m = MakeMedium(TestDir() / "cd", c.package);
        helmora::test::ProcessOptions o;
        o.env = {{"PKGSETUP_TARGET_DIR", target.string()}, {"PKG_MARKER", Marker().string()}};
        auto r = helmora::test::RunProcess({m.program.string()}, o);
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, kBanner + c.says + kPrompt);
        auto err = Lines(r.err);
        ASSERT_EQ(err.size(), 1u) << r.err;
        EXPECT_NE(err[0].find(c.before + (fs::canonical(target) / "hlmra2d.exe").string() + c.after), std::string::npos)
            << err[0];
        EXPECT_EQ(fs::exists(target / "hlmra2d.exe"), c.copyRemains);
    }
}

TEST(PackageSetup, CopyThatFailsPartWayIsNeitherStartedNorLeftBehind)
{
    // The file-size limit makes the copy's writes fail past 16 KiB (with SIGXFSZ
    // ignored, as a write error), as a disk that fills up during the copy would.
    Medium m = MakeMedium(TestDir() / "cd", PackageScript("medium") + "#" + std::string(200000, '#') + "\n");
    fs::path target = TestDir() / "target";
    fs::create_directories(target);
    WriteFile(target / "hlmra2d.exe", PackageScript("stale"), fs::perms(0755));
    helmora::test::ProcessOptions o;
    o.env = {{"PKGSETUP_TARGET_DIR", target.string()}, {"PKG_MARKER", Marker().string()}};
    auto r = helmora::test::RunProcess({"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 16; exec \"$0\"", m.program.string()}, o);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, kBanner + kPrompt);
    auto err = Lines(r.err);
    ASSERT_EQ(err.size(), 2u) << r.err;
    EXPECT_NE(err[0].find("cannot copy"), std::string::npos) << err[0];
    EXPECT_NE(err[0].find(std::strerror(EFBIG)), std::string::npos) << err[0];
    EXPECT_NE(err[1].find("not started"), std::string::npos) << err[1];
    EXPECT_FALSE(fs::exists(Marker())) << "a partial or stale copy ran";
    EXPECT_TRUE(FilesNamed(target, "hlmra2d.exe").empty());
    EXPECT_TRUE(FilesNamed(target, ".hlmra2d").empty()) << "the partial copy was left behind";
}

TEST(PackageSetup, ProblemLinesFollowTheBannerInOneLog)
{
    // Both streams into one pipe, as in `pkgsetup 2>&1 | tee install.log`: standard
    // output is then fully buffered, standard error is not.
    Medium m = MakeMedium(TestDir() / "cd", std::nullopt);
    fs::path target = TestDir() / "target";
    fs::create_directories(target);
    helmora::test::ProcessOptions o;
    o.env = {{"PKGSETUP_TARGET_DIR", target.string()}, {"PKG_MARKER", Marker().string()}};
    auto r = helmora::test::RunProcess({"/bin/sh", "-c", "exec \"$0\" 2>&1", m.program.string()}, o);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_GE(r.out.size(), kBanner.size() + kPrompt.size()) << r.out;
    EXPECT_EQ(r.out.substr(0, kBanner.size()), kBanner) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - kPrompt.size()), kPrompt) << r.out;
    auto between = Lines(r.out.substr(kBanner.size(), r.out.size() - kBanner.size() - kPrompt.size()));
    ASSERT_EQ(between.size(), 2u) << r.out;
    EXPECT_NE(between[0].find("cannot copy"), std::string::npos) << between[0];
    EXPECT_NE(between[1].find("not started"), std::string::npos) << between[1];
}

TEST(PackageSetup, TerminalIsRestoredWhenTheWaitIsInterrupted)
{
    struct Case {
        const char* name;
        int kill;         // sent to the installer, or 0
        const char* keys; // typed on the terminal, or nothing
        int endsWith;
    };
    const Case cases[] = {
        {"SIGTERM", SIGTERM, nullptr, SIGTERM},
        {"SIGHUP", SIGHUP, nullptr, SIGHUP},
        {"Ctrl-C on the terminal", 0, "\x03", SIGINT},
    };
    Medium m = MakeMedium(TestDir() / "cd");
    fs::path target = TestDir() / "target";
    fs::create_directories(target);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtySession s(Options(m, target));
        termios before = s.Attributes();
        ASSERT_TRUE(s.ReadUntil(AsShownOnTerminal(kPrompt))) << s.Transcript();
        termios waiting = s.Attributes();
        EXPECT_EQ(waiting.c_lflag & (ICANON | ECHO), 0u) << "not in single-key mode while waiting";
        if (c.kill)
            s.Kill(c.kill);
        if (c.keys)
            s.Send(c.keys);
        ASSERT_TRUE(s.WaitForExit());
        EXPECT_EQ(s.Signal(), c.endsWith);
        EXPECT_TRUE(SameSettings(s.Attributes(), before)) << "terminal left in single-key mode";
    }
}

TEST(PackageSetup, CtrlCWhileThePackageRunsEndsOnlyThePackage)
{
    // The package interrupts its whole process group, as Ctrl-C on the terminal does.
    Medium m = MakeMedium(TestDir() / "cd",
                          PackageScript("medium", "kill -INT 0\necho not reached >> \"$PKG_MARKER\"\n"));
    fs::path target = TestDir() / "target";
    fs::create_directories(target);
    PtySession s(Options(m, target));
    ASSERT_TRUE(s.ReadUntil(AsShownOnTerminal(kPrompt))) << s.Transcript();
    s.Send("k");
    ASSERT_TRUE(s.WaitForExit());
    EXPECT_EQ(s.ExitCode(), 1);
    EXPECT_EQ(Lines(ReadFile(Marker())).size(), 3u) << "the package went on after Ctrl-C";
    EXPECT_TRUE(FilesNamed(target, "hlmra2d.exe").empty());
    EXPECT_EQ(s.Transcript(), AsShownOnTerminal(kBanner + kPackageSays + kPrompt));
}

} // namespace
