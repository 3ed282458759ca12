#include "platform/widgets/Beep.h"

#include <array>
#include <atomic>

#include <QApplication>

namespace pf {

namespace {

std::array<std::atomic<int>, std::size_t(BeepKind::Count)> g_counts{};

} // namespace

void MessageBeep(BeepKind kind)
{
    if (kind >= BeepKind::Count)
        kind = BeepKind::Simple;
    g_counts[std::size_t(kind)].fetch_add(1, std::memory_order_relaxed);
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
}

int BeepCount(BeepKind kind)
{
    return kind < BeepKind::Count ? g_counts[std::size_t(kind)].load(std::memory_order_relaxed) : 0;
}

int TotalBeepCount()
{
    int total = 0;
    for (const auto& c : g_counts)
        total += c.load(std::memory_order_relaxed);
    return total;
}

void ResetBeepCounts()
{
    for (auto& c : g_counts)
        c.store(0, std::memory_order_relaxed);
}

} // namespace pf
