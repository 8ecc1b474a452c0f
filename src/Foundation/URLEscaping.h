#pragma once

#include <optional>
#include <string>
#include <string_view>

// URL text helpers shared by both HTTP clients.
namespace urltext {

// Spaces and tabs (not line breaks) trimmed at both ends.
std::string trimSpacesAndTabs(std::string_view s);
// Percent-decodes as UTF-8; nullopt when a sequence is broken or the bytes are not UTF-8.
std::optional<std::string> percentUnescape(std::string_view s);
// The legacy escaping for URL strings: characters that may not stand in a URL
// (space, quotes, angle brackets, braces, backslash, bar, percent, caret,
// backquote, controls and every non-ASCII byte) become %XX.
std::string legacyEscape(std::string_view s);
// Escapes only when unescaping gives back the same text, so nothing is escaped twice.
std::string escapeUnlessEscaped(const std::string& s);
// Form/query value encoding (everything but unreserved characters).
std::string formEncode(std::string_view s);
bool startsWith(std::string_view s, std::string_view prefix);
std::string replaceAll(std::string text, std::string_view from, std::string_view to);
bool isValidUTF8(std::string_view s);

} // namespace urltext
