#include "installer/PackageSetup.h"

#include "installer/KeyPress.h"
#include "installer/PackageFiles.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace {

// The banner, line by line. The first line is the product's; the last three warn that
// the demo's menu shortcut goes where the freedesktop menu standard puts a user's own
// menu entries.
constexpr const char* kBanner[] = {
    "Quarvane Helmora Demo 2.0 Installation\n",
    "This program unpacks the Helmora Demo from this medium.\n",
    "\n",
    "\n",
    "If your desktop does not read its menus from\n",
    "~/.local/share/applications, then the Shortcut to the\n",
    "Helmora Demo will not install properly.\n\n",
};
constexpr char kCannotEnterTarget[] = "Error - Unable to extract demo\n";
constexpr char kPressAKey[] = "Press a key to complete installation.\n\n";

std::string CopyPathInCurrentDirectory()
{
    std::error_code ec;
    std::string dir = std::filesystem::current_path(ec).string();
    if (ec || dir.empty())
        dir = ".";
    if (dir.back() != '/')
        dir += '/';
    return dir + pkgsetup::kCopyName;
}

} // namespace

void StripFileName(std::string& path)
{
    std::size_t slash = path.rfind('/');
    path.resize(slash == std::string::npos ? 0 : slash + 1);
}

int RunPackageSetup(int argc, char** argv, char** envp)
{
    for (const char* line : kBanner)
        std::fputs(line, stdout);
    // Standard output may be a pipe or a log file, fully buffered: without this, the
    // lines the file steps print on standard error would come out ahead of the banner.
    std::fflush(stdout);

    const std::string argv0 = (argc > 0 && argv && argv[0]) ? argv[0] : "";
    // Fixed before the working directory changes, so that a relative start path or a
    // bare name still finds the package on the medium.
    const std::string package = pkgsetup::ProgramDirectory(argv0, envp) + pkgsetup::kPackageName;

    const std::string target = pkgsetup::TargetDirectory(envp);
    if (target.empty() || ::chdir(target.c_str()) != 0) {
        std::fputs(kCannotEnterTarget, stdout);
        return 0;
    }

    const std::string copy = CopyPathInCurrentDirectory();
    if (pkgsetup::CopyPackage(package, copy))
        pkgsetup::StartPackage(copy, envp);
    else
        // Whatever lies there under the copy's name is not this medium's package.
        std::fprintf(stderr, "pkgsetup: %s not started: the package was not copied\n", copy.c_str());
    pkgsetup::RemovePackageCopy(copy);

    // Single-key mode before the prompt shows, so a key pressed as soon as it appears is
    // neither echoed nor held for a line.
    pkgsetup::RawTerminal terminal(STDIN_FILENO);
    std::fputs(kPressAKey, stdout);
    std::fflush(stdout);
    pkgsetup::ReadOneKeyPress(STDIN_FILENO);
    return 1;
}
