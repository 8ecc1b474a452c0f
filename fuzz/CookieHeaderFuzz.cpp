// A Set-Cookie value from any server is stored or refused; what the store
// then sends is one header line without control characters.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/Net/CookieStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char* const urls[] = {"https://www.kvt.test/account/", "http://browse.kvt.test:8080/a/b",
                                       "https://127.0.0.1/"};
    std::string header(reinterpret_cast<const char*>(data), size);
    platform::CookieStore store;
    const std::string url = urls[size % 3];
    store.setCookieFromHeader(url, header);
    for (const char* other : urls) {
        auto sent = store.cookieHeaderForURL(other);
        if (!sent) continue;
        for (char c : *sent)
            if (c == '\r' || c == '\n' || c == '\0') __builtin_trap();
    }
    return 0;
}
