/*
 * Turns an incoming link into a navigation call. handleDeepLink stores the link, passes its
 * campaign parameters on, then picks a screen by host for app links or by the second path
 * component for site links. Site links are rewritten as kvtapp links, so both kinds run through
 * the same product, shop and content handlers. Those handlers parse their argument afresh and go
 * to the home page for a refused id. The deferred link from the server joins the same path through
 * checkDeepLink.
 */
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
#include "Shell/DeepLinkParts.h"
#include "Foundation/NSString+Helpers.h"
#include "Shell/PushController.h"
#include "Shell/SharedManager.h"

namespace {

constexpr std::array<const char*, 6> kCampaignKeys = {"cm_mmc", "cm_mmca1", "cm_mmca2", "cm_mmca3", "cm_mmca4", "cm_mmca5"};

using deeplink::Link;
using deeplink::refusedId;

// Refused ids are no ids: such a link opens the home page instead.
bool wentHomeForRefusedId(const std::string& id, const std::string& url) {
    // handleDeepLink sets the deep-link flag before it calls a handler, so the flag has to be
    // taken back before going home.
    if (!refusedId(id)) return false;
    SharedManager::sharedInstance().setIsDeepLink(false);
    DeepLinkHelper::homePageDeepLink(url);
    return true;
}

std::shared_ptr<GoogleTagHelper> hub() { return GoogleTagHelper::shared(); }

} // namespace

std::optional<std::string> DeepLinkHelper::campaignScreenName(const std::string& url) {
    return deeplink::campaignScreenName(url);
}

bool DeepLinkHelper::handleDeepLink(const std::string& text) {
    const std::string url = trimWhitespace(text);
    auto& shared = SharedManager::sharedInstance();
    // Stored before a screen opens; throwHomeTag empties it again once a home page view has
    // carried a link.
    shared.setDeeplinkFullUrl(url);
    Link link(url);
    // Names are matched after decoding and with their case. A repeated name is handed over each
    // time, in link order.
    for (const auto& [name, value] : link.queryItems())
        if (std::find(kCampaignKeys.begin(), kCampaignKeys.end(), name) != kCampaignKeys.end())
            if (auto h = hub()) h->setCustomDimension(name, platform::Value(value));
    LocalyticsGTM::setCampaign();

    const bool appScheme = lowercaseString(link.scheme) == "kvtapp";
    if (appScheme) {
        const std::string host = lowercaseString(link.host);
        if (host == "shop") {
            shared.setIsDeepLink(true);
            // Only the exact path counts, in either case: "/Home" goes home, while "/home/" opens
            // the shop page "home".
            if (lowercaseString(link.path) == "/home") homePageDeepLink(url);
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
        // A site path "/shop/rings" splits into "/", "shop" and "rings", so index 1 is the
        // section. Unlike the app-scheme hosts, it is compared with its case.
        auto parts = link.pathComponents();
        const std::string second = parts.size() >= 2 ? parts[1] : std::string();
        const std::string last = link.lastPathComponent();
        // Testing the id before the rewrite lets the home page tag carry the original site link
        // instead of a kvtapp one.
        if ((second == "products" || second == "shop" || second == "content") && !refusedId(last)) {
            shared.setIsDeepLink(true);
            // The last path part is one segment of the app-scheme link; the
            // site link's query goes with it, as an app link's does.
            const std::string target = platform::URL::percentEncode(last, "!$&'()*+,;=:@") +
                                       (link.query && !link.query->empty() ? "?" + *link.query : "");
            if (second == "products") productDeepLink("kvtapp://product/" + target);
            else if (second == "shop") shopDeepLink("kvtapp://shop/" + target);
            else contentDeepLink("kvtapp://content/" + target);
        } else {
            shared.setIsDeepLink(false);
            homePageDeepLink(url);
        }
    }
    // The name comes from the original link, so a site link is reported as UNIVERSALLINK although
    // a kvtapp link opened it.
    if (auto h = hub()) h->trackCampaign(url, campaignScreenName(url));
    return !appScheme;
}

void DeepLinkHelper::goToSettings() {
    if (UIDevice::iOSVersion() >= 10.0) {
        platform::Application::shared().openURL(kOpenSettingsURL);
        return;
    }
    // Below iOS 10 the settings open a second later, after this call has returned.
    platform::RunLoop::main().postAfter(1.0, [] { platform::Application::shared().openURL(kOpenSettingsURL); });
}

void DeepLinkHelper::homePageDeepLink(const std::string& url) {
    throwHomeTag(trimWhitespace(url));
    PushController::homePage();
}

void DeepLinkHelper::throwHomeTag(const std::string& url) {
    std::string text = trimWhitespace(url);
    // Zero or one character counts as no link: the view is tagged without a landing URL and the
    // stored link stays as it is.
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
    // The replacement runs over page and query together: "/246?x=1" opens "ID.193?x=1".
    PushController::layoutOrGrid("ID." + urltext::replaceAll(link.withQuery(page), "246", "193"), std::string(),
                                 false);
}

void DeepLinkHelper::productDeepLink(const std::string& url) {
    Link link(url);
    std::string id = link.pathWithoutSlashes();
    // A link without a path asks for the product "none"; a query is still appended, as in
    // "none?x=1".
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
                                      // A dictionary without a usable DeepLink text counts as an
                                      // empty link. An array ends quietly, and an error or another
                                      // kind of answer is logged.
                                      if (!error && answer.isDictionary()) {
                                          std::string link = trimWhitespace(
                                              answer.objectOrNilForKey("DeepLink").stringValue().value_or(""));
                                          // Sends the tag alone; unlike homePageDeepLink, it opens
                                          // no page.
                                          if (link.size() < 2) throwHomeTag(link);
                                          else handleDeepLink(link);
                                          return;
                                      }
                                      if (!error && answer.isArray()) return;
                                      platform::Console::log("failure");
                                  });
}
