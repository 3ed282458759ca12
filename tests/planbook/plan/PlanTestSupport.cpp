/*
 * Gives the plan tests fixed surroundings and answers worked out independently of the code under
 * test. The fixture pins the time zone and units around each test, while the reference functions
 * run the date and GeodSolve programs as child processes and parse what they print. GeodInverse
 * takes positions in the program's own form and converts signs and units on the way out and back.
 * Fields splits a formatted row so that its columns can be compared with those answers.
 */
#include "tests/planbook/plan/PlanTestSupport.h"

#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/core/Text.h"
#include "tests/support/Subprocess.h"

namespace plantest {

// Remembers whether TZ was set at all, since the destructor must tell a restored value from a
// variable to remove. Nested scopes therefore unwind correctly.
ScopedTimeZone::ScopedTimeZone(const char* zone)
{
    if (const char* tz = std::getenv("TZ"))
        m_previous = tz;
    ::setenv("TZ", zone, 1);
    ::tzset();
}

ScopedTimeZone::~ScopedTimeZone()
{
    if (m_previous)
        ::setenv("TZ", m_previous->c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

void PlanFixture::SetUp()
{
    VesselFixture::SetUp();
    zone = std::make_unique<ScopedTimeZone>("UTC");
    UseUnits("MMM");
}

// The global pointer is cleared before the units are freed, and the zone is restored before the
// base fixture ends.
void PlanFixture::TearDown()
{
    g_pUnits = nullptr;
    units.reset();
    zone.reset();
    VesselFixture::TearDown();
}

// Can be called again within a test. The code is stored first because the new CUnitSettings is
// built from the settings.
void PlanFixture::UseUnits(const char* code)
{
    g_pUnits = nullptr;
    units.reset();
    g_pSettings->SetValue(AppSetting::StandardUnits, code);
    units = std::make_unique<CUnitSettings>(*g_pSettings);
    g_pUnits = units.get();
}

std::string DateOf(std::time_t t, const std::string& zone, const std::string& format)
{
    helmora::test::ProcessOptions options;
    // The zone applies to the child process alone, and the C locale keeps its output independent
    // of the machine.
    options.env = {{"TZ", zone}, {"LC_ALL", "C"}};
    const auto r = helmora::test::RunProcess({"date", "-d", "@" + std::to_string(t), "+" + format}, options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string out = r.out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

std::time_t DateSeconds(const std::string& localText, const std::string& zone)
{
    helmora::test::ProcessOptions options;
    options.env = {{"TZ", zone}, {"LC_ALL", "C"}};
    const auto r = helmora::test::RunProcess({"date", "-d", localText, "+%s"}, options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return std::time_t(std::stoll(r.out));
}

std::vector<Geod> GeodInverse(const std::vector<std::pair<LatLon, LatLon>>& pairs)
{
    std::string input;
    // LatLon counts west longitudes as positive and GeodSolve counts east, so both longitudes
    // change sign.
    for (const auto& [a, b] : pairs)
        input += pf::Format("%.12f %.12f %.12f %.12f\n", a.latitude, -a.longitude, b.latitude, -b.longitude);
    helmora::test::ProcessOptions options;
    options.input = input;
    // Solves the inverse problem on an earth with flattening 0, a sphere; each output line holds
    // both azimuths and the distance in metres.
    const auto r = helmora::test::RunProcess({"GeodSolve", "-i", "-e", "6366707.0195", "0", "-p", "9"}, options);
    EXPECT_EQ(r.exitCode, 0) << "GeodSolve (geographiclib-tools): " << r.err;
    std::vector<Geod> out;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        double azi1 = 0, azi2 = 0, s12 = 0;
        words >> azi1 >> azi2 >> s12;
        // Turns -90 into 270, and a course due north from 0 into 360.
        double azimuth = std::fmod(azi1 + 360, 360);
        if (azimuth <= 0)
            azimuth = 360;
        out.push_back({azimuth, s12 / 1000});
    }
    return out;
}

// Keeps empty fields, so a row with four tabs always gives five; an empty row gives one empty
// field.
std::vector<std::string> Fields(const std::string& row)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = row.find('\t', start);
        fields.push_back(row.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

} // namespace plantest
