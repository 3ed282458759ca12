#pragma once
// The test environment: every test runs in a fresh temporary directory that is also
// its HOME and its XDG directories (for the test process and every child it starts),
// so no test touches a real home and no test sees another test's files.
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace helmora::test {

// The current test's own directory (HOME); created before the test, removed after it
// unless HELMORA_KEEP_TEST_DIRS is set.
const std::filesystem::path& TestDir();

// The project's source tree and the folder of built programs.
std::filesystem::path SourceDir();
std::filesystem::path BinDir();

// The shared fixtures (real charts and NMEA captures), or nothing when they are absent.
// HELMORA_FIXTURES overrides the default place beside the project.
std::optional<std::filesystem::path> FixturesDir();

// Debian's python3, which has the oracle modules (nmea2, shapely, PIL).
std::string Python();

// Installs the per-test directory listener; every test main calls it.
void InstallTestEnvironment();

} // namespace helmora::test

// Skips the current test, with the reason, when the shared fixtures are absent.
// Gives `dir`, the fixtures folder.
#define HELMORA_REQUIRE_FIXTURES(dir)                                                            \
    auto dir##_opt = ::helmora::test::FixturesDir();                                            \
    if (!dir##_opt)                                                                             \
        GTEST_SKIP() << "shared fixtures not found (set HELMORA_FIXTURES or provide "           \
                        "../shared/fixtures beside the project)";                               \
    const std::filesystem::path dir = *dir##_opt
