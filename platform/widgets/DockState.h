#pragma once
// The dock-state record of a main window: which bars (toolbars, console panes) are shown,
// docked on which side or floating where, and in which order. Qt's own state of the main
// window serves, behind a version word of ours, so that a record of another version is
// refused as a bad schema and never misread. Every bar's objectName is its control-bar id.
#include <cstdint>
#include <vector>

class QMainWindow;

namespace pf {

inline constexpr std::uint32_t kDockStateVersion = 1;

enum class DockStateResult {
    Ok,
    BadVersion,  // written by another version of the layout: a bad schema
    Corrupt,     // too short, or not a layout Qt can read
};

// The record: the version word (32-bit little-endian), then Qt's state.
std::vector<std::uint8_t> SaveDockState(const QMainWindow& window);
DockStateResult RestoreDockState(QMainWindow& window, const std::vector<std::uint8_t>& record);

} // namespace pf
