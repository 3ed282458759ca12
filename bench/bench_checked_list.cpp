// The Select dialog's check-list box: 2000 route names of 5 to 40 characters appended to
// a list of the dialog's size and shown (layout and the first paint). Target: under
// 100 ms.
#include "sheets/controls/CheckedListBox.h"

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <QPixmap>

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

namespace {

std::vector<std::string> RouteNames(int count)
{
    std::mt19937 random(48);
    std::uniform_int_distribution<int> length(5, 40), letter(0, 25), blank(0, 6);
    std::vector<std::string> names;
    names.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        std::string name;
        const int n = length(random);
        for (int k = 0; k < n; ++k)
            name += (k > 0 && blank(random) == 0) ? ' ' : char('a' + letter(random));
        names.push_back(name);
    }
    return names;
}

void FillAndShow(benchmark::State& state)
{
    const std::vector<std::string> names = RouteNames(2000);
    for (auto _ : state) {
        CCheckedListBox list;
        list.resize(350, 225);
        for (std::size_t i = 0; i < names.size(); ++i)
            list.AddItem(names[i], i % 3 == 0);
        list.show();
        const QPixmap first = list.grab();  // lays the items out and paints them
        benchmark::DoNotOptimize(first.cacheKey());
    }
}
BENCHMARK(FillAndShow)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv, {.home = "helmora-bench-checked-list"});
}
