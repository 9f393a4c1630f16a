#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

// UTF-16 → UTF-8. A text holding an unpaired surrogate cannot be converted and becomes the empty text.
std::string utf8FromUtf16(std::u16string_view text);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing beyond U+10FFFF).
bool isValidUtf8(std::string_view text);

// The entry-point arguments: every argument but the first (the program's path), as UTF-8; an argument that
// cannot be had as UTF-8 becomes the empty text.
std::vector<std::string> entryPointArguments(const std::vector<std::u16string>& commandLine);
std::vector<std::string> entryPointArguments(int argc, char** argv);

} // namespace host
