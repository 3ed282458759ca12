// The Marks and Tracks pages' rows from real receiver captures fed to the program's boat:
// the start values and distances of the Marks page after a Humminbird capture, and a track
// recorded from a Magellan capture, against gpsd's decodes (the captures' .chk files) and
// GeographicLib. Skipped without the shared fixtures.
#include "planbook/PPPlanMarks.h"

#include "model/core/AppSettings.h"
#include "model/core/UnitSettings.h"
#include "model/core/UpdateHints.h"
#include "model/nmea/NmeaHintPoster.h"
#include "model/nmea/NmeaInput.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavTrack.h"
#include "planbook/plan/TrackRow.h"
#include "platform/core/Text.h"
#include "platform/widgets/ListBox.h"
#include "platform/widgets/PropertySheet.h"
#include "sheets/controls/CorvexEdit.h"
#include "tests/model/vessel/VesselTestSupport.h"
#include "tests/planbook/plan/PlanTestSupport.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

#include <QApplication>

namespace {

// A knot is 1852 m an hour, so 1 m/s is 3600 / 1852, about 1.944 knots.
constexpr double kMpsToKnots = 3600.0 / 1852.0;

// Passes broadcast hints on to one page. While page is null they are dropped, so the receiver can
// be registered before a test has built its page.
class PageReceiver : public IUpdateHintReceiver {
public:
    void OnUpdateHint(const IUpdateHintReceiver*, int hint, void* object) override
    {
        if (page)
            page->OnNavUpdate(hint, object);
    }
    CPlanBookPage* page = nullptr;
};

// gpsd's fixes of a capture, in order: positions (west-positive longitudes) and speeds.
struct GpsdFix {
    std::optional<LatLon> position;
    std::optional<double> speedMps;
};

// Reads the number behind the first "key": in the line, or nothing if the key is absent. The
// quotes and the colon are part of the search, so "lat" does not match a longer key. stod stops at
// the comma or brace after the number and throws if there is no number.
std::optional<double> JsonNumber(const std::string& line, const std::string& key)
{
    const std::string k = "\"" + key + "\":";
    const std::size_t at = line.find(k);
    if (at == std::string::npos)
        return std::nullopt;
    return std::stod(line.substr(at + k.size()));
}

std::vector<GpsdFix> GpsdFixes(const std::filesystem::path& chk)
{
    std::vector<GpsdFix> fixes;
    std::ifstream in(chk);
    std::string line;
    while (std::getline(in, line)) {
        // Only reports that begin with the TPV class count; other lines of the .chk file, raw
        // sentences among them, are passed over.
        if (line.rfind("{\"class\":\"TPV\"", 0) != 0)
            continue;
        GpsdFix fix;
        const auto lat = JsonNumber(line, "lat"), lon = JsonNumber(line, "lon");
        // A position needs both coordinates. The longitude changes sign because gpsd counts east
        // as positive and LatLon here counts west. A report without a position still gives an
        // entry, with that field empty.
        if (lat && lon)
            fix.position = LatLon(*lat, -*lon);
        fix.speedMps = JsonNumber(line, "speed");
        fixes.push_back(fix);
    }
    return fixes;
}

std::vector<std::string> Sentences(const std::filesystem::path& log)
{
    std::vector<std::string> out;
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        // getline leaves the carriage return of a CR LF ending in the line; it is cut off so that
        // the sentence ends at its last character. Lines that do not start with $ are left out.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == '$')
            out.push_back(line);
    }
    return out;
}

// GeodSolve -i on the navigation sphere: the distances in km.
std::vector<double> GeodDistances(const std::vector<std::pair<LatLon, LatLon>>& pairs)
{
    std::vector<double> km;
    for (const plantest::Geod& g : plantest::GeodInverse(pairs))
        km.push_back(g.distanceKm);
    return km;
}

// "44 26.121 N" / "071 40.556 W" as the test writes a position: minutes cut to thousandths,
// as the display form of positions has it.
std::string Degrees(double value, int digits, char positive, char negative)
{
    const double magnitude = std::fabs(value);
    const int degrees = int(magnitude);
    // The small addition makes up for binary rounding before the cut. 44.4 is stored slightly
    // below its value, so its fraction times 60000 comes to 23999.9999..., which floor alone would
    // turn into 23.999 minutes; with the addition it is 24.000.
    const long thousandths = long(std::floor((magnitude - degrees) * 60000.0 + 1e-6));
    return pf::Format("%0*d %02ld.%03ld %c", digits, degrees, thousandths / 1000, thousandths % 1000,
                      value >= 0 ? positive : negative);
}

// Joins the whole path from a receiver to a page: a sentence goes into the input, the input writes
// to the boat's sink and reports to the poster, and the hints that come out of the queue reach the
// page through the receiver. The units are nautical unless a test replaces them.
class CaptureRowsTest : public vesseltest::VesselFixture {
protected:
    void SetUp() override
    {
        VesselFixture::SetUp();
        // The unit choice is stored before the unit settings are built from it.
        g_pSettings->SetValue(AppSetting::StandardUnits, "NNN");
        units = std::make_unique<CUnitSettings>(*g_pSettings);
        g_pUnits = units.get();
        SetDocumentViewsProvider([this] { return std::vector<IUpdateHintReceiver*>{&receiver}; });
        poster = std::make_unique<CNmeaHintPoster>();
        input = std::make_unique<CNmeaInput>(boat->NmeaSink(), *poster);
        input->ApplySettings(*g_pSettings);
    }
    void TearDown() override
    {
        // The page is a local of the test and is already destroyed here, so the receiver lets go
        // of it before anything below can broadcast a hint.
        receiver.page = nullptr;
        // The input was given a reference to the poster, so it has to go first.
        input.reset();
        poster.reset();
        SetDocumentViewsProvider({});
        // The global pointer is cleared before the object behind it is destroyed.
        g_pUnits = nullptr;
        units.reset();
        VesselFixture::TearDown();
    }
    std::unique_ptr<CUnitSettings> units;
    PageReceiver receiver;
    std::unique_ptr<CNmeaHintPoster> poster;
    std::unique_ptr<CNmeaInput> input;
    helmora::test::ScriptedMessageBoxes boxes;
};

TEST_F(CaptureRowsTest, TheMarksPageFollowsAHumminbirdCapture)
{
    HELMORA_REQUIRE_FIXTURES(fixtures);
    const auto log = fixtures / "nmea" / "humminbird-M37.log";
    if (!std::filesystem::exists(log) || !std::filesystem::exists(log.string() + ".chk"))
        GTEST_SKIP() << "humminbird-M37.log and its .chk are not in the fixtures";
    const std::vector<LatLon> marks = {{44.45, 71.7}, {44.40, 71.6}, {44.5, 71.65}};
    for (std::size_t i = 0; i < marks.size(); ++i)
        MakeMark(marks[i], pf::Format("Mark %zu", i));
    QWidget host;
    auto* sheet = new pf::PropertySheet(pf::PropertySheet::Form::Embedded, "PlanBook", &host);
    // Takes index 0, so that the Marks page is index 1 and is opened by a change of page.
    CPlanBookPage other(215);
    CPPPlanMarks page;
    sheet->AddPage(&other);
    sheet->AddPage(&page);
    host.show();
    sheet->SetActivePage(1);
    QApplication::processEvents();
    receiver.page = &page;
    for (const std::string& sentence : Sentences(log)) {
        // The queue is drained after each sentence, so the page follows the capture step by step
        // instead of seeing its end alone.
        input->Feed(sentence, 1);
        ProcessPendingHints();
    }
    ProcessPendingHints();

    std::optional<LatLon> last;
    std::optional<double> speed;
    // Position and speed are kept separately because one report may carry one without the other.
    // What remains is the last known value of both, which is what the edits should show after the
    // last sentence.
    for (const GpsdFix& fix : GpsdFixes(log.string() + ".chk")) {
        if (fix.position)
            last = fix.position;
        if (fix.speedMps)
            speed = fix.speedMps;
    }
    ASSERT_TRUE(last && speed);
    EXPECT_EQ(page.Edit(CPPPlanMarks::kIdLatitude)->text().toStdString(), Degrees(last->latitude, 2, 'N', 'S'));
    EXPECT_EQ(page.Edit(CPPPlanMarks::kIdLongitude)->text().toStdString(), Degrees(last->longitude, 3, 'W', 'E'));
    EXPECT_EQ(page.Edit(CPPPlanMarks::kIdSog)->text().toStdString(), pf::Format("%.1f", *speed * kMpsToKnots));
    std::vector<std::pair<LatLon, LatLon>> legs;
    for (const LatLon& m : marks)
        legs.push_back({*last, m});
    const std::vector<double> km = GeodDistances(legs);
    ASSERT_EQ(km.size(), marks.size());
    ASSERT_EQ(page.MarkList()->GetCount(), 3);
    // Row i belongs to marks[i] because the names Mark 0 to Mark 2 sort in the order the marks
    // were made.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::string row = page.MarkList()->GetText(i);
        // The distance is padded and cut to nine characters: 1.852 km becomes " 1.000 nm", and
        // 185.2 km would lose its last letter, "100.000 n".
        EXPECT_NE(row.find(pf::Format("%9.9s", pf::Format("%.3f nm", km[std::size_t(i)] / 1.852).c_str())),
                  std::string::npos)
            << row;
    }
}

TEST_F(CaptureRowsTest, ATrackRecordedFromAMagellanCaptureHasGpsdsFixesAndLength)
{
    HELMORA_REQUIRE_FIXTURES(fixtures);
    const auto log = fixtures / "nmea" / "magellan315.log";
    if (!std::filesystem::exists(log) || !std::filesystem::exists(log.string() + ".chk"))
        GTEST_SKIP() << "magellan315.log and its .chk are not in the fixtures";
    auto* track = g_pNavObjects->CreateNavObject<CNavTrack>();
    track->InitNew("Magellan", CNavObjRef(static_cast<CNavObject*>(boat)));
    LatLon previous;
    for (const std::string& sentence : Sentences(log)) {
        input->Feed(sentence, 1);
        ProcessPendingHints();
        const LatLon here = boat->GetPosition();
        // Several sentences can report the same fix, so a point is added only when the boat's
        // position differs from the last one recorded.
        if (!here.IsUndefined() && !(here == previous)) {
            track->AppendPoint(here);
            previous = here;
        }
    }
    // gpsd's positions, one for each change.
    std::vector<LatLon> fixes;
    // The same rule for gpsd's list, where a change means more than 1e-8 degrees, about a
    // millimetre of latitude. Both sides then have one point per change and the counts can be
    // compared.
    for (const GpsdFix& fix : GpsdFixes(log.string() + ".chk"))
        if (fix.position && (fixes.empty() || std::abs(fixes.back().latitude - fix.position->latitude) > 1e-8 ||
                             std::abs(fixes.back().longitude - fix.position->longitude) > 1e-8))
            fixes.push_back(*fix.position);
    ASSERT_GE(fixes.size(), 2u);
    std::vector<std::pair<LatLon, LatLon>> legs;
    // n fixes give n - 1 legs; the check above guarantees at least one.
    for (std::size_t i = 1; i < fixes.size(); ++i)
        legs.push_back({fixes[i - 1], fixes[i]});
    double km = 0;
    for (double d : GeodDistances(legs))
        km += d;
    // The same track is formatted in both unit systems: 10 km must read 10.0 km and then 5.4 nm.
    for (const auto& [code, perKm, name] : {std::tuple{"MMM", 1.0, "km"}, std::tuple{"NNN", 1 / 1.852, "nm"}}) {
        SCOPED_TRACE(code);
        g_pSettings->SetValue(AppSetting::StandardUnits, code);
        // The assignment destroys the settings g_pUnits still points to, so the pointer has to be
        // set again before a row is formatted.
        units = std::make_unique<CUnitSettings>(*g_pSettings);
        g_pUnits = units.get();
        const std::string row = FormatTrackRow(*track);
        // The tabs on both sides tie the match to a whole field, so the count cannot be found
        // inside another number.
        EXPECT_NE(row.find(pf::Format("\t%5d\t", int(fixes.size()))), std::string::npos) << row;
        EXPECT_NE(row.find(pf::Format("%5.1f %-5.5s", km * perKm, name)), std::string::npos) << row;
    }
}

} // namespace
