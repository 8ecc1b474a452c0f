// A web page's links and title, listed from any HTML, a bounded number of them.

#include <cstddef>
#include <cstdint>

#include "Platform/UI/WebView.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::Bytes html(data, data + size);
    std::vector<platform::PageLink> links;
    std::string title;
    platform::WebView::parsePage(html, "https://www.kvt.test/content/page", links, title);
    if (links.size() > 2000) __builtin_trap();
    return 0;
}
