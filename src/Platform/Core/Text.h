#pragma once

#include <string>
#include <string_view>

namespace platform {

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF).
bool isValidUTF8(std::string_view s);

// Text with its control characters escaped (\n, \r, \t, \0, \xNN), so that
// one text is one line; every other byte, UTF-8 included, as it is.
std::string escapeControlCharacters(std::string_view text);

// The same, with quotes and backslashes escaped too, so that a quoted text
// reads back unambiguously: one text is one dump line.
std::string escapeText(std::string_view text);

} // namespace platform
