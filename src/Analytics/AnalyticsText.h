#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Text operations the tag classes share; Unicode-aware like the platform's
// string methods.
namespace analyticstext {

std::string lowercase(std::string_view text);
std::string uppercase(std::string_view text);
// Equal after Unicode case folding.
bool equalsIgnoringCase(std::string_view a, std::string_view b);
// Split at every occurrence of the separator ("a--b" with "-" gives a, "", b).
std::vector<std::string> split(std::string_view text, std::string_view separator);
// "%@" of an optional text: "(null)" when missing.
std::string orNull(const std::optional<std::string>& text);

} // namespace analyticstext
