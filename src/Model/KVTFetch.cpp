#include "Model/KVTFetch.h"

#include "Platform/Net/URL.h"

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
