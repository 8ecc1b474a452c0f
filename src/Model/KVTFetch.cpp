#include "Model/KVTFetch.h"

#include "Platform/Net/URL.h"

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
        if (query[i] == '%' && i + 2 < query.size() && hex(query[i + 1]) && hex(query[i + 2])) {
            out += query.substr(i, 3);
            i += 2;
            continue;
        }
        out += platform::URL::percentEncode(query.substr(i, 1), "!$&'()*+,;=:@/?");
    }
    return out;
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
    const auto mark = value.find('?');
    auto segment = pathSegment(value.substr(0, mark));
    if (!segment) return std::nullopt;
    return LinkTerm{std::move(*segment), mark == std::string_view::npos ? std::string()
                                                                        : queryAsWritten(value.substr(mark + 1))};
}

long pageTake() { return UIDevice::isIPhone() ? 12 : 36; }

std::string apiServer() { return URLManager::sharedInstance().apiserver().value_or("(null)"); }

void setDeepLinkQuerySource(std::function<std::string()> s) {
    std::lock_guard<std::mutex> lock(sourceMutex());
    source() = std::move(s);
}

std::string deepLinkQuery() {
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
    platform::RunLoop::main().post(std::move(completion));
}

void get(const std::string& url, std::function<void(const platform::Value&)> done) {
    URLConnection::getRequestForURL(url, std::move(done));
}

} // namespace kvtfetch
