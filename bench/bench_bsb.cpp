// BSB/KAP reader benchmarks: reading a chart as installation does, opening it for a view
// from what installation kept (no header), decoding a window at full size (from each
// row's start, and the first time through the row entries), the whole chart at full size
// into fresh memory and the whole chart reduced; the decodes on one thread (second
// argument 0) and on the pool (1). The charts are the shared fixtures (HELMORA_FIXTURES,
// or ../shared/fixtures beside the source tree); a missing chart skips its benchmark.
// bench/gdal_decode.py times GDAL's decode of the same charts.
#include "charts/bsb/BsbReader.h"
#include "charts/bsb/BsbRowDecoder.h"
#include "charts/core/ChartFiles.h"
#include "charts/noaa/NOAARowEntries.h"
#include "platform/core/ParallelBands.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

namespace fs = std::filesystem;

namespace {

using bench::Fixture;

const char* const kCharts[] = {"noaa/14926_31.KAP", "linz/NZ61401.KAP"};

// What an installed chart keeps for opening: the header values and the row index.
struct Installed {
    fs::path path;
    bsb::BsbChartInfo info;
};

std::optional<Installed> Install(benchmark::State& state)
{
    fs::path p = Fixture(kCharts[state.range(0)]);
    bsb::BsbReadResult r = bsb::ReadBsbChart(p);
    if (!r.info) {
        state.SkipWithError(("cannot read " + p.string()).c_str());
        return std::nullopt;
    }
    state.SetLabel(p.filename().string());
    return Installed{p, std::move(*r.info)};
}

bsb::RowCoding Coding(const bsb::BsbHeader& h)
{
    return {h.ColorShift(), h.RunMask(), h.BlackIndex(),
            h.IsPolyconic() ? bsb::Reduction::BlackWins : bsb::Reduction::Weighted,
            std::uint8_t(std::clamp(h.colorCount, 1, 256) - 1)};
}

void BM_ReadForInstall(benchmark::State& state)
{
    std::optional<Installed> chart = Install(state);
    if (!chart)
        return;
    for (auto _ : state) {
        bsb::BsbReadResult r = bsb::ReadBsbChart(chart->path);
        benchmark::DoNotOptimize(r.info->rowOffsets.data());
    }
}

void BM_OpenForView(benchmark::State& state)
{
    std::optional<Installed> chart = Install(state);
    if (!chart)
        return;
    for (auto _ : state) {
        bsb::BsbFile file;
        file.Open(chart->path);
        file.ReadRowIndex(chart->info.header.rasterHeight);
        benchmark::DoNotOptimize(file.RowOffsets().data());
    }
}

// The pool's threads as the benchmark's second argument asks, for the benchmark's length.
struct Threads {
    explicit Threads(const benchmark::State& state) : was(pf::ParallelWorkers())
    {
        pf::SetParallelWorkers(state.range(1) ? 7 : 0);
    }
    ~Threads() { pf::SetParallelWorkers(was); }
    int was;
};

// An installed chart opened for decoding as a chart view opens it (from the row index that
// installation kept), with the pool's threads the second argument asks for; `chart` is
// empty (and the benchmark skipped) when the chart cannot be read.
struct Decoding {
    explicit Decoding(benchmark::State& state) : chart(Install(state))
    {
        if (!chart)
            return;
        threads.emplace(state);
        file.Open(chart->path);
        file.SetRowIndex(chart->info.rowOffsets);
    }
    const bsb::BsbHeader& Header() const { return chart->info.header; }
    std::optional<Installed> chart;
    std::optional<Threads> threads;
    bsb::BsbFile file;
};

// The 1280 x 1024 window in the middle of the chart, and the image it decodes into.
struct MiddleWindow {
    explicit MiddleWindow(const bsb::BsbHeader& h)
        : x((h.rasterWidth - w) / 2), y((h.rasterHeight - hh) / 2), image(std::size_t(w) * hh)
    {
    }
    static constexpr std::int32_t w = 1280, hh = 1024;
    std::int32_t x, y;
    std::vector<std::uint8_t> image;
};

// A 1280 x 1024 window in the middle of the chart at full size, read as a chart view without
// row entries reads its rows.
void BM_DecodeWindow(benchmark::State& state)
{
    Decoding d(state);
    if (!d.chart)
        return;
    const bsb::BsbHeader& h = d.Header();
    MiddleWindow m(h);
    std::vector<std::uint32_t> starts;
    for (auto _ : state) {
        bsb::DecodeRows(d.file, Coding(h), m.x, m.y, m.x + m.w - 1, m.y + m.hh - 1, 1, {m.image.data(), m.w, m.w, m.hh},
                        ChartReadBuffer, starts);
        benchmark::DoNotOptimize(m.image.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(m.w) * m.hh);
}

// The same window the first time a chart view shows it: through row entries not learnt yet.
void BM_FirstWindowThroughEntries(benchmark::State& state)
{
    Decoding d(state);
    if (!d.chart)
        return;
    const bsb::BsbHeader& h = d.Header();
    MiddleWindow m(h);
    std::vector<std::uint32_t> starts;
    noaa::RowEntries entries;
    for (auto _ : state) {
        entries.Reset(h.rasterHeight, h.rasterWidth);
        noaa::DecodeRowsIndexed(d.file, Coding(h), m.x, m.y, m.x + m.w - 1, m.y + m.hh - 1, 1,
                                {m.image.data(), m.w, m.w, m.hh}, starts, entries);
        benchmark::DoNotOptimize(m.image.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(m.w) * m.hh);
}

// The whole chart at full size into memory just allocated (as a whole-chart image is).
void BM_DecodeWholeFullSize(benchmark::State& state)
{
    Decoding d(state);
    if (!d.chart)
        return;
    const bsb::BsbHeader& h = d.Header();
    const std::int32_t cols = h.rasterWidth, rows = h.rasterHeight - 1;
    std::vector<std::uint32_t> starts;
    for (auto _ : state) {
        std::unique_ptr<std::uint8_t[]> image(new std::uint8_t[std::size_t(cols) * std::size_t(rows)]);
        bsb::DecodeRows(d.file, Coding(h), 0, 0, cols - 1, rows - 1, 1, {image.get(), cols, cols, rows},
                        ChartReadBuffer, starts);
        benchmark::DoNotOptimize(image.get());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(cols) * rows);
}

// The whole chart at reduction 8 (every 8th row, 8 x 8 source pixels an output pixel).
void BM_DecodeWholeReduced8(benchmark::State& state)
{
    Decoding d(state);
    if (!d.chart)
        return;
    const bsb::BsbHeader& h = d.Header();
    const std::int32_t z = 8, cols = (h.rasterWidth + z - 1) / z, rows = (h.rasterHeight + z - 1) / z;
    std::vector<std::uint8_t> image(std::size_t(cols) * std::size_t(rows)), buffer;
    std::vector<std::uint32_t> starts;
    for (auto _ : state) {
        bsb::DecodeRows(d.file, Coding(h), 0, 0, h.rasterWidth - 1, h.rasterHeight - 1, z,
                        {image.data(), cols, cols, rows}, buffer, starts);
        benchmark::DoNotOptimize(image.data());
    }
}

} // namespace

BENCHMARK(BM_ReadForInstall)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenForView)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeWindow)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstWindowThroughEntries)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeWholeFullSize)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeWholeReduced8)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv, {.home = "helmora-bench-bsb"});
}
