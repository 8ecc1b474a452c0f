/*
 * Cuts a link into scheme, host, path and query, and derives ids and campaign names from them. The
 * constructor does all the cutting and the other members only read its results, so they can be
 * called in any order. Text that does not fit leaves parts empty instead of raising an error.
 */
#include "Shell/DeepLinkParts.h"

#include <algorithm>
#include <cctype>

#include "Foundation/NSString+Helpers.h"
#include "Foundation/URLEscaping.h"

namespace deeplink {

namespace {
// Text that cannot be unescaped is kept as written.
std::string unescaped(const std::string& text) { return urltext::percentUnescape(text).value_or(text); }
} // namespace

Link::Link(const std::string& url) : text(url) {
    std::size_t colon = url.find(':');
    // A colon after the first slash, question mark or hash is no scheme mark: "/shop/a:b" keeps
    // its text and leaves the other parts empty.
    if (colon == std::string::npos || url.find_first_of("/?#") < colon) return;
    scheme = url.substr(0, colon);
    std::string rest = url.substr(colon + 1);
    // The fragment goes first, since a question mark behind the hash belongs to it and must not
    // start a query.
    std::size_t hash = rest.find('#');
    if (hash != std::string::npos) rest.erase(hash);
    std::size_t mark = rest.find('?');
    if (mark != std::string::npos) {
        query = rest.substr(mark + 1);
        rest.erase(mark);
    }
    if (rest.starts_with("//")) {
        std::size_t slash = rest.find('/', 2);
        std::string authority = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        // "me@host:8080" shrinks to "host": first the user part, then the port.
        if (std::size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
        if (std::size_t port = authority.rfind(':'); port != std::string::npos) authority.erase(port);
        host = authority;
        rest = slash == std::string::npos ? "" : rest.substr(slash);
    }
    // Decoding comes before splitting, so an encoded slash separates too: "/a%2Fb" later gives
    // "/", "a" and "b".
    path = unescaped(rest);
}

std::vector<std::string> Link::pathComponents() const {
    std::vector<std::string> parts;
    if (path.empty()) return parts;
    if (path.front() == '/') parts.push_back("/");
    std::size_t from = 0;
    while (from < path.size()) {
        // The limit turns "not found" into the end of the path, so the last segment needs no case
        // of its own. "/shop//x/" gives "/", "shop" and "x".
        std::size_t slash = std::min(path.find('/', from), path.size());
        if (slash > from) parts.push_back(path.substr(from, slash - from));
        from = slash + 1;
    }
    return parts;
}

std::string Link::lastPathComponent() const {
    auto parts = pathComponents();
    return parts.empty() ? std::string() : parts.back();
}

std::string Link::pathWithoutSlashes() const {
    std::string out = path;
    // Segments are joined, not picked: "/a/b" becomes "ab".
    out.erase(std::remove(out.begin(), out.end(), '/'), out.end());
    return out;
}

// A query that is present but empty still adds the question mark.
std::string Link::withQuery(std::string id) const { return query ? id + "?" + *query : id; }

std::vector<std::pair<std::string, std::string>> Link::queryItems() const {
    std::vector<std::pair<std::string, std::string>> items;
    if (!query) return items;
    std::size_t from = 0;
    while (from <= query->size()) {
        std::size_t amp = std::min(query->find('&', from), query->size());
        std::string item = query->substr(from, amp - from);
        // Only the first equals sign splits: "a=b=c" gives "a" with "b=c". An item without one
        // gets an empty value, and empty items between ampersands are dropped.
        std::size_t eq = item.find('=');
        if (!item.empty())
            items.emplace_back(unescaped(item.substr(0, eq)),
                               eq == std::string::npos ? std::string() : unescaped(item.substr(eq + 1)));
        from = amp + 1;
    }
    return items;
}

bool refusedId(const std::string& id) {
    // The unsigned type keeps bytes of 0x80 and above from turning negative and counting as
    // control characters, so UTF-8 ids pass. An empty id passes too.
    return id == "." || id == ".." ||
           std::any_of(id.begin(), id.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

std::optional<std::string> campaignScreenName(const std::string& url) {
    Link link(url);
    const std::string last = link.lastPathComponent();
    if (lowercaseString(link.scheme) == "kvtapp") {
        const std::string host = lowercaseString(link.host);
        if (host == "shop")
            return lowercaseString(link.path) == "/home" ? std::string("DEEPLINK|HOME") : "DEEPLINK|SHOP|" + last;
        if (host == "content") return "DEEPLINK|CONTENT|" + last;
        if (host == "product") return "DEEPLINK|PRODUCT|" + last;
        if (host == "login" || host == "pushsettings") return "DEEPLINK|Sign In|" + last;
        return std::nullopt;
    }
    auto parts = link.pathComponents();
    if (parts.size() >= 2) {
        if (parts[1] == "products") return "UNIVERSALLINK|PRODUCT|" + last;
        if (parts[1] == "shop") return "UNIVERSALLINK|SHOP|" + last;
        if (parts[1] == "content") return "UNIVERSALLINK|CONTENT|" + last;
    }
    return std::string("UNIVERSALLINK|HOME");
}

} // namespace deeplink
