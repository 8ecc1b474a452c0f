#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

#include "Platform/Core/Value.h"

namespace platform {

// Deepest nesting of arrays and objects taken from outside data; past it a
// document counts as malformed (the conversions recurse once per level).
inline constexpr std::size_t kMaxJsonDepth = 512;

// Parses JSON text; discarded (is_discarded()) when malformed, nested deeper
// than kMaxJsonDepth or holding more values than the configuration's reader
// element limit, so no deep or huge tree is ever built.
nlohmann::json parseJson(std::string_view text);
// Whether the text's arrays and objects nest at most `limit` deep (strings
// skipped); a linear scan that does not validate the rest.
bool jsonNestingWithin(std::string_view text, std::size_t limit);
// The same scan that also counts values (an upper bound): false past either limit.
bool jsonShapeWithin(std::string_view text, std::size_t depthLimit, std::size_t elementLimit);

// Typed conversion between JSON documents and Values: numbers stay numbers,
// null stays the null object. Raw bytes travel as {"$data": base64}. A tree
// nested deeper than kMaxJsonDepth converts to nothing at all (nil, null).
nlohmann::json toJson(const Value& value);
Value fromJson(const nlohmann::json& json);

std::string base64Encode(const Bytes& bytes);
// Strict decoding; nullopt on any character outside the alphabet.
std::optional<Bytes> base64Decode(std::string_view text);

} // namespace platform
