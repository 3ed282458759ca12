#include "platform/widgets/DockState.h"

#include "platform/widgets/ControlBar.h"

#include <QByteArray>
#include <QMainWindow>

namespace pf {

std::vector<std::uint8_t> SaveDockState(const QMainWindow& window)
{
    const QByteArray state = window.saveState(int(kDockStateVersion));
    std::vector<std::uint8_t> record;
    record.reserve(4 + std::size_t(state.size()));
    for (int b = 0; b < 4; ++b)
        record.push_back(std::uint8_t(kDockStateVersion >> (8 * b)));
    record.insert(record.end(), state.begin(), state.end());
    return record;
}

DockStateResult RestoreDockState(QMainWindow& window, const std::vector<std::uint8_t>& record)
{
    if (record.size() < 4)
        return DockStateResult::Corrupt;
    std::uint32_t version = 0;
    for (int b = 0; b < 4; ++b)
        version |= std::uint32_t(record[std::size_t(b)]) << (8 * b);
    if (version != kDockStateVersion)
        return DockStateResult::BadVersion;
    const QByteArray state(reinterpret_cast<const char*>(record.data() + 4), qsizetype(record.size() - 4));
    if (!window.restoreState(state, int(kDockStateVersion)))
        return DockStateResult::Corrupt;
    for (ControlBar* bar : window.findChildren<ControlBar*>(Qt::FindDirectChildrenOnly))
        bar->RestoreLook();
    return DockStateResult::Ok;
}

} // namespace pf
