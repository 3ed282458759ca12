#pragma once
// Window placements in the form the state file and the settings keep them.
#include "platform/core/Types.h"

#include <array>
#include <cstdint>
#include <optional>

namespace pf {

// Show commands as stored.
inline constexpr std::int32_t kShowNormal = 1;
inline constexpr std::int32_t kShowMinimized = 2;
inline constexpr std::int32_t kShowMaximized = 3;
inline constexpr std::int32_t kShowMinimize = 6;
inline constexpr std::int32_t kShowMinNoActive = 7;
inline constexpr std::int32_t kShowRestore = 9;
inline constexpr std::int32_t kShowForceMinimize = 11;

// Placement flags.
inline constexpr std::int32_t kPlacementSetMinPosition = 1;
inline constexpr std::int32_t kPlacementRestoreToMaximized = 2;

// A child frame's placement: eleven signed 32-bit values, 44 bytes little-endian in the
// state file. The rectangle is in the MDI area's viewport coordinates, right and bottom
// exclusive.
struct WindowPlacement {
    static constexpr std::int32_t kLength = 44;

    std::int32_t length = kLength;
    std::int32_t flags = 0;
    std::int32_t showCmd = kShowNormal;
    Point minPosition{-1, -1};
    Point maxPosition{-1, -1};
    Rect normal;

    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;

    std::array<std::uint8_t, 44> ToBytes() const;
    // The eleven values as stored; the length field is taken as it is (a wrong one makes
    // the placement refused when it is applied).
    static WindowPlacement FromBytes(const std::array<std::uint8_t, 44>& bytes);
};

// Whether a show command leaves the window minimised, maximised or normal.
enum class ShowState { Normal, Minimized, Maximized };
ShowState ShowStateOf(std::int32_t showCmd);

// The main window's placement: its show command and its normal rectangle in screen
// coordinates, without the window manager's frame.
struct MainPlacement {
    std::int32_t showCmd = kShowNormal;
    Rect normal;
    friend bool operator==(const MainPlacement&, const MainPlacement&) = default;
};

} // namespace pf
