// An answer's header block, line by line as the transport receives it: the
// status stays a three-digit number at most and the block stays bounded.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Platform/Net/HTTP.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view block(reinterpret_cast<const char*>(data), size);
    platform::HTTPHeaderReader reader;
    std::size_t fed = 0;
    while (!block.empty()) {
        auto end = block.find('\n');
        std::string_view line = block.substr(0, end == std::string_view::npos ? block.size() : end + 1);
        block.remove_prefix(line.size());
        fed += line.size();
        if (!reader.addLine(line)) {
            if (fed <= platform::HTTPTransport::kMaxHeaderBytes) __builtin_trap();
            return 0;
        }
    }
    if (reader.status() < 0 || reader.status() > 999) __builtin_trap();
    for (const auto& [name, value] : reader.headers().all()) {
        if (name.empty() || name.find(':') != std::string::npos) __builtin_trap();
        (void)reader.headers().get(name);
    }
    return 0;
}
