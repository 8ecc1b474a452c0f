// A web page's links, title and text, read from any HTML, a bounded amount of them.

#include <cstddef>
#include <cstdint>

#include "Platform/UI/WebView.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::Bytes html(data, data + size);
    std::vector<platform::PageLink> links;
    std::string title;
    platform::PageText text;
    platform::WebView::parsePage(html, "https://www.kvt.test/content/page", links, title, &text);
    if (links.size() > 2000) __builtin_trap();
    if (text.lines.size() > platform::PageText::kMaxLines || text.totalLines < text.lines.size()) __builtin_trap();
    for (const auto& line : text.lines)
        if (line.empty() || line.size() > 310) __builtin_trap();
    return 0;
}
