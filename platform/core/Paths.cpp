#include "platform/core/Paths.h"

#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace pf {
namespace {

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string PasswordHome()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/')
        return found->pw_dir;
    return "/";
}

// An XDG variable is used only when it holds an absolute path; otherwise the fallback
// under the home directory applies, as the base-directory rules ask.
std::string XdgDirectory(const char* variable, std::string_view fallbackUnderHome)
{
    std::string value = Env(variable);
    if (!value.empty() && value.front() == '/')
        return WithTrailingSlash(value);
    return WithTrailingSlash(HomeDirectory() + std::string(fallbackUnderHome));
}

} // namespace

std::string HomeDirectory()
{
    std::string home = Env("HOME");
    if (home.empty())
        home = PasswordHome();
    return WithTrailingSlash(home);
}

std::string ConfigHome()
{
    return XdgDirectory("XDG_CONFIG_HOME", ".config");
}

std::string DataHome()
{
    return XdgDirectory("XDG_DATA_HOME", ".local/share");
}

std::string AppConfigDirectory()
{
    return ConfigHome() + "helmora/";
}

std::string AppDataDirectory()
{
    return DataHome() + "helmora/";
}

std::string WithTrailingSlash(std::string_view directory)
{
    if (directory.empty())
        return {};
    std::size_t end = directory.find_last_not_of('/');
    if (end == std::string_view::npos)
        return "/";
    std::string out(directory.substr(0, end + 1));
    out += '/';
    return out;
}

bool HasTrailingSlash(std::string_view path)
{
    return !path.empty() && path.back() == '/';
}

std::string JoinPath(std::string_view directory, std::string_view name)
{
    if (directory.empty())
        return std::string(name);
    while (!name.empty() && name.front() == '/')
        name.remove_prefix(1);
    return WithTrailingSlash(directory) + std::string(name);
}

} // namespace pf
