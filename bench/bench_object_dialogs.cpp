// The object dialogs over a large navigation database: Locate and Select "Marks and
// Annotations" with 5,000 marks, 500 annotations and 200 routes, each timed from its
// construction to its first paint (offscreen, modal over a visible window). Beside them,
// the Locate marks list filled by sorting once against the dialog base's item-by-item
// sorted insert.
#include "app/objects/LocateDlg.h"
#include "app/objects/SelectVisibleDlg.h"
#include "model/objects/NavDataMarkAnnotation.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRoute.h"
#include "platform/widgets/ListBox.h"

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

QWidget* g_frame = nullptr;

std::string RandomName(std::mt19937& random, const char* prefix)
{
    std::uniform_int_distribution<int> letter(0, 25);
    std::string name = prefix;
    for (int i = 0; i < 8; ++i)
        name += char((i % 2 ? 'a' : 'A') + letter(random));
    return name;
}

void MakeDatabase()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    g_pNavObjects = new CNavObjectManager(false);
    std::mt19937 random(41);
    for (int i = 0; i < 5000; ++i)
        g_pNavObjects->CreateNavObject<CNavMark>()->m_name = RandomName(random, "");
    for (int i = 0; i < 500; ++i)
        g_pNavObjects->CreateNavObject<CNavDataMarkAnnotation>()->m_name = RandomName(random, "Note ");
    for (int i = 0; i < 200; ++i)
        g_pNavObjects->CreateNavObject<CNavRoute>()->m_name = RandomName(random, "Route ");
}

// Ends a dialog once it has painted.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(pf::Dialog& dialog) : m_dialog(dialog) { dialog.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, &m_dialog, [this] { m_dialog.EndDialog(2); });
        }
        return false;
    }

private:
    pf::Dialog& m_dialog;
    bool m_seen = false;
};

void BM_LocateUntilFirstPaint(benchmark::State& state)
{
    MakeDatabase();
    for (auto _ : state) {
        CLocateDlg dlg(g_frame);
        FirstPaint paint(dlg);
        dlg.DoModal();
    }
}
BENCHMARK(BM_LocateUntilFirstPaint)->Unit(benchmark::kMillisecond);

void BM_SelectMarksUntilFirstPaint(benchmark::State& state)
{
    MakeDatabase();
    for (auto _ : state) {
        CSelectVisibleDlg dlg("Marks and Annotations", g_frame);
        FirstPaint paint(dlg);
        dlg.DoModal();
    }
}
BENCHMARK(BM_SelectMarksUntilFirstPaint)->Unit(benchmark::kMillisecond);

// `count` rows of random names.
std::vector<LocateRow> MarkRows(int count)
{
    std::mt19937 random(7);
    std::vector<LocateRow> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back({RandomName(random, ""), std::uint32_t(i + 1)});
    return rows;
}

// The Locate marks list as the dialog fills it: sorted once, appended in order.
void BM_MarksListSortedOnce(benchmark::State& state)
{
    const std::vector<LocateRow> rows = MarkRows(int(state.range(0)));
    for (auto _ : state) {
        pf::DropDownList list(nullptr, true);
        std::vector<LocateRow> sorted = rows;
        SortLocateRows(sorted);
        FillLocateList(list, sorted);
        benchmark::DoNotOptimize(list.count());
    }
}
BENCHMARK(BM_MarksListSortedOnce)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The same list through the dialog base's sorted insert, one item at a time: each insert
// moves the rows after it, so the fill grows with the square of the rows.
void BM_MarksListInsertedOneByOne(benchmark::State& state)
{
    const std::vector<LocateRow> rows = MarkRows(int(state.range(0)));
    for (auto _ : state) {
        pf::DropDownList list(nullptr, true);
        list.SetRedraw(false);
        for (const LocateRow& row : rows)
            list.SetItemData(list.AddString(row.name), row.id);
        list.SetRedraw(true);
        benchmark::DoNotOptimize(list.count());
    }
}
BENCHMARK(BM_MarksListInsertedOneByOne)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(
        argc, argv, {.home = "helmora-bench-object-dialogs", .owner = &g_frame, .after = [] { DeleteNavObjectManager(); }});
}
