#include "platform/core/Paths.h"

#include <cstdlib>
#include <optional>
#include <string>

#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

void SetOrUnset(const char* name, const std::optional<std::string>& value)
{
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

std::string PasswordHome()
{
    passwd* pw = ::getpwuid(::getuid());
    return pw && pw->pw_dir ? std::string(pw->pw_dir) : std::string("/");
}

} // namespace

// The directories follow the environment of the moment, with the base-directory rules'
// fallbacks; tests change these variables between calls, so nothing may be cached.
TEST(Paths, DirectoriesFollowTheEnvironmentAtEachCall)
{
    struct Case {
        const char* name;
        std::optional<std::string> home, configHome, dataHome;
        std::string config, data;
    };
    std::string pwHome = PasswordHome();
    std::string pwHomeSlash = pwHome == "/" ? "/" : pwHome + "/";
    const Case cases[] = {
        {"both set", "/h/u", "/c/x", "/d/y", "/c/x/", "/d/y/"},
        {"trailing slashes", "/h/u/", "/c/x//", "/d/y/", "/c/x/", "/d/y/"},
        {"unset", "/h/u", std::nullopt, std::nullopt, "/h/u/.config/", "/h/u/.local/share/"},
        {"empty", "/h/u", "", "", "/h/u/.config/", "/h/u/.local/share/"},
        {"relative is ignored", "/h/u", "rel/conf", "./data", "/h/u/.config/", "/h/u/.local/share/"},
        {"no HOME", std::nullopt, std::nullopt, std::nullopt, pwHomeSlash + ".config/", pwHomeSlash + ".local/share/"},
        {"empty HOME", "", std::nullopt, "/d", pwHomeSlash + ".config/", "/d/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetOrUnset("HOME", c.home);
        SetOrUnset("XDG_CONFIG_HOME", c.configHome);
        SetOrUnset("XDG_DATA_HOME", c.dataHome);
        EXPECT_EQ(pf::ConfigHome(), c.config);
        EXPECT_EQ(pf::DataHome(), c.data);
        EXPECT_EQ(pf::AppConfigDirectory(), c.config + "helmora/");
        EXPECT_EQ(pf::AppDataDirectory(), c.data + "helmora/");
        EXPECT_TRUE(pf::HasTrailingSlash(pf::HomeDirectory()));
    }
}

TEST(Paths, TrailingSlashAndJoin)
{
    struct Case {
        const char* in;
        const char* withSlash;
    };
    const Case slashes[] = {{"", ""}, {"/", "/"}, {"///", "/"}, {"a", "a/"}, {"a/", "a/"}, {"a//", "a/"}, {"/x/y", "/x/y/"}};
    for (const Case& c : slashes) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(pf::WithTrailingSlash(c.in), c.withSlash);
        EXPECT_EQ(pf::HasTrailingSlash(c.withSlash), *c.withSlash != '\0');
    }
    EXPECT_EQ(pf::JoinPath("/a/b", "c.ini"), "/a/b/c.ini");
    EXPECT_EQ(pf::JoinPath("/a/b/", "/c.ini"), "/a/b/c.ini");
    EXPECT_EQ(pf::JoinPath("", "c.ini"), "c.ini");
    EXPECT_FALSE(pf::HasTrailingSlash("/a/b"));
}
