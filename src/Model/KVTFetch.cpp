/*
 * Supplies the pieces that the URL builders and model fetches share: encoding of path segments and
 * query values, splitting of link ids from their queries, and filtering of query items by name.
 * The deep-link query comes from a replaceable source kept behind a mutex. Requests are handed to
 * URLConnection, and a fetch without a URL is completed through the main run loop.
 */
#include "Model/KVTFetch.h"

#include "Platform/Net/URL.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "Foundation/UIDevice+Info.h"
#include "Foundation/URLConnection.h"
#include "Foundation/URLManager.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/RunLoop.h"

namespace kvtfetch {

namespace {

std::mutex& sourceMutex() {
    static std::mutex m;
    return m;
}

std::function<std::string()>& source() {
    static std::function<std::string()> s;
    return s;
}

// A query as a link wrote it, made safe to send: its escapes and separators
// stay, anything that could end or break the URL is escaped.
std::string queryAsWritten(std::string_view query) {
    auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    std::string out;
    for (std::size_t i = 0; i < query.size(); ++i) {
        // A complete escape is copied whole, so "%20" stays "%20". A "%" without two hex digits
        // after it falls through and becomes "%25".
        if (query[i] == '%' && i + 2 < query.size() && hex(query[i + 1]) && hex(query[i + 2])) {
            out += query.substr(i, 3);
            i += 2;
            continue;
        }
        // One character at a time against the list of those left as they are; "#" is not in it, so
        // "a#b" becomes "a%23b" and starts no fragment.
        out += platform::URL::percentEncode(query.substr(i, 1), "!$&'()*+,;=:@/?");
    }
    return out;
}

// Calls `f` with each non-empty "&"-separated item of a query.
template <class F>
void forEachItem(std::string_view query, F&& f) {
    for (std::size_t from = 0; from <= query.size();) {
        // The cap at the size ends the loop: without it, the last item would give npos, and npos +
        // 1 wraps to 0. "a=1&&b=2" yields "a=1" and "b=2".
        const auto amp = std::min(query.find('&', from), query.size());
        if (amp > from) f(query.substr(from, amp - from));
        from = amp + 1;
    }
}

// An item's name, decoded and in lower case.
std::string itemName(std::string_view item) {
    const auto name = item.substr(0, item.find('='));
    // A name that cannot be decoded is compared as written. An item without "=" is all name.
    return platform::asciiLower(platform::URL::percentDecode(name).value_or(std::string(name)));
}

} // namespace

std::optional<std::string> pathSegment(std::string_view value) {
    if (value == "." || value == "..") return std::nullopt;
    // Characters a segment may hold as they are; "/", "?", "#" and "%" may not.
    return platform::URL::percentEncode(value, "!$&'()*+,;=:@");
}

std::string queryValue(std::string_view value) {
    // "&", ";", "+", "#" and "%" would split, re-read or end the value.
    return platform::URL::percentEncode(value, "!$'()*,=:@/?");
}

std::optional<LinkTerm> linkTerm(std::string_view value) {
    // Only the first "?" splits: "id.1100?a=1?b" gives the segment "id.1100" and the query
    // "a=1?b".
    const auto mark = value.find('?');
    auto segment = pathSegment(value.substr(0, mark));
    if (!segment) return std::nullopt;
    return LinkTerm{std::move(*segment), mark == std::string_view::npos ? std::string()
                                                                        : queryAsWritten(value.substr(mark + 1))};
}

std::vector<std::string> queryNames(std::string_view urlOrQuery) {
    std::string_view query = urlOrQuery;
    if (const auto mark = urlOrQuery.find('?'); mark != std::string_view::npos) query = urlOrQuery.substr(mark + 1);
    std::vector<std::string> names;
    forEachItem(query, [&](std::string_view item) {
        if (auto name = itemName(item); !name.empty()) names.push_back(std::move(name));
    });
    return names;
}

std::string queryLeavingOut(std::string_view query, const std::vector<std::string>& names) {
    std::string out;
    forEachItem(query, [&](std::string_view item) {
        // Item names are in lower case here, so `names` must be too, as queryNames gives them.
        // Leaving out "take" turns "Take=5&cm=x" into "cm=x".
        if (std::find(names.begin(), names.end(), itemName(item)) != names.end()) return;
        if (!out.empty()) out += '&';
        out += item;
    });
    return out;
}

std::string withLinkQueryOf(const std::string& pageId, std::string_view from) {
    // Any "?" in the page id counts as a query of its own, even with nothing after it. Otherwise
    // "id.1100" with `from` "id.7?cm=x" gives "id.1100?cm=x".
    if (pageId.find('?') != std::string::npos) return pageId;
    const auto mark = from.find('?');
    if (mark == std::string_view::npos || mark + 1 == from.size()) return pageId;
    return pageId + std::string(from.substr(mark));
}

long pageTake() { return UIDevice::isIPhone() ? 12 : 36; }

std::string apiServer() { return URLManager::sharedInstance().apiserver().value_or("(null)"); }

void setDeepLinkQuerySource(std::function<std::string()> s) {
    std::lock_guard<std::mutex> lock(sourceMutex());
    source() = std::move(s);
}

std::string deepLinkQuery() {
    // Copied under the lock but called outside it, so a source may itself install another one
    // without deadlock.
    std::function<std::string()> s;
    {
        std::lock_guard<std::mutex> lock(sourceMutex());
        s = source();
    }
    return s ? s() : std::string();
}

void reportAnswerTooLargeToBuild(const std::string& url) {
    platform::Console::log("The answer of " + url + " is too large to build in the memory left");
}

void completeWithoutRequest(std::function<void()> completion) {
    // Posted rather than called here, so a caller on the main thread returns before its completion
    // runs.
    platform::RunLoop::main().post(std::move(completion));
}

void get(const std::string& url, std::function<void(const platform::Value&)> done) {
    URLConnection::getRequestForURL(url, std::move(done));
}

} // namespace kvtfetch
