#include "platform/widgets/WindowPlacement.h"

namespace pf {

namespace {

void Put(std::array<std::uint8_t, 44>& out, int index, std::int32_t value)
{
    const auto u = std::uint32_t(value);
    for (int b = 0; b < 4; ++b)
        out[std::size_t(index * 4 + b)] = std::uint8_t(u >> (8 * b));
}

std::int32_t Get(const std::array<std::uint8_t, 44>& in, int index)
{
    std::uint32_t u = 0;
    for (int b = 0; b < 4; ++b)
        u |= std::uint32_t(in[std::size_t(index * 4 + b)]) << (8 * b);
    return std::int32_t(u);
}

} // namespace

std::array<std::uint8_t, 44> WindowPlacement::ToBytes() const
{
    std::array<std::uint8_t, 44> out{};
    const std::int32_t values[11] = {length,        flags,         showCmd,     minPosition.x,
                                     minPosition.y, maxPosition.x, maxPosition.y, normal.left,
                                     normal.top,    normal.right,  normal.bottom};
    for (int i = 0; i < 11; ++i)
        Put(out, i, values[i]);
    return out;
}

WindowPlacement WindowPlacement::FromBytes(const std::array<std::uint8_t, 44>& bytes)
{
    WindowPlacement p;
    p.length = Get(bytes, 0);
    p.flags = Get(bytes, 1);
    p.showCmd = Get(bytes, 2);
    p.minPosition = {Get(bytes, 3), Get(bytes, 4)};
    p.maxPosition = {Get(bytes, 5), Get(bytes, 6)};
    p.normal = {Get(bytes, 7), Get(bytes, 8), Get(bytes, 9), Get(bytes, 10)};
    return p;
}

ShowState ShowStateOf(std::int32_t showCmd)
{
    switch (showCmd) {
    case kShowMinimized:
    case kShowMinimize:
    case kShowMinNoActive:
    case kShowForceMinimize:
        return ShowState::Minimized;
    case kShowMaximized:
        return ShowState::Maximized;
    default:
        return ShowState::Normal;
    }
}

} // namespace pf
