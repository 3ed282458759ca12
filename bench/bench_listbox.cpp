// Refilling a sorted list page: 2000 rows of 60 characters added to a sorted list box with
// redraw off, then redraw on and the one repaint that follows, as the Marks list is
// refilled on every boat move and timer tick. Offscreen unless told otherwise.
#include "platform/widgets/ListBox.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QWidget>

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

namespace {

// Mark-like rows: a name of 17 characters, then tab-separated course, distance, time and
// ETA, 60 characters in all, in no particular order.
std::vector<std::string> Rows(int count)
{
    std::vector<std::string> rows;
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFFu;
    };
    for (int i = 0; i < count; ++i) {
        std::string name = "WP " + std::to_string(next() % 5000) + ":Harbour Route";
        name.resize(17, ' ');
        std::string row = name + "\t" + std::to_string(100 + next() % 260) + " T\t  " +
                          std::to_string(next() % 100) + ".123 nm\t01h 23m\t12/24-18:05";
        row.resize(60, ' ');
        rows.push_back(row);
    }
    return rows;
}

void BM_RefillSortedList(benchmark::State& state)
{
    QWidget window;
    window.resize(640, 320);
    pf::ListBox list(&window, true);
    list.setGeometry(0, 0, 620, 300);
    list.SetTabStops({100, 130, 195, 237});
    window.show();
    QApplication::processEvents();
    const std::vector<std::string> rows = Rows(int(state.range(0)));
    for (auto _ : state) {
        list.SetRedraw(false);
        list.ResetContent();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const int at = list.AddString(rows[i]);
            list.SetItemData(at, i);
        }
        list.SetCurSel(int(rows.size() / 2));
        list.SetTopIndex(int(rows.size() / 3));
        list.SetRedraw(true);
        list.viewport()->repaint();
        QApplication::processEvents();
    }
    state.counters["rows"] = double(list.GetCount());
}

} // namespace

BENCHMARK(BM_RefillSortedList)->Arg(2000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv, {.home = "helmora-bench-listbox"});
}
