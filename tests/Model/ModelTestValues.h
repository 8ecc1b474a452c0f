#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "Platform/Core/Value.h"

// A dictionary written inline, as the model tests build their answers.
inline platform::Value dict(std::initializer_list<std::pair<std::string, platform::Value>> items) {
    return platform::Value::dictionary(items);
}
