#include "Model/KVTFetch.h"

#include <mutex>

#include "Foundation/UIDevice+Info.h"
#include "Foundation/URLConnection.h"
#include "Foundation/URLManager.h"
#include "Platform/Core/RunLoop.h"

namespace kvtfetch {

namespace {

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

template <class Keep>
std::string percentEncoded(std::string_view value, Keep keep) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (unsigned char c : value) {
        if (isUnreserved(c) || keep(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::mutex& sourceMutex() {
    static std::mutex m;
    return m;
}

std::function<std::string()>& source() {
    static std::function<std::string()> s;
    return s;
}

} // namespace

std::optional<std::string> pathSegment(std::string_view value) {
    if (value == "." || value == "..") return std::nullopt;
    // Characters a segment may hold as they are; "/", "?", "#" and "%" may not.
    return percentEncoded(value, [](unsigned char c) {
        switch (c) {
        case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',': case ';':
        case '=': case ':': case '@':
            return true;
        default:
            return false;
        }
    });
}

std::string queryValue(std::string_view value) {
    // "&", ";", "+", "#" and "%" would split, re-read or end the value.
    return percentEncoded(value, [](unsigned char c) {
        switch (c) {
        case '!': case '$': case '\'': case '(': case ')': case '*': case ',': case '=': case ':': case '@':
        case '/': case '?':
            return true;
        default:
            return false;
        }
    });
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

void completeWithoutRequest(std::function<void()> completion) {
    platform::RunLoop::main().post(std::move(completion));
}

void get(const std::string& url, std::function<void(const platform::Value&)> done) {
    URLConnection::getRequestForURL(url, std::move(done));
}

} // namespace kvtfetch
