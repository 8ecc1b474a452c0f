// URLs and redirect targets from outside: "base\nreference" is parsed and the
// reference resolved against the base, as a Location header is.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Platform/Net/URL.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto newline = text.find('\n');
    std::string_view base = text.substr(0, newline);
    std::string_view reference = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    platform::URL url(base);
    if (!url.isValid()) return 0;
    (void)url.requestTarget();
    (void)url.effectivePort();
    platform::URL next = url.resolve(reference);
    if (next.isValid()) {
        (void)next.requestTarget();
        (void)url.sameOrigin(next);
    }
    (void)platform::URL::percentDecode(reference);
    (void)platform::URL::percentEncode(reference);
    return 0;
}
