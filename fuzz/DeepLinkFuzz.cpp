// A link from outside the app (app scheme, universal link or the deferred
// link's text) is read into parts and a campaign name, whatever it holds.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Foundation/NSString+Helpers.h"
#include "Shell/DeepLinkParts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string url = trimWhitespace(std::string(reinterpret_cast<const char*>(data), size));
    deeplink::Link link(url);
    for (const std::string& part : link.pathComponents())
        if (part.empty()) __builtin_trap();
    const std::string id = link.pathWithoutSlashes();
    if (id.find('/') != std::string::npos) __builtin_trap();
    (void)deeplink::refusedId(id);
    (void)link.withQuery(id);
    (void)link.queryItems();
    (void)deeplink::campaignScreenName(url);
    return 0;
}
