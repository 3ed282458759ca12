// helmora-probe: the developers' window into the model and the chart engine.
// One subcommand per line of the table below; scripts and benchmarks call it.
#include "charts/bsb/BsbReader.h"
#include "charts/bsb/BsbRowDecoder.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/noaa/NOAAChartFactory.h"
#include "charts/noaa/NOAARasterGeometry.h"
#include "platform/core/Text.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// tools/ProbeNmea.cpp
int ProbeNmea(std::span<char*> args);

namespace {

struct Command {
    std::string_view name;
    std::string_view usage;
    int (*run)(std::span<char*> args);
};

int Help(std::span<char*>);
int ChartInfo(std::span<char*>);
int Decode(std::span<char*>);
int XyToLatLon(std::span<char*>);
int LatLonToXy(std::span<char*>);

constexpr Command kCommands[] = {
    {"help", "help                 this text", Help},
    {"chart-info", "chart-info FILE      size, projection, scale, palette and REF points of a BSB/KAP chart,\n"
                   "                       and how far its calibrations place the REF points", ChartInfo},
    {"decode", "decode FILE X Y W H ZOOM OUT\n"
               "                       the palette indices of chart pixels (X, Y) to (X+W, Y+H) (exclusive)\n"
               "                       at full size, sampled at ZOOM (1, 2, 4, ...), one byte a pixel, row by\n"
               "                       row, into OUT; the time it took goes to standard error", Decode},
    {"xy2ll", "xy2ll FILE X Y       the position of full-size image pixel (X, Y): LAT LON in degrees,\n"
              "                       longitude WEST-positive (as the program holds it), as the chart class\n"
              "                       the program would open the chart with converts it (Mercator grid or\n"
              "                       frame, polyconic)", XyToLatLon},
    {"ll2xy", "ll2xy FILE LAT LON   the full-size image pixel of a position, longitude WEST-positive:\n"
              "                       X Y rounded half away from zero, then the unrounded values", LatLonToXy},
    {"nmea", "nmea FILE            feeds an NMEA capture ('#' lines skipped) through the input layer into a\n"
             "                       stand-in boat: one line per value taken, 'fix LAT LON' (degrees, longitude\n"
             "                       WEST-positive) or 'ITEM VALUE STATE' (internal units); counts to stderr", ProbeNmea},
};

int Help(std::span<char*>)
{
    std::printf("usage: helmora-probe COMMAND [ARGS]\n\ncommands:\n");
    for (const Command& c : kCommands)
        std::printf("  %.*s\n", int(c.usage.size()), c.usage.data());
    return 0;
}

int Usage(std::string_view name)
{
    for (const Command& c : kCommands)
        if (c.name == name)
            std::fprintf(stderr, "usage: helmora-probe %.*s\n", int(c.usage.size()), c.usage.data());
    return 2;
}

// Reads a chart, printing why it was refused.
std::optional<bsb::BsbChartInfo> ReadChart(const char* path)
{
    bsb::BsbReadResult r = bsb::ReadBsbChart(path);
    for (const bsb::BsbMessage& w : r.warnings)
        std::fprintf(stderr, "warning: %s: %s\n", w.caption.c_str(), w.text.c_str());
    if (r.error) {
        std::fprintf(stderr, "refused: %s: %s\n", r.error->caption.c_str(), r.error->text.c_str());
        return std::nullopt;
    }
    if (!r.info) {
        std::fprintf(stderr, "cannot read %s: %s\n", path, std::strerror(r.errnoValue));
        return std::nullopt;
    }
    return std::move(r.info);
}

std::optional<std::int64_t> IntArg(const char* text)
{
    return pf::ParseInt(text);
}

int ChartInfo(std::span<char*> args)
{
    if (args.size() != 1)
        return Usage("chart-info");
    std::optional<bsb::BsbChartInfo> info = ReadChart(args[0]);
    if (!info)
        return 1;
    const bsb::BsbHeader& h = info->header;
    std::printf("number: %s\n", bsb::ChartNumber(args[0]).c_str());
    std::printf("title: %s\n", h.title.c_str());
    std::printf("size: %d x %d\n", h.rasterWidth, h.rasterHeight);
    std::printf("projection: %s\n", h.projection.c_str());
    std::printf("scale: %u\n", h.scale);
    std::printf("skew: %s\n", pf::Format("%.7f", h.skewDeg).c_str());
    std::printf("ifm: %d\n", h.ifm);
    std::printf("palette: %d\n", h.colorCount);
    std::printf("black-index: %d\n", int(h.BlackIndex()));
    std::printf("ref: %zu\n", h.refPixels.size());
    std::printf("ply: %zu\n", h.plyPositions.size());
    if (info->calibration) {
        const bsb::MercatorCalibration& c = *info->calibration;
        std::printf("fitted-skew: %s\n", pf::Format("%.7f", c.skewDeg).c_str());
        std::printf("fitted-ref-error-px: %s\n",
                    pf::Format("%.3f", bsb::MaxRefErrorPx(c, h.refPixels, h.refPositions)).c_str());
        std::optional<bsb::MercatorCalibration> x =
            bsb::ExtremePointCalibration(h.refPixels, h.refPositions, h.scale, h.skewDeg);
        if (x)
            std::printf("extreme-point-ref-error-px: %s\n",
                        pf::Format("%.3f", bsb::MaxRefErrorPx(*x, h.refPixels, h.refPositions)).c_str());
        else
            std::printf("extreme-point-ref-error-px: none (degenerate)\n");
        static const char* const kNames[] = {"NW", "NE", "SE", "SW"};
        // A skewed chart's record keeps only its NW corner's position (the others stay
        // undefined there); the probe prints where the calibration places each corner pixel.
        for (int i = 0; i < 4; ++i) {
            const bsb::Corner& k = info->corners[std::size_t(i)];
            const bsb::Position p = c.skewDeg != 0.0 ? c.PixelToPosition(k.pixel.x, k.pixel.y) : k.position;
            std::printf("corner-%s: %s %s %d %d\n", kNames[i], pf::Format("%.9f", p.lat).c_str(),
                        pf::Format("%.9f", p.lon).c_str(), k.pixel.x, k.pixel.y);
        }
    }
    return 0;
}

int Decode(std::span<char*> args)
{
    if (args.size() != 7)
        return Usage("decode");
    const auto start = std::chrono::steady_clock::now();
    std::optional<std::int64_t> x = IntArg(args[1]), y = IntArg(args[2]), w = IntArg(args[3]), h = IntArg(args[4]),
                                zoom = IntArg(args[5]);
    if (!x || !y || !w || !h || !zoom || *w < 1 || *h < 1 || *zoom < 1 || *zoom > 1024 || (*zoom & (*zoom - 1)) != 0
        || *x < 0 || *y < 0) {
        std::fprintf(stderr, "decode: X, Y >= 0, W, H >= 1 and ZOOM a power of two\n");
        return 2;
    }
    bsb::BsbFile file;
    if (file.Open(args[0]) != bsb::BsbFile::Status::Ok) {
        std::fprintf(stderr, "cannot open %s as a BSB/KAP file\n", args[0]);
        return 1;
    }
    std::optional<bsb::BsbChartInfo> info = ReadChart(args[0]);
    if (!info)
        return 1;
    const bsb::BsbHeader& hd = info->header;
    if (*x + *w > hd.rasterWidth || *y + *h > hd.rasterHeight) {
        std::fprintf(stderr, "decode: the window lies outside the %d x %d raster\n", hd.rasterWidth, hd.rasterHeight);
        return 2;
    }
    if (file.SetRowIndex(info->rowOffsets) != bsb::BsbFile::Status::Ok)
        return 1;
    const auto z = std::int32_t(*zoom);
    const auto cols = std::int32_t((*w + z - 1) / z), rows = std::int32_t((*h + z - 1) / z);
    std::vector<std::uint8_t> pixels(std::size_t(cols) * std::size_t(rows));
    bsb::RowCoding coding{hd.ColorShift(), hd.RunMask(), hd.BlackIndex(),
                          hd.IsPolyconic() ? bsb::Reduction::BlackWins : bsb::Reduction::Weighted,
                          std::uint8_t(std::clamp(hd.colorCount, 1, 256) - 1)};
    std::vector<std::uint8_t> buffer;
    std::vector<std::uint32_t> rowStart;
    bsb::DecodeStatus s = bsb::DecodeRows(file, coding, std::int32_t(*x), std::int32_t(*y), std::int32_t(*x + *w - 1),
                                          std::int32_t(*y + *h - 1), z, {pixels.data(), cols, cols, rows}, buffer,
                                          rowStart);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (s == bsb::DecodeStatus::ReadFailed || s == bsb::DecodeStatus::BadRequest) {
        std::fprintf(stderr, "decode: reading the rows failed\n");
        return 1;
    }
    if (s == bsb::DecodeStatus::DamagedRow)
        std::fprintf(stderr, "warning: a row is damaged (it ends before its end mark or has colours past the "
                             "palette)\n");
    std::ofstream out(args[6], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "decode: cannot write %s\n", args[6]);
        return 1;
    }
    std::fprintf(stderr, "decoded %d x %d in %s ms\n", cols, rows, pf::Format("%.3f", ms).c_str());
    return 0;
}

// A chart installed in place and opened as the program opens it: the chart manager's
// choice of class (the grid chart unless the chart needs a frame view, the polyconic chart
// for a polyconic one). Messages go to standard error.
struct OpenedChart {
    std::unique_ptr<CInstalledChartNOAARaster> record;
    std::unique_ptr<CChartBase> chart;
    const INOAARasterGeometry* geometry = nullptr;
};

std::optional<OpenedChart> OpenChart(const char* path)
{
    const std::filesystem::path p(path);
    OpenedChart o;
    o.record = InstallNOAAChartFile(p.parent_path(), p.parent_path(), p.filename().string(), true, nullptr);
    if (!o.record) {
        std::fprintf(stderr, "cannot install %s\n", path);
        return std::nullopt;
    }
    o.chart = CreateNOAAChartObject(o.record.get(), CHART_MODE_GRID);
    o.geometry = dynamic_cast<const INOAARasterGeometry*>(o.chart.get());
    if (!o.geometry) {
        std::fprintf(stderr, "no chart class opens %s charts\n", o.record->m_projection.c_str());
        return std::nullopt;
    }
    return o;
}

int XyToLatLon(std::span<char*> args)
{
    if (args.size() != 3)
        return Usage("xy2ll");
    std::optional<double> x = pf::ParseDouble(args[1]), y = pf::ParseDouble(args[2]);
    if (!x || !y)
        return Usage("xy2ll");
    std::optional<OpenedChart> o = OpenChart(args[0]);
    if (!o)
        return 1;
    const LatLon p = o->geometry->ImagePointToLatLon(*x, *y);
    std::printf("%s %s\n", pf::Format("%.10f", p.latitude).c_str(), pf::Format("%.10f", p.longitude).c_str());
    return 0;
}

int LatLonToXy(std::span<char*> args)
{
    if (args.size() != 3)
        return Usage("ll2xy");
    std::optional<double> lat = pf::ParseDouble(args[1]), lon = pf::ParseDouble(args[2]);
    if (!lat || !lon)
        return Usage("ll2xy");
    std::optional<OpenedChart> o = OpenChart(args[0]);
    if (!o)
        return 1;
    const NOAAImagePoint p = o->geometry->LatLonToImagePoint(LatLon(*lat, *lon));
    std::printf("%d %d %s %s\n", pf::RoundHalfAway(p.x), pf::RoundHalfAway(p.y), pf::Format("%.4f", p.x).c_str(),
                pf::Format("%.4f", p.y).c_str());
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)
        return Help({});
    for (const Command& c : kCommands)
        if (c.name == argv[1])
            return c.run(std::span<char*>(argv + 2, std::size_t(argc - 2)));
    std::fprintf(stderr, "helmora-probe: unknown command '%s' (try --help)\n", argv[1]);
    return 2;
}
