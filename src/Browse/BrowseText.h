#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Core/Geometry.h"

// Small text rules the widget views share.
namespace browsetext {

// ASCII letters in upper case; other bytes unchanged.
std::string upper(std::string_view text);
// The page theme as a colour: empty, missing or a single space is "00a3e0".
std::string themeOrDefault(const std::optional<std::string>& theme);
platform::Color themeColor(const std::optional<std::string>& theme);
// The text split at every occurrence of the separator (empty parts kept).
std::vector<std::string> split(std::string_view text, std::string_view separator);
// The page id a shop-all path names: its last "/"-separated part,
// percent-decoded. Nothing with fewer parts than asked for or when the last
// part is empty, so no page is opened for an empty id.
std::optional<std::string> shopAllPageId(const std::optional<std::string>& shopAll, std::size_t minParts);

} // namespace browsetext
