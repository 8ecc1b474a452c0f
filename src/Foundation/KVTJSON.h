#pragma once

#include <string_view>

#include "Platform/Core/Value.h"

// Reads a JSON object or array into a tree whose scalars are all strings:
// numbers keep their literal text, true/false/null become "true"/"false"/"null".
// Nil on any error, and for a top-level scalar.
platform::Value KVTJSONValue(std::string_view text);
