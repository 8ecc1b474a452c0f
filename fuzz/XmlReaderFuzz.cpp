// The XML reader on arbitrary bytes: never crashes or hangs; a tree always has
// exactly one root entry.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Foundation/XMLReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::Value tree =
        XMLReader::dictionaryForXMLData(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!tree.isNil() && (!tree.isDictionary() || tree.count() != 1)) __builtin_trap();
    return 0;
}
