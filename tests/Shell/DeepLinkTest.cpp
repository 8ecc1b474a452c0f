// Deep links, universal links and the deferred deep link: where each opens,
// its campaign screen name and dimensions, and the session's deep-link state.
#include <gtest/gtest.h>

#include <functional>

#include "Browse/LayoutViewController.h"
#include "Features/Account/Login/KVTLogInViewController.h"
#include "Foundation/URLManager.h"
#include "Platform/Core/Console.h"
#include "Platform/Services/AnalyticsService.h"
#include "Product/PDPApiClient.h"
#include "Product/PDPViewController.h"
#include "SharedSources/Features/ProductGrid/Grid/ProductCollectionViewController.h"
#include "Shell/WebViewController.h"
#include "Shell/DeepLinkHelper.h"
#include "Shell/PopoverViewController.h"
#include "LaunchedAppFixture.h"

namespace shelltest {
namespace {

using platform::Value;

// Hands links to the app and checks where each one leads and what it reports. A link reaches
// DeepLinkHelper directly, through the application's callbacks or from the server's deferred
// answer; the helpers then read the selected tab's top screen, the sample server's request log,
// the analytics hits and the tag manager's pushes. The link state in SharedManager and the
// recorded hits and pushes outlive a single link, so tests call reset() between links, take counts
// before and compare afterwards.
class DeepLinkTest : public LaunchedAppTest {
protected:
    void SetUp() override {
        LaunchedAppTest::SetUp();
        loadInitPage();
    }
    void reset() {
        // Draining first keeps late answers and requests of the last link out of the next check,
        // and the log is cleared last for the same reason. Ending on the Bag tab makes a link to
        // the home page visible as a change to Shop.
        drainNetwork();
        for (std::size_t i = 0; i < 5; ++i) nav(i)->popToRootViewController(false);
        tabs().setSelectedIndex(AppDelegate::kBagTab);
        sampleServer().clearRequestLog();
    }
    std::shared_ptr<PDPViewController> productPage() {
        // A product page sits in an orientation container as its first child. With anything else
        // on top the result is null, which the waits take as not yet open.
        auto container = std::dynamic_pointer_cast<iPadOrientationContainerViewController>(selected()->topViewController());
        return container ? std::dynamic_pointer_cast<PDPViewController>(container->childViewControllers().front())
                         : nullptr;
    }
    // The page id the facade asked for, as the server saw it.
    std::string requestedPage() {
        for (const auto& entry : sampleServer().requestLog()) {
            const std::string path = entry.value("path", "");
            // 17 is the length of "/api/page-layout/", so /api/page-layout/1000 gives 1000.
            // Searching instead of matching the start also finds the path behind a base such as
            // /deferred/universal. The first match in the log wins.
            if (auto at = path.find("/api/page-layout/"); at != std::string::npos) return path.substr(at + 17);
        }
        return "(none)";
    }
    // The screen name of the last campaign hit; "(none)" for a hit without one.
    std::string lastCampaignScreen() {
        auto hits = platform::AnalyticsService::shared().sentHits();
        for (auto it = hits.rbegin(); it != hits.rend(); ++it) {
            // Hits run from newest to oldest, and those with neither campaign field are passed
            // over, so a later ordinary screen hit does not hide the campaign's.
            if (it->objectOrNilForKey("&campaign").isNil() && it->objectOrNilForKey("&cu").isNil()) continue;
            Value name = it->objectOrNilForKey("&cd");
            return name.isString() ? name.asString() : std::string("(none)");
        }
        return "(no campaign hit)";
    }
    // Lists the campaign keys of the pushes from index since on, in push order and then in key
    // order, so expected lists must be written that way: cm_mmca1=a, then cm_mmca5=e. A key pushed
    // twice would appear twice and fail the comparison.
    std::vector<std::string> campaignDimensions(std::size_t since) {
        std::vector<std::string> keys;
        auto all = pushesWith("event");
        platform::TagManager::shared().waitUntilIdle();
        auto pushes = platform::TagManager::shared().dataLayer().pushes();
        for (std::size_t i = since; i < pushes.size(); ++i)
            for (const char* key : {"cm_mmc", "cm_mmca1", "cm_mmca2", "cm_mmca3", "cm_mmca4", "cm_mmca5"})
                if (!pushes[i].objectOrNilForKey(key).isNil())
                    keys.push_back(std::string(key) + "=" + pushes[i].objectOrNilForKey(key).asString());
        return keys;
    }
    std::size_t pushCount() {
        // Waits for queued pushes first, or a push of the last link would be counted to the next.
        platform::TagManager::shared().waitUntilIdle();
        return platform::TagManager::shared().dataLayer().pushes().size();
    }
    std::string api() { return sampleServer().apiBase(); }
    // The last page-layout request as the server received it (path and query).
    std::string pageLayoutTarget() {
        std::string target;
        for (const auto& entry : sampleServer().requestLog())
            if (entry.value("path", "").rfind("/api/page-layout/", 0) == 0) target = entry.value("target", "");
        return target;
    }
};

enum class Opens { Home, Page, Product, SignIn, Settings };

struct LinkCase {
    std::string url;
    // The value handleDeepLink must return: true for the site links, false for the app's own
    // scheme.
    bool universal;
    Opens opens;
    std::string target; // page id or product term
    std::string screenName;
    std::optional<bool> isDeepLink; // none: left as it was
    std::vector<std::string> dimensions = {};
};

TEST_F(DeepLinkTest, EveryLinkOpensItsScreenWithItsCampaignName) {
    const std::string site = "https://www.kvt.test";
    // Some rules to read from the rows: an app shop link joins its parts (women/shoes asks for
    // womenshoes), a site link takes the last one (shoes), and both report shoes. The app scheme
    // ignores case in SHOP/Home, whereas /Products on the site is not recognised and opens the
    // home page. A product link without an id gets the term none, and an app product link keeps
    // its query in the term.
    const LinkCase cases[] = {
        {"kvtapp://shop/home?cm_mmc=email-_-spring&utm=x", false, Opens::Home, "", "DEEPLINK|HOME", true,
         {"cm_mmc=email-_-spring"}},
        {"kvtapp://SHOP/Home", false, Opens::Home, "", "DEEPLINK|HOME", true},
        {"kvtapp://shop/women/shoes", false, Opens::Page, "womenshoes", "DEEPLINK|SHOP|shoes", true},
        // A storefront: the link's query goes out as the request's query.
        {"kvtapp://shop/1000?cm_mmca1=a&cm_mmca5=e", false, Opens::Page, "1000", "DEEPLINK|SHOP|1000", true,
         {"cm_mmca1=a", "cm_mmca5=e"}},
        {"kvtapp://todays-special", false, Opens::Product, "todays-special", "(none)", std::nullopt},
        {"kvtapp://content/12468", false, Opens::Page, "ID.11938", "DEEPLINK|CONTENT|12468", true},
        {"kvtapp://product/K100012?cm_mmca3=tv", false, Opens::Product, "K100012?cm_mmca3=tv",
         "DEEPLINK|PRODUCT|K100012", true, {"cm_mmca3=tv"}},
        {"kvtapp://product/?x=1", false, Opens::Product, "none?x=1", "DEEPLINK|PRODUCT|/", true},
        {"kvtapp://login/a", false, Opens::SignIn, "", "DEEPLINK|Sign In|a", true},
        {"kvtapp://pushsettings/a", false, Opens::Settings, "", "DEEPLINK|Sign In|a", true},
        {"kvtapp://somewhere/else?cm_mmca2=b", false, Opens::Home, "", "(none)", false, {"cm_mmca2=b"}},
        {site + "/products/some-name/12345", true, Opens::Product, "12345", "UNIVERSALLINK|PRODUCT|12345", true},
        {site + "/Products/some-name/12345", true, Opens::Home, "", "UNIVERSALLINK|HOME", false},
        {site + "/shop/women/shoes?cm_mmca4=d", true, Opens::Page, "shoes", "UNIVERSALLINK|SHOP|shoes", true,
         {"cm_mmca4=d"}},
        {site + "/content/246?x=1", true, Opens::Page, "ID.193", "UNIVERSALLINK|CONTENT|246", true},
        {site + "/", true, Opens::Home, "", "UNIVERSALLINK|HOME", false},
        {site, true, Opens::Home, "", "UNIVERSALLINK|HOME", false},
        // Ids that would name another path open nothing but the home page.
        {"kvtapp://product/..", false, Opens::Home, "", "DEEPLINK|PRODUCT|..", false},
        {"kvtapp://shop/.", false, Opens::Home, "", "DEEPLINK|SHOP|.", false},
        {site + "/products/x/..", true, Opens::Home, "", "UNIVERSALLINK|PRODUCT|..", false},
    };
    auto& shared = SharedManager::sharedInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        reset();
        // Starting from true makes a written false visible and lets the todays-special row prove
        // that the flag is left alone.
        shared.setIsDeepLink(true);
        const std::size_t pushesBefore = pushCount();
        const std::size_t opened = platform::Application::shared().openedURLs().size();
        // The closing ampersand ends the value, so the site's bare address is not also found in
        // tags of longer links that start with it.
        const std::size_t landingTags = collectorTagsWith("ul=" + CoreMetrics::escapeValue(c.url) + "&");

        EXPECT_EQ(DeepLinkHelper::handleDeepLink("  " + c.url + " "), c.universal);
        ASSERT_TRUE(settle());
        loop().advanceBy(1.0); // the settings page of older systems opens 1.0 s later

        if (c.isDeepLink) EXPECT_EQ(shared.isDeepLink(), *c.isDeepLink);
        else EXPECT_TRUE(shared.isDeepLink()) << "left as it was";
        EXPECT_EQ(lastCampaignScreen(), c.screenName);
        EXPECT_EQ(campaignDimensions(pushesBefore), c.dimensions);

        switch (c.opens) {
        case Opens::Home:
            EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kShopTab);
            EXPECT_EQ(depth(AppDelegate::kBagTab), 1u);
            EXPECT_EQ(depth(AppDelegate::kShopTab), 1u);
            EXPECT_EQ(shared.deeplinkFullUrl(), "") << "carried by the home tag";
            // One tag more and an emptied URL belong together: the tag carries the link once, and
            // the next page must not send it again.
            EXPECT_EQ(collectorTagsWith("ul=" + CoreMetrics::escapeValue(c.url) + "&"), landingTags + 1);
            break;
        case Opens::Page:
            EXPECT_EQ(shared.deeplinkFullUrl(), "") << "carried by the page's tag";
            EXPECT_EQ(collectorTagsWith("ul=" + CoreMetrics::escapeValue(c.url) + "&"), landingTags + 1);
            EXPECT_EQ(requestedPage(), c.target);
            // A page id can open as a layout or as a product grid, so either screen will do.
            EXPECT_TRUE(std::dynamic_pointer_cast<LayoutViewController>(selected()->topViewController()) ||
                        std::dynamic_pointer_cast<ProductCollectionViewController>(selected()->topViewController()));
            break;
        case Opens::Product: {
            auto page = productPage();
            ASSERT_TRUE(page);
            EXPECT_EQ(page->term(), c.target);
            // The name in a site link is not used: /products/some-name/12345 gives the term 12345
            // and the fixed slug.
            EXPECT_EQ(page->slug(), "slug");
            EXPECT_EQ(page->productType(), c.target == "todays-special" ? "SpecialProduct" : "Simple");
            break;
        }
        case Opens::SignIn: {
            auto screen = std::dynamic_pointer_cast<KVTLogInViewController>(selected()->topViewController());
            ASSERT_TRUE(screen);
            EXPECT_EQ(screen->sourceLink(), "");
            break;
        }
        case Opens::Settings:
            ASSERT_EQ(platform::Application::shared().openedURLs().size(), opened + 1);
            EXPECT_EQ(platform::Application::shared().openedURLs().back(), DeepLinkHelper::kOpenSettingsURL);
            break;
        }
        if (c.opens != Opens::Home && c.opens != Opens::Page) {
            EXPECT_EQ(shared.deeplinkFullUrl(), c.url) << "kept, trimmed, for the next page tag";
        }
    }
    reset();
}

TEST_F(DeepLinkTest, IdsGoIntoApiPathsAsOneSegment) {
    DeepLinkHelper::handleDeepLink("kvtapp://product/a%20b%3Fc");
    auto page = productPage();
    ASSERT_TRUE(page);
    // %20 and %3F are decoded for the term. For the request the space is encoded again, while the
    // question mark now starts the query.
    EXPECT_EQ(page->term(), "a b?c");
    ASSERT_TRUE(waitFor([&] { return page->pdpApiClient()->productDetail() != nullptr; }));
    auto requests = sampleServer().requestsTo("/api/product/detail/a b");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].value("target", ""), "/api/product/detail/a%20b?c") << "the id one segment, the query kept";
    EXPECT_EQ(page->pdpApiClient()->productDetailURL(),
              api() + "/products/slug/a%20b?c&hide=vid-pdimg-share-more-expanddesc");
    reset();

    // A "?" in a page id starts its query, as it does for a product; a "#"
    // never ends the request.
    DeepLinkHelper::handleDeepLink("https://www.kvt.test/shop/x/a%3Fb%23c");
    ASSERT_TRUE(settle());
    std::string target = pageLayoutTarget();
    EXPECT_EQ(target.substr(0, target.find('?')), "/api/page-layout/a") << target;
    // The app's own keys open the query, so the link's part comes after an ampersand. The # stays
    // %23; left bare it would start a fragment and cut the request short.
    EXPECT_NE(target.find("&b%23c"), std::string::npos) << target;
    reset();
}

TEST_F(DeepLinkTest, ACampaignLinkToAPageSendsItsQueryAsTheQuery) {
    const struct {
        const char* link;
        const char* path;
    } cases[] = {
        {"kvtapp://shop/1100?cm_mmc=spring%20sale&cm_mmca1=a", "/api/page-layout/1100"},
        {"kvtapp://content/1100?cm_mmc=spring%20sale&cm_mmca1=a", "/api/page-layout/ID.1100"},
        // The grid's own keys stay the app's.
        {"kvtapp://shop/1100?sort=priceHighToLow&cm_mmc=spring%20sale&take=5&cm_mmca1=a", "/api/page-layout/1100"},
        // A site link's query goes with it as an app link's does.
        {"https://www.kvt.test/shop/x/1100?cm_mmc=spring%20sale&cm_mmca1=a", "/api/page-layout/1100"},
    };
    for (const auto& c : cases) {
        DeepLinkHelper::handleDeepLink(c.link);
        ASSERT_TRUE(settle()) << c.link;
        std::string target = pageLayoutTarget();
        EXPECT_EQ(target.substr(0, target.find('?')), c.path) << c.link;
        // The link's keys follow the app's three. In the third link sort=priceHighToLow and take=5
        // are dropped, so default_Sort and 36 stand. The pattern runs from the question mark to
        // the end, so it also fixes the order and rules out extra keys.
        EXPECT_TRUE(target.ends_with("?skip=0&take=36&sort=default_Sort&cm_mmc=spring%20sale&cm_mmca1=a")) << target;
        reset();
    }
}

TEST_F(DeepLinkTest, AnIdWithAControlCharacterOpensTheHomePage) {
    for (const char* link : {"kvtapp://shop/ab%00c", "kvtapp://content/a%0Ab", "kvtapp://product/K1%09",
                             "https://www.kvt.test/shop/x/a%1Fb"}) {
        // The first pass has no reset() before it, so the tab is chosen here for the switch to
        // Shop to show.
        tabs().setSelectedIndex(AppDelegate::kBagTab);
        DeepLinkHelper::handleDeepLink(link);
        ASSERT_TRUE(settle()) << link;
        EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kShopTab) << link;
        EXPECT_EQ(depth(AppDelegate::kBagTab), 1u) << link;
        const std::string target = pageLayoutTarget();
        // The link's id may not reach the server. A request for Home is fine, and so is none at
        // all.
        EXPECT_TRUE(target.empty() || target.rfind("/api/page-layout/Home?", 0) == 0) << link << " asked for " << target;
        EXPECT_TRUE(sampleServer().requestsTo("/api/product/detail/K1\t").empty());
        reset();
    }
}

TEST_F(DeepLinkTest, LinksArriveThroughTheApplication) {
    // True means the application took the link, not that it has been routed: the page appears
    // after the loop has run.
    EXPECT_TRUE(platform::Application::shared().simulateOpenURL("kvtapp://product/K100012"));
    EXPECT_FALSE(productPage()) << "routed after the current callback";
    loop().runUntilIdle();
    auto page = productPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->term(), "K100012");
    ASSERT_TRUE(waitFor([&] { return !page->webViewController()->mWebView()->isLoading(); }));
    EXPECT_EQ(page->webViewController()->mWebView()->pageTitle(), "Heritage Stoneware Band");

    reset();
    EXPECT_TRUE(platform::Application::shared().simulateContinueUserActivity(
        {platform::kUserActivityTypeBrowsingWeb, "https://www.kvt.test/products/x/K100013", Value()}));
    loop().runUntilIdle();
    ASSERT_TRUE(productPage());
    EXPECT_EQ(productPage()->term(), "K100013");

    reset();
    EXPECT_TRUE(platform::Application::shared().simulateOpenURL("k"));
    loop().runUntilIdle();
    EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kBagTab) << "a one-character link is dropped";
    reset();
}

TEST_F(DeepLinkTest, TheDeferredDeepLinkOfAFreshInstallation) {
    platform::ConsoleCapture console;
    // The API server's answer comes from a folder of the sample server.
    auto ask = [&](const std::string& folder, const std::function<bool()>& done) {
        // reset() comes before the server is changed, so its drain ends requests to the usual
        // address and the log starts empty for this answer.
        reset();
        URLManager::sharedInstance().setApiserver(folder.empty() ? api() : api() + "/deferred/" + folder);
        DeepLinkHelper::checkDeepLink();
        bool ok = waitFor(done);
        // Put back once the condition holds or the wait runs out, and the remaining traffic is
        // drained, so the next answer cannot mix with this one.
        URLManager::sharedInstance().setApiserver(api());
        drainNetwork();
        return ok;
    };
    const std::string homeTag = CoreMetrics::escapeValue("|HOME PAGE");
    auto homeTags = [&] { return collectorTagsWith(homeTag); };

    // A link with spaces around it opens as it says.
    ASSERT_TRUE(ask("product", [&] { return productPage() != nullptr; }));
    EXPECT_EQ(productPage()->term(), "123");
    EXPECT_EQ(SharedManager::sharedInstance().deeplinkFullUrl(), "kvtapp://product/123");

    // A universal link, with its campaign.
    const std::size_t pushes = pushCount();
    ASSERT_TRUE(ask("universal", [&] { return requestedPage() != "(none)"; }));
    EXPECT_EQ(requestedPage(), "shoes") << "a universal link opens its last path part";
    EXPECT_EQ(campaignDimensions(pushes), std::vector<std::string>{"cm_mmc=deferred-_-install"});
    EXPECT_EQ(lastCampaignScreen(), "UNIVERSALLINK|SHOP|shoes");

    // No link (the sample's own answer) or a too short one: the plain home tag.
    for (const char* folder : {"", "short"}) {
        // No screen opens in these cases, so a new home tag is the sign that the answer has been
        // handled.
        const std::size_t before = homeTags();
        EXPECT_TRUE(ask(folder, [&] { return homeTags() > before; })) << folder;
        EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kBagTab) << "nothing opens: " << folder;
    }

    // A page, or no answer at all, is a failure; nothing else happens.
    for (const char* folder : {"notjson", "missing"}) {
        // The capture runs for the whole test, so each folder is measured against the count before
        // it; the total of 2 below also shows that the earlier answers logged no failure.
        const std::size_t before = console.countContaining("failure");
        EXPECT_TRUE(ask(folder, [&] { return console.countContaining("failure") > before; })) << folder;
        EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kBagTab) << folder;
    }
    EXPECT_EQ(console.countContaining("failure"), 2u);

    // An array is ignored: the link in it (product 999) never opens.
    reset();
    URLManager::sharedInstance().setApiserver(api() + "/deferred/array");
    DeepLinkHelper::checkDeepLink();
    // An ignored answer leaves nothing to wait for. The test waits until the server has seen the
    // request, then asks again for the product link and uses its page as the end mark.
    ASSERT_TRUE(waitFor([&] { return !sampleServer().requestsTo("/deferred/array/api/get-deep-link").empty(); }));
    URLManager::sharedInstance().setApiserver(api() + "/deferred/product");
    DeepLinkHelper::checkDeepLink();
    ASSERT_TRUE(waitFor([&] { return productPage() != nullptr; }));
    URLManager::sharedInstance().setApiserver(api());
    drainNetwork();
    EXPECT_EQ(productPage()->term(), "123");
    // The root plus one page. Had product 999 opened as well, the stack would be deeper.
    EXPECT_EQ(depth(AppDelegate::kBagTab), 2u);
    EXPECT_EQ(console.countContaining("failure"), 2u);
}

} // namespace
} // namespace shelltest
