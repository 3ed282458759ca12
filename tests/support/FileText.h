#pragma once
// Whole files as byte strings, for tests that lay out a fixture or check what was written.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace helmora::test {

// The file's bytes; empty when it cannot be read.
inline std::string ReadFileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the file with exactly these bytes.
inline void WriteFileText(const std::filesystem::path& path, std::string_view text)
{
    std::ofstream(path, std::ios::binary).write(text.data(), std::streamsize(text.size()));
}

} // namespace helmora::test
