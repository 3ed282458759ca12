// helmora-fuzz-seeds DIR: the seed corpora of the fuzz targets, made by the tests' own
// writers, each target's in DIR/<target>/ (the real fixtures are read in place by the
// runs, not copied). Also makes DIR/../corpus/<target>/, where a run keeps what it finds.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/StateFile.h"
#include "charts/core/ChartBase.h"
#include "charts/manager/InstalledChartEmpty.h"
#include "charts/manager/InstalledChartList.h"
#include "charts/manager/InstalledChartMaptech.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/manager/ThumbNail.h"
#include "charts/noaa/NOAAChartFactory.h"
#include "platform/core/Archive.h"
#include "tests/charts/noaa/NOAAChartFixtures.h"
#include "tests/charts/support/KapWriter.h"
#include "tests/charts/support/MaptechWriter.h"
#include "tests/fuzz/FuzzNavEdits.h"
#include "tests/fuzz/FuzzNavModel.h"
#include "tests/fuzz/FuzzSupport.h"

namespace fs = std::filesystem;
using namespace helmora::test;
using namespace helmora::fuzz;

namespace {

fs::path g_out;

void Seed(const std::string& target, const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    fs::create_directories(g_out / target);
    fs::create_directories(g_out.parent_path() / "corpus" / target);
    std::ofstream(g_out / target / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<std::uint8_t> ViewStateOf(CChartBase& chart)
{
    std::vector<std::uint8_t> bytes;
    pf::Archive out(&bytes);
    chart.Serialize(out);
    out.Close();
    return bytes;
}

// KAP files of every run coding, north-up and skewed, Mercator and polyconic; their
// records, QuickViews and view states.
void ChartSeeds(InstalledChartList& records)
{
    const fs::path dir = WorkDir() / "seedcharts";
    fs::create_directories(dir);
    std::vector<std::pair<std::string, KapSpec>> kaps;
    for (int ifm = 1; ifm <= 7; ++ifm)
        kaps.emplace_back("ifm" + std::to_string(ifm), MercatorSpec(96, 64, ifm, std::min(1 << ifm, 20), 7 + ifm));
    PlaneChart small;
    small.width = 120;
    small.height = 90;
    PlaneChart skewed = small;
    skewed.skewDeg = 17.5;
    PlaneChart poly = PolyconicPlane(-87.532, 42.12, -87.6);
    poly.width = 120;
    poly.height = 90;
    kaps.emplace_back("plane", PlaneSpec(small));
    kaps.emplace_back("skewed", PlaneSpec(skewed));
    kaps.emplace_back("polyconic", PlaneSpec(poly));
    for (auto& [name, spec] : kaps) {
        const std::vector<std::uint8_t> bytes = KapBytes(spec);
        Seed("fuzz_bsb_chart", name + ".kap", bytes);
        WriteKap(dir / (name + ".KAP"), spec);
        std::unique_ptr<CInstalledChartNOAARaster> rec = InstallNOAAChartFile(dir, WorkDir(), name + ".KAP", true, nullptr);
        if (!rec)
            continue;
        if (CThumbNail().CreateQuickView(name + ".BMP", *rec))
            Seed("fuzz_quickview", name + ".bmp", ReadFileBytes(rec->m_quickViewPath));
        for (std::int32_t mode : {CHART_MODE_GRID, CHART_MODE_FRAME})
            if (auto chart = OpenChart(*rec, mode)) {
                chart->SetScaleZoom(chart->Scale() * 2, 2);
                Seed("fuzz_view_states", name + "-" + std::to_string(mode) + ".state", ViewStateOf(*chart));
            }
        records.Append(std::move(rec));
    }
}

// Maptech headers with a tile: Mercator and polyconic.
void MaptechSeeds(InstalledChartList& records)
{
    const MaptechPalette palette = DistinctPalette();
    for (std::int16_t projection : {std::int16_t(1), std::int16_t(2)}) {
        MaptechHeaderSpec spec;
        spec.projectionCode = projection;
        spec.tileWidth = 64;
        spec.tileHeight = 48;
        spec.lastColumn = 'B';
        spec.rowsText = "02";
        std::vector<std::uint8_t> bytes = MaptechHeaderBytes(spec);
        const std::vector<std::uint8_t> tile = PcxTileBytes(PatternMosaic(64, 48, 3), 64, 48, palette);
        bytes.insert(bytes.end(), tile.begin(), tile.end());
        Seed("fuzz_maptech_chart", "projection" + std::to_string(projection) + ".hdr", bytes);
        MaptechTestChart chart =
            MakeMaptechTestChart(WorkDir() / ("m" + std::to_string(projection)), "SEED1234", spec, 5);
        if (!chart.record)
            continue;
        for (std::int32_t mode : {CHART_MODE_GRID, CHART_MODE_FRAME})
            if (auto opened = OpenChart(*chart.record, mode))
                Seed("fuzz_view_states", "maptech" + std::to_string(projection) + "-" + std::to_string(mode) + ".state",
                     ViewStateOf(*opened));
        records.Append(std::move(chart.record));
    }
}

void RecordSeeds(InstalledChartList& records)
{
    records.Append(std::make_unique<CInstalledChartEmpty>());
    std::vector<std::uint8_t> bytes;
    {
        pf::Archive out(&bytes);
        records.Serialize(out);
        out.Close();
    }
    Seed("fuzz_chart_records", "installed.dat", bytes);
}

void NmeaSeeds()
{
    const std::string lines =
        "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n"
        "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
        "$GPGLL,4916.45,N,12311.12,W,225444,A,*1D\r\n"
        "$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K*48\r\n"
        "$SDDBT,36.9,f,11.2,M,6.1,F*3B\r\n"
        "$IIMWV,045.0,R,12.5,N,A*36\r\n"
        "$IIHDG,101.1,,,7.1,W*3C\r\n";
    Seed("fuzz_nmea_input", "sentences.log", std::vector<std::uint8_t>(lines.begin(), lines.end()));
}

// The every-kind model's file, and the edits that make its two sides of an ownership
// disagree.
void NavigationSeeds()
{
    Seed("fuzz_navdb_bytes", "everykind.mdb", ReadFileBytes(EveryKindDatabase()));
    struct Shape {
        const char* name;
        std::vector<std::vector<std::uint8_t>> edits;
    };
    const Shape shapes[] = {
        {"member-0", {EncodeEdit(EditOp::Delete, "member", 0, "mark", 0)}},
        {"member-5", {EncodeEdit(EditOp::Delete, "member", 5, "mark", 0)}},
        {"member-9", {EncodeEdit(EditOp::Delete, "member", 9, "mark", 0)}},
        {"member-13", {EncodeEdit(EditOp::Delete, "member", 13, "mark", 0)}},
        {"owner-0", {EncodeEdit(EditOp::Delete, "mark_owner", 0, "owner", 0)}},
        {"owner-3", {EncodeEdit(EditOp::Delete, "mark_owner", 3, "owner", 0)}},
        {"member-is-boat", {EncodeEdit(EditOp::Set, "member", 1, "mark", 0)}},
        {"member-copy-boat", {EncodeEdit(EditOp::Copy, "member", 2, "seq", -99)}},
        {"boundary-of-mark", {EncodeEdit(EditOp::Set, "boundary_mark", 0, "boundary", 2)}},
        {"line-of-mark", {EncodeEdit(EditOp::Set, "range_bearing_mark", 0, "line", 3)}},
        {"anchored", {EncodeEdit(EditOp::Delete, "anchored_line", 0, "line", 0)}},
        {"object-gone", {EncodeEdit(EditOp::Delete, "object", 4, "id", 0)}},
    };
    for (const Shape& s : shapes) {
        std::vector<std::uint8_t> bytes;
        for (const auto& e : s.edits)
            bytes.insert(bytes.end(), e.begin(), e.end());
        Seed("fuzz_navdb_edits", std::string(s.name) + ".edits", bytes);
    }
}

} // namespace

// The chart windows of a state file: a NOAA Mercator chart (as fuzz_state_file installs
// it) at zoom 2 in both modes, and the plotting grid.
void StateFileSeeds()
{
    const fs::path dir = WorkDir() / "statefile-seeds";
    fs::create_directories(dir);
    WriteKap(dir / "MERC.KAP", PlaneSpec(PlaneChart{}));
    std::vector<std::unique_ptr<CInstalledChart>> records;
    if (auto rec = InstallNOAAChartFile(dir, WorkDir(), "MERC.KAP", true, nullptr))
        records.push_back(std::move(rec));
    records.push_back(std::make_unique<CInstalledChartEmpty>());
    std::vector<std::uint8_t> bytes;
    {
        pf::Archive ar(&bytes);
        ar.WriteInt32(std::int32_t(records.size() + 1));
        int i = 0;
        for (const auto& record : records)
            for (std::int32_t mode : {CHART_MODE_GRID, CHART_MODE_FRAME}) {
                auto chart = OpenChart(*record, mode);
                if (!chart || (i > 0 && mode == CHART_MODE_FRAME))
                    continue;
                chart->SetScaleZoom(chart->Scale() * 2, 2);
                SavedWindowHeader header;
                header.placement.normal = {10 * i, 20 * i, 400 + 10 * i, 300 + 20 * i};
                header.name = record->m_name;
                header.frameMode = mode;
                WriteSavedWindowHeader(ar, header);
                chart->Serialize(ar);
                SavedViewValues values;
                values.effectiveScale = std::int32_t(chart->Scale()) * 2;
                values.center = {200, 150};
                values.client = {0, 0, 400, 300};
                values.quickView = {190, 150, 400, 300};
                values.quickViewShown = 1;
                values.quickViewAnchor = 4;
                WriteSavedViewValues(ar, values);
                ++i;
            }
        ar.Close();
    }
    Seed("fuzz_state_file", "windows.state", bytes);
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: helmora-fuzz-seeds DIR\n");
        return 2;
    }
    g_out = fs::absolute(argv[1]);
    InitProcess();
    InstalledChartList records;
    ChartSeeds(records);
    MaptechSeeds(records);
    RecordSeeds(records);
    NmeaSeeds();
    NavigationSeeds();
    StateFileSeeds();
    return 0;
}
