#pragma once

#include <nlohmann/json.hpp>

#include "Platform/Core/Value.h"

namespace platform {

// Typed conversion between JSON documents and Values: numbers stay numbers,
// null stays the null object. Raw bytes travel as {"$data": base64}.
nlohmann::json toJson(const Value& value);
Value fromJson(const nlohmann::json& json);

std::string base64Encode(const Bytes& bytes);
// Strict decoding; nullopt on any character outside the alphabet.
std::optional<Bytes> base64Decode(std::string_view text);

} // namespace platform
