#include "Shell/DeepLinkHelper.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "Account/NativeAccountHelper.h"
#include "Analytics/CoreMetrics.h"
#include "Analytics/GoogleTagHelper.h"
#include "Analytics/LocalyticsGTM.h"
#include "Foundation/KVTNetworkingManager.h"
#include "Foundation/UIDevice+Info.h"
#include "Foundation/URLEscaping.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Net/URL.h"
#include "Platform/UI/Application.h"
#include "Shell/PushController.h"
#include "Shell/SharedManager.h"

namespace {

constexpr std::array<const char*, 6> kCampaignKeys = {"cm_mmc", "cm_mmca1", "cm_mmca2", "cm_mmca3", "cm_mmca4", "cm_mmca5"};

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

std::string unescaped(const std::string& text) { return urltext::percentUnescape(text).value_or(text); }

// A link read leniently, as links from outside arrive: the path decoded, the
// query as written.
struct Link {
    std::string text, scheme, host, path;
    std::optional<std::string> query;

    explicit Link(const std::string& url) : text(url) {
        std::size_t colon = url.find(':');
        if (colon == std::string::npos || url.find_first_of("/?#") < colon) return;
        scheme = url.substr(0, colon);
        std::string rest = url.substr(colon + 1);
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
            if (std::size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
            if (std::size_t port = authority.rfind(':'); port != std::string::npos) authority.erase(port);
            host = authority;
            rest = slash == std::string::npos ? "" : rest.substr(slash);
        }
        path = unescaped(rest);
    }

    // "/" first, then every non-empty segment.
    std::vector<std::string> pathComponents() const {
        std::vector<std::string> parts;
        if (path.empty()) return parts;
        if (path.front() == '/') parts.push_back("/");
        std::size_t from = 0;
        while (from < path.size()) {
            std::size_t slash = std::min(path.find('/', from), path.size());
            if (slash > from) parts.push_back(path.substr(from, slash - from));
            from = slash + 1;
        }
        return parts;
    }

    std::string lastPathComponent() const {
        auto parts = pathComponents();
        return parts.empty() ? std::string() : parts.back();
    }

    std::string pathWithoutSlashes() const {
        std::string out = path;
        out.erase(std::remove(out.begin(), out.end(), '/'), out.end());
        return out;
    }

    std::string withQuery(std::string id) const { return query ? id + "?" + *query : id; }

    // name=value pairs, each decoded ("+" stays as it is).
    std::vector<std::pair<std::string, std::string>> queryItems() const {
        std::vector<std::pair<std::string, std::string>> items;
        if (!query) return items;
        std::size_t from = 0;
        while (from <= query->size()) {
            std::size_t amp = std::min(query->find('&', from), query->size());
            std::string item = query->substr(from, amp - from);
            std::size_t eq = item.find('=');
            if (!item.empty())
                items.emplace_back(unescaped(item.substr(0, eq)),
                                   eq == std::string::npos ? std::string() : unescaped(item.substr(eq + 1)));
            from = amp + 1;
        }
        return items;
    }
};

// "." and ".." would name another path on the server, and no id holds a
// control character (a NUL would cut it short on the way): such an id opens
// nothing.
bool refusedId(const std::string& id) {
    return id == "." || id == ".." ||
           std::any_of(id.begin(), id.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// Refused ids are no ids: such a link opens the home page instead.
bool wentHomeForRefusedId(const std::string& id, const std::string& url) {
    if (!refusedId(id)) return false;
    SharedManager::sharedInstance().setIsDeepLink(false);
    DeepLinkHelper::homePageDeepLink(url);
    return true;
}

std::shared_ptr<GoogleTagHelper> hub() { return GoogleTagHelper::shared(); }

} // namespace

std::optional<std::string> DeepLinkHelper::campaignScreenName(const std::string& url) {
    Link link(url);
    const std::string last = link.lastPathComponent();
    if (lowered(link.scheme) == "kvtapp") {
        const std::string host = lowered(link.host);
        if (host == "shop")
            return lowered(link.path) == "/home" ? std::string("DEEPLINK|HOME") : "DEEPLINK|SHOP|" + last;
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

bool DeepLinkHelper::handleDeepLink(const std::string& text) {
    const std::string url = trimmed(text);
    auto& shared = SharedManager::sharedInstance();
    shared.setDeeplinkFullUrl(url);
    Link link(url);
    for (const auto& [name, value] : link.queryItems())
        if (std::find(kCampaignKeys.begin(), kCampaignKeys.end(), name) != kCampaignKeys.end())
            if (auto h = hub()) h->setCustomDimension(name, platform::Value(value));
    LocalyticsGTM::setCampaign();

    const bool appScheme = lowered(link.scheme) == "kvtapp";
    if (appScheme) {
        const std::string host = lowered(link.host);
        if (host == "shop") {
            shared.setIsDeepLink(true);
            if (lowered(link.path) == "/home") homePageDeepLink(url);
            else shopDeepLink(url);
        } else if (host == "todays-special") {
            PushController::productDetail("SpecialProduct", "todays-special", "slug");
        } else if (host == "content") {
            shared.setIsDeepLink(true);
            contentDeepLink(url);
        } else if (host == "product") {
            shared.setIsDeepLink(true);
            productDeepLink(url);
        } else if (host == "login") {
            shared.setIsDeepLink(true);
            goToLogin();
        } else if (host == "pushsettings") {
            shared.setIsDeepLink(true);
            goToSettings();
        } else {
            shared.setIsDeepLink(false);
            homePageDeepLink(url);
        }
    } else {
        auto parts = link.pathComponents();
        const std::string second = parts.size() >= 2 ? parts[1] : std::string();
        const std::string last = link.lastPathComponent();
        if ((second == "products" || second == "shop" || second == "content") && !refusedId(last)) {
            shared.setIsDeepLink(true);
            // The last path part is one segment of the app-scheme link.
            const std::string target = platform::URL::percentEncode(last, "!$&'()*+,;=:@");
            if (second == "products") productDeepLink("kvtapp://product/" + target);
            else if (second == "shop") shopDeepLink("kvtapp://shop/" + target);
            else contentDeepLink("kvtapp://content/" + target);
        } else {
            shared.setIsDeepLink(false);
            homePageDeepLink(url);
        }
    }
    if (auto h = hub()) h->trackCampaign(url, campaignScreenName(url));
    return !appScheme;
}

void DeepLinkHelper::goToSettings() {
    if (UIDevice::iOSVersion() >= 10.0) {
        platform::Application::shared().openURL(kOpenSettingsURL);
        return;
    }
    platform::RunLoop::main().postAfter(1.0, [] { platform::Application::shared().openURL(kOpenSettingsURL); });
}

void DeepLinkHelper::homePageDeepLink(const std::string& url) {
    throwHomeTag(trimmed(url));
    PushController::homePage();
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

void DeepLinkHelper::contentDeepLink(const std::string& url) {
    Link link(url);
    const std::string page = link.pathWithoutSlashes();
    if (wentHomeForRefusedId(page, url)) return;
    PushController::layoutOrGrid("ID." + urltext::replaceAll(link.withQuery(page), "246", "193"), std::string(),
                                 false);
}

void DeepLinkHelper::productDeepLink(const std::string& url) {
    Link link(url);
    std::string id = link.pathWithoutSlashes();
    if (id.empty()) id = "none";
    if (wentHomeForRefusedId(id, url)) return;
    PushController::productDetail("Simple", link.withQuery(id), "slug");
}

void DeepLinkHelper::shopDeepLink(const std::string& url) {
    Link link(url);
    const std::string page = link.pathWithoutSlashes();
    if (wentHomeForRefusedId(page, url)) return;
    PushController::layoutOrGrid(link.withQuery(page));
}

void DeepLinkHelper::goToLogin() { NativeAccountHelper::signIn(""); }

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
