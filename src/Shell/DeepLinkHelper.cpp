#include "Shell/DeepLinkHelper.h"

#include <algorithm>
#include <cctype>

#include "Analytics/CoreMetrics.h"
#include "Foundation/KVTNetworkingManager.h"
#include "Platform/Core/Console.h"
#include "Platform/Net/URL.h"
#include "Shell/SharedManager.h"

namespace {

std::string trimmed(const std::string& text) {
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    auto first = std::find_if(text.begin(), text.end(), notSpace);
    auto last = std::find_if(text.rbegin(), text.rend(), notSpace).base();
    return first < last ? std::string(first, last) : std::string();
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

bool DeepLinkHelper::handleDeepLink(const std::string& url) {
    SharedManager::sharedInstance().setDeeplinkFullUrl(trimmed(url));
    return lowered(platform::URL(url).scheme()) != "kvtapp";
}

void DeepLinkHelper::throwHomeTag(const std::string& url) {
    std::string text = trimmed(url);
    if (text.size() < 2) {
        CoreMetrics::throwPageViewTagForPageID("HOME PAGE", "HOME", std::nullopt, std::nullopt);
        return;
    }
    CoreMetrics::throwPageViewTagForPageIDWithUL("HOME PAGE", "HOME", std::nullopt, std::nullopt, text);
    SharedManager::sharedInstance().setDeeplinkFullUrl("");
}

void DeepLinkHelper::checkDeepLink() {
    KVTNetworkingManager::request(std::string("api/get-deep-link"), "GET", platform::Value(), false, false,
                                  [](const std::optional<KVTURLResponse>&, const platform::Value& answer,
                                     const std::optional<KVTError>& error) {
                                      if (!error && answer.isDictionary()) {
                                          std::string link = trimmed(
                                              answer.objectOrNilForKey("DeepLink").stringValue().value_or(""));
                                          if (link.size() < 2) throwHomeTag(link);
                                          else handleDeepLink(link);
                                          return;
                                      }
                                      if (!error && answer.isArray()) return;
                                      platform::Console::log("failure");
                                  });
}
