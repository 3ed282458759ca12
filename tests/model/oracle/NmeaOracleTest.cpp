// NMEA against real oracles: Debian's python3-nmea2 parses every sentence we build, the
// real device captures go through the probe and are checked against gpsd's decode and
// their own fields, and the rhumb line is checked against GeographicLib's RhumbSolve.
#include "model/nmea/NmeaAutopilot.h"
#include "model/nmea/NmeaRhumbLine.h"
#include "platform/core/Text.h"
#include "tests/model/nmea/NmeaSnapshots.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace helmora::test;
using namespace nmea_test;
namespace fs = std::filesystem;

namespace {

// An empty text gives no parts. Otherwise each separator ends a part, so empty fields between two
// separators are kept, which the column checks below depend on.
std::vector<std::string> Split(const std::string& text, char sep)
{
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, sep))
        out.push_back(part);
    // std::getline does not report the empty piece after a final separator, so it is added here:
    // "a\tb\t" must give three parts, or a sentence whose last field is empty would seem a field
    // short.
    if (!text.empty() && text.back() == sep)
        out.emplace_back();
    return out;
}

// The fields we meant, by sentence type.
using Meant = std::map<std::string, std::vector<std::string>>;

// Fields only, without address or checksum. Variation here is 15.5 E, so magnetic is true minus
// 15.5: bearing 0.0 T becomes 344.5 M and heading 10.0 T becomes 354.5 M. Kilometre values are
// knots or miles times 1.852, as 5.50 N to 10.19 K. The number of entries is also the number of
// sentences the builder must return.
const Meant kNorthbound = {
    {"AAM", {"V", "V", "0.200", "N", "BUOY 7"}},
    {"APA", {"A", "A", "0.100", "L", "N", "V", "V", "344.5", "M", "BUOY 7"}},
    {"APB", {"A", "A", "0.100", "L", "N", "V", "V", "344.5", "M", "BUOY 7", "344.5", "M", "344.5", "M"}},
    {"BEC", {"140709.25", "4745.0000", "N", "12215.0000", "W", "0.0", "T", "344.5", "M", "15.000", "N", "BUOY 7"}},
    {"BOD", {"0.0", "T", "344.5", "M", "BUOY 7", "START"}},
    {"BPI", {"140709.25", "4745.0000", "N", "12215.0000", "W", "0.0", "T", "344.5", "M", "15.000", "N", "BUOY 7"}},
    {"BWC", {"140709.25", "4745.0000", "N", "12215.0000", "W", "0.0", "T", "344.5", "M", "15.000", "N", "BUOY 7"}},
    {"BWR", {"140709.25", "4745.0000", "N", "12215.0000", "W", "0.0", "T", "344.5", "M", "15.000", "N", "BUOY 7"}},
    {"BWW", {"0.0", "T", "344.5", "M", "BUOY 7", "START"}},
    {"GLL", {"4730.0000", "N", "12215.0000", "W", "140709.25", "A"}},
    {"HDG", {"354.5", "", "", "15.5", "E"}},
    {"HDM", {"354.5", "M"}},
    {"HDT", {"10.0", "T"}},
    {"HSC", {"0.0", "T", "344.5", "M"}},
    {"RMA", {"A", "4730.0000", "N", "12215.0000", "W", "", "", "6.00", "5.0", "15.5", "E"}},
    {"RMB", {"A", "0.100", "L", "START", "BUOY 7", "4745.0000", "N", "12215.0000", "W", "15.000", "0.0", "5.00", "V"}},
    {"RMC", {"140709.25", "A", "4730.0000", "N", "12215.0000", "W", "6.00", "5.0", "050324", "15.5", "E"}},
    {"VHW", {"10.0", "T", "354.5", "M", "5.50", "N", "10.19", "K"}},
    {"VTG", {"5.0", "T", "349.5", "M", "6.00", "N", "11.11", "K"}},
    {"WCV", {"5.00", "N", "BUOY 7"}},
    {"WDC", {"15.000", "N", "BUOY 7"}},
    {"WDR", {"15.000", "N", "BUOY 7"}},
    {"WNC", {"30.000", "N", "55.560", "K", "BUOY 7", "START"}},
    {"WNR", {"30.000", "N", "55.560", "K", "BUOY 7", "START"}},
    {"WPL", {"4745.0000", "N", "12215.0000", "W", "BUOY 7"}},
    {"XTE", {"A", "A", "0.100", "L", "N"}},
    {"XTR", {"0.100", "L", "N"}},
    {"ZDA", {"140709.25", "05", "03", "2024", "00", "00"}},
};

// The opposite signs: variation 3.0 W is added, so 90.0 T becomes 93.0 M, and heading 200.0 M
// becomes 197.0 T. APA and APB carry true bearings, the closing speed is negative, and VHW keeps
// its units though its speeds are empty.
const Meant kEastbound = {
    {"AAM", {"V", "A", "0.054", "N", "E1"}},
    {"APA", {"A", "A", "0.250", "R", "N", "V", "A", "90.0", "T", "E1"}},
    {"APB", {"A", "A", "0.250", "R", "N", "V", "A", "90.0", "T", "E1", "90.0", "T", "90.0", "T"}},
    {"BEC", {"140709.25", "0000.0000", "N", "00100.0000", "E", "90.0", "T", "93.0", "M", "30.000", "N", "E1"}},
    {"BOD", {"90.0", "T", "93.0", "M", "E1", "S1"}},
    {"BPI", {"140709.25", "0000.0000", "N", "00100.0000", "E", "90.0", "T", "93.0", "M", "30.000", "N", "E1"}},
    {"BWC", {"140709.25", "0000.0000", "N", "00100.0000", "E", "90.0", "T", "93.0", "M", "30.000", "N", "E1"}},
    {"BWR", {"140709.25", "0000.0000", "N", "00100.0000", "E", "90.0", "T", "93.0", "M", "30.000", "N", "E1"}},
    {"BWW", {"0.0", "T", "3.0", "M", "E1", "S1"}},
    {"GLL", {"0000.0000", "N", "00030.0000", "E", "140709.25", "A"}},
    {"HDG", {"200.0", "", "", "3.0", "W"}},
    {"HDM", {"200.0", "M"}},
    {"HDT", {"197.0", "T"}},
    {"HSC", {"90.0", "T", "93.0", "M"}},
    {"RMA", {"A", "0000.0000", "N", "00030.0000", "E", "", "", "0.00", "271.0", "3.0", "W"}},
    {"RMB", {"A", "0.250", "R", "S1", "E1", "0000.0000", "N", "00100.0000", "E", "30.000", "90.0", "-2.00", "A"}},
    {"RMC", {"140709.25", "A", "0000.0000", "N", "00030.0000", "E", "0.00", "271.0", "050324", "3.0", "W"}},
    {"VHW", {"197.0", "T", "200.0", "M", "", "N", "", "K"}},
    {"VTG", {"271.0", "T", "274.0", "M", "0.00", "N", "0.00", "K"}},
    {"WCV", {"-2.00", "N", "E1"}},
    {"WDC", {"30.000", "N", "E1"}},
    {"WDR", {"30.000", "N", "E1"}},
    {"WNC", {"60.000", "N", "111.120", "K", "E1", "S1"}},
    {"WNR", {"60.000", "N", "111.120", "K", "E1", "S1"}},
    {"WPL", {"0000.0000", "N", "00100.0000", "E", "E1"}},
    {"XTE", {"A", "A", "0.250", "R", "N"}},
    {"XTR", {"0.250", "R", "N"}},
    {"ZDA", {"140709.25", "05", "03", "2024", "00", "00"}},
};

// The five types pynmea2 has no class for; it still checks their checksums.
bool WithoutParser(const std::string& type)
{
    return type == "BPI" || type == "WDC" || type == "WDR" || type == "WNR" || type == "XTR";
}

// Sends the whole batch through one parser process and compares its answer line by line, in order.
// An ASSERT that fails here leaves only this helper; the calling test goes on.
void ExpectPynmea2Reads(const std::vector<std::string>& sentences, const std::string& talker, const Meant& meant)
{
    std::string input;
    for (const std::string& s : sentences)
        input += s;
    ProcessResult r = RunProcess({Python(), (SourceDir() / "tests/model/oracle/nmea_parse.py").string()}, {.input = input});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> lines = Split(r.out, '\n');
    // The output ends in a newline, for which Split adds an empty last part; it must go before the
    // lines are counted against the sentences.
    if (!lines.empty() && lines.back().empty())
        lines.pop_back();
    ASSERT_EQ(lines.size(), sentences.size()) << r.out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(sentences[i]);
        std::vector<std::string> got = Split(lines[i], '\t');
        // Status, talker, type and field count come before the fields themselves, so four columns
        // are the least that the indexing below can work with.
        ASSERT_GE(got.size(), 4u) << lines[i];
        const std::string& type = got[2];
        EXPECT_EQ(got[0], WithoutParser(type) ? "unknown" : "ok") << lines[i];
        EXPECT_EQ(got[1], talker);
        auto it = meant.find(type);
        ASSERT_NE(it, meant.end()) << type;
        // This count has to be checked apart from the fields, because the resize below cuts extra
        // columns and pads missing ones with empty strings, which would hide a wrong number of
        // fields.
        EXPECT_EQ(got[3], std::to_string(it->second.size())) << "field count";
        std::vector<std::string> fields(got.begin() + 4, got.end());
        fields.resize(it->second.size());
        EXPECT_EQ(fields, it->second);
    }
}

} // namespace

TEST(NmeaOracle, Pynmea2ReadsEveryAutopilotSentenceAsMeant)
{
    std::vector<std::string> north = BuildAutopilotSentences(MagneticSettings(), NorthboundBoat(), kUtcMs);
    // The helper looks only at sentences that were built; this count is what notices one left out.
    ASSERT_EQ(north.size(), kNorthbound.size());
    ExpectPynmea2Reads(north, "EC", kNorthbound);

    std::vector<std::string> east = BuildAutopilotSentences(TrueSettingsBearingFromBoat(), EastboundBoat(), kUtcMs);
    ASSERT_EQ(east.size(), kEastbound.size());
    ExpectPynmea2Reads(east, "II", kEastbound);
}

TEST(NmeaOracle, Pynmea2ReadsTheStatusVFormsAndSanitisedNames)
{
    NmeaNavSnapshot none = NorthboundBoat();
    none.hasActiveMark = false;
    none.position = LatLon();
    std::vector<std::string> sentences = BuildAutopilotSentences(MagneticSettings(), none, kUtcMs);
    NmeaNavSnapshot named = NorthboundBoat();
    // Holds a two-byte UTF-8 letter and characters that NMEA reserves: a raw comma would split the
    // field and a raw asterisk would start the checksum early.
    named.markName = "\xc3\x8ele, *North* $1!";
    // Long enough to break the length limit if written whole: WNC with this name and the mark's
    // would take 107 characters.
    named.legStartName = std::string(60, 'L');
    for (std::string& s : BuildAutopilotSentences(MagneticSettings(), named, kUtcMs))
        sentences.push_back(std::move(s));

    std::string input;
    for (const std::string& s : sentences)
        input += s;
    ProcessResult r = RunProcess({Python(), (SourceDir() / "tests/model/oracle/nmea_parse.py").string()}, {.input = input});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> lines = Split(r.out, '\n');
    lines.pop_back();
    ASSERT_EQ(lines.size(), sentences.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(sentences[i]);
        EXPECT_NE(lines[i].substr(0, 5), "error") << lines[i];
        // NMEA 0183 allows 82 characters, counting the "$" and the closing CR LF.
        EXPECT_LE(sentences[i].size(), 82u);
        std::vector<std::string> got = Split(lines[i], '\t');
        if (got[2] == "WPL") {
            // The name is the last WPL field. Both bytes of the accented letter together become
            // one underscore, each reserved character becomes one of its own, and spaces stay.
            EXPECT_EQ(got.back(), "_le_ _North_ _1_");
        }
    }
}

TEST(NmeaOracle, RealCapturesAgreeWithGpsdAndWithTheirOwnFields)
{
    HELMORA_REQUIRE_FIXTURES(fixtures);
    // The script does the comparing, running the probe whose path comes first on the captures that
    // follow. Only its exit code is judged here, so its output is printed on failure.
    std::vector<std::string> argv = {Python(), (SourceDir() / "tests/model/oracle/nmea_fixtures.py").string(),
                                     BuiltProgram("helmora-probe").string()};
    for (const char* name :
         {"bundg_zeus_9.log", "garmin-geko201.log", "humminbird-M37.log", "magellan315.log", "sounder.log"}) {
        fs::path capture = fixtures / "nmea" / name;
        ASSERT_TRUE(fs::exists(capture)) << capture;
        ASSERT_TRUE(fs::exists(capture.string() + ".chk")) << capture;
        argv.push_back(capture.string());
    }
    ProcessResult r = RunProcess(argv, {.timeout = std::chrono::milliseconds(240000)});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

// The pairs include the awkward cases: crossing the 180 degree meridian, equal latitudes (where
// the usual rhumb formula becomes zero over zero), points near both poles, identical points, and
// longitudes exactly 180 degrees apart.
TEST(NmeaOracle, RhumbLineAgreesWithRhumbSolve)
{
    // Longitudes west-positive here; RhumbSolve wants them east-positive.
    const std::vector<std::pair<LatLon, LatLon>> pairs = {
        {{47.5, 122.25}, {47.75, 122.25}},   {{0, -0.5}, {0, -1}},          {{10, 20}, {-30, -150}},
        {{-33.9, -151.2}, {-41.3, -174.8}},  {{60, 179.5}, {61, -179.5}},   {{51.33, 1.42}, {51.33, -1.42}},
        {{89.9, 0}, {-89.9, 10}},            {{0.001, 0.001}, {0, 0}},      {{45, 45}, {45, 45}},
        {{-5, 90}, {5, -90}},
    };
    std::string input;
    for (const auto& [a, b] : pairs)
        input += pf::Format("%.12f %.12f %.12f %.12f\n", a.latitude, -a.longitude, b.latitude, -b.longitude);
    // Flattening 0 makes the ellipsoid a sphere, and with this radius a minute of arc is 1852 m.
    // The first pair, 15 minutes due north, is thus 27780 m.
    ProcessResult r = RunProcess({"RhumbSolve", "-i", "-e", "6366707.0195", "0", "-p", "9"}, {.input = input});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> lines = Split(r.out, '\n');
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        std::vector<std::string> f = Split(lines[i], ' ');
        ASSERT_GE(f.size(), 2u);
        double azimuth = *pf::ParseDouble(f[0]), metres = *pf::ParseDouble(f[1]);
        RangeBearing ours = ComputeRhumbRangeBearing(pairs[i].first, pairs[i].second);
        // The tolerance is in kilometres: 1 mm plus a ten-millionth of the distance, so about 3.8
        // mm for 27.78 km.
        EXPECT_NEAR(ours.distanceKm, metres / 1000, 1e-6 + metres * 1e-10);
        // Identical points have no direction to compare.
        if (metres > 1) {
            // RhumbSolve gives westerly azimuths as negative, ours run from 0 to 360. The
            // remainder folds whole turns away, so 270 against -90 differs by 0.
            double diff = std::remainder(ours.bearingDeg - azimuth, 360.0);
            EXPECT_NEAR(diff, 0, 1e-7);
        }
        // Outside the distance check on purpose: even for identical points the bearing must be in
        // range, and north is 0, not 360.
        EXPECT_GE(ours.bearingDeg, 0);
        EXPECT_LT(ours.bearingDeg, 360);
    }
}
