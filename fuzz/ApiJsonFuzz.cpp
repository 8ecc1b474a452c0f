// The API client's JSON path: any body parses to a tree or is refused, and a
// tree converts back to JSON.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Platform/Core/ValueJson.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto json = platform::parseJson(text);
    if (json.is_discarded()) return 0;
    platform::Value value = platform::fromJson(json);
    if (value.isNil()) __builtin_trap(); // within the depth limit everything converts
    auto back = platform::toJson(value);
    (void)back.dump();
    (void)value.description();
    return 0;
}
