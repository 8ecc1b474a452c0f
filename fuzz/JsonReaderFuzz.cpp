// The JSON reader on arbitrary bytes: never crashes, and what it accepts is
// UTF-8 text that the writer writes back to the same tree.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Foundation/KVTJSON.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    KVTJsonParser parser;
    platform::Value fragment = parser.fragmentWithString(text);
    if (fragment.isNil() == parser.errorTrace().empty()) __builtin_trap();

    platform::Value tree = KVTJSONValue(text);
    if (tree.isNil()) return 0;
    if (!KVTJsonParser::isValidUTF8(text)) __builtin_trap();
    KVTJsonWriter writer;
    auto json = writer.stringWithObject(tree);
    if (!json || !KVTJSONValue(*json).equals(tree)) __builtin_trap();
    return 0;
}
