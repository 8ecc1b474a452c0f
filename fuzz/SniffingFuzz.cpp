// Any answer body becomes nil, {"data"}, {"html"} or a tree, without crashing.

#include <cstddef>
#include <cstdint>

#include "Foundation/URLConnection.h"

// Feeds one body to URLConnection::getDictionary and traps unless the result is nil, a dictionary
// or an array; where a one-entry dictionary keeps raw bytes under "data", they must equal the
// input exactly.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::Bytes body(data, data + size);
    platform::Value response = URLConnection::getDictionary(body);
    if (response.isNil()) return 0;
    if (!response.isDictionary() && !response.isArray()) __builtin_trap();
    if (response.isDictionary() && response.count() == 1) {
        const platform::Value& raw = response.objectForKey("data");
        if (raw.isData() && raw.asData() != body) __builtin_trap();
    }
    return 0;
}
