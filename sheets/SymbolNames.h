#pragma once
// The string-table id of each mark symbol's name, by symbol index (0 to 17); the icon
// lists of the sheets show them.
#include <cstdint>

inline constexpr int kMarkSymbolCount = 18;
inline constexpr std::uint32_t g_symbolNameIds[kMarkSymbolCount] = {
    65004, 65005, 65006, 65007, 65008, 65009, 65010, 65011, 65012,
    65013, 65014, 65015, 65016, 65017, 65018, 65020, 65021, 65022,
};
