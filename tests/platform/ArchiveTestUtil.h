#pragma once
// Byte helpers shared by the archive tests.
#include "platform/core/Archive.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace archive_test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes B(std::initializer_list<int> values)
{
    Bytes out;
    for (int v : values)
        out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

inline Bytes Ascii(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline std::string Hex(const Bytes& bytes, std::size_t limit = 200)
{
    std::string out;
    char buf[4];
    for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
        std::snprintf(buf, sizeof buf, "%02x ", bytes[i]);
        out += buf;
    }
    if (bytes.size() > limit)
        out += "... (" + std::to_string(bytes.size()) + " bytes)";
    return out;
}

// The bytes a storing archive writes.
inline Bytes Stored(const std::function<void(pf::Archive&)>& write)
{
    Bytes out;
    pf::Archive ar(&out);
    write(ar);
    ar.Close();
    return out;
}

// The undefined coordinate 999.999 as a little-endian double.
inline Bytes UndefinedDouble()
{
    return B({0xa2, 0x45, 0xb6, 0xf3, 0xfd, 0x3f, 0x8f, 0x40});
}

} // namespace archive_test
