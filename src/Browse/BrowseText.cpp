/*
 * Turns raw page text into what widgets show or open: capitals, a theme colour and a page id.
 * themeColor rests on themeOrDefault and shopAllPageId on split; no state is kept.
 */
#include "Browse/BrowseText.h"

#include "Foundation/UIColor+HexString.h"
#include "Foundation/URLEscaping.h"

namespace browsetext {

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string themeOrDefault(const std::optional<std::string>& theme) {
    if (!theme || theme->empty() || *theme == " ") return "00a3e0";
    return *theme;
}

platform::Color themeColor(const std::optional<std::string>& theme) {
    return UIColor::colorFromHexString(themeOrDefault(theme));
}

std::vector<std::string> split(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    // An empty separator would be found at start without ever advancing it, and the loop would not
    // end.
    if (separator.empty()) return {std::string(text)};
    std::size_t start = 0;
    for (;;) {
        auto at = text.find(separator, start);
        parts.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + separator.size();
    }
    return parts;
}

std::optional<std::string> shopAllPageId(const std::optional<std::string>& shopAll, std::size_t minParts) {
    if (!shopAll) return std::nullopt;
    auto parts = split(*shopAll, "/");
    // With minParts 3, "a/b" gives nothing, while "/a/b" splits into "", "a", "b" and gives "b".
    if (parts.size() < minParts) return std::nullopt;
    // A part that cannot be decoded is used as it stands.
    auto last = urltext::percentUnescape(parts.back()).value_or(parts.back());
    if (last.empty()) return std::nullopt;
    return last;
}

} // namespace browsetext
