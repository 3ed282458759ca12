#pragma once
// UTF-8, the form of every string inside the program.
#include <string>

namespace pf {

// Appends the UTF-8 bytes of one code point (at most U+10FFFF; callers pass no surrogate).
void AppendUtf8(std::string& out, char32_t codePoint);

} // namespace pf
