#pragma once

#include <string>
#include <string_view>

// Operations the app uses on any text; safe on any thread.

// True when `text` occurs in `receiver`; the empty text never occurs.
bool myContainsString(std::string_view receiver, std::string_view text);

// The text with its ASCII letters in lower case; other bytes stay as they are.
std::string lowercaseString(std::string_view text);

// The text without the white space (space, tab, line breaks) at either end.
std::string trimWhitespace(std::string_view text);

// Case-insensitive equality with full Unicode case folding ("ProductList" and "productlist").
bool isEqualIgnoringCase(std::string_view receiver, std::string_view other);

// MD5 digest of the text's bytes up to the first NUL, as 32 lower-case
// hexadecimal digits. Names cached images and picks image servers.
std::string MD5(std::string_view receiver);
