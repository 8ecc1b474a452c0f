// The navigation facade: the page-or-grid decision on fixed layouts from the
// sample server, product pages on both devices, videos, the WATCH and ACCOUNT
// screens and the web pages it pushes.
#include <gtest/gtest.h>

#include "Browse/LayoutViewController.h"
#include "Foundation/URLManager.h"
#include "LiveTV/ManageShowRemindersViewController.h"
#include "LiveTV/ProgramGuideViewController.h"
#include "LiveTV/WatchViewController.h"
#include "Model/KVTPageLayout.h"
#include "Model/KVTProductDetail.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/UserDefaults.h"
#include "Product/PDPApiClient.h"
#include "Product/PDPViewController.h"
#include "Product/ProductVideoViewController.h"
#include "Product/ProductVideosViewController.h"
#include "SharedSources/Features/ProductGrid/Grid/ProductCollectionViewController.h"
#include "Shell/InboxViewController.h"
#include "Shell/PellixHelper.h"
#include "Shell/PopoverViewController.h"
#include "Shell/PushController.h"
#include "Shell/WebViewController.h"
#include "LaunchedAppFixture.h"

namespace shelltest {
namespace {

using platform::Value;

// The tests call PushController's static methods, then read the result off the navigation stacks:
// which tab is selected, how deep its stack is, what screen is on top and whether the last push
// was animated. Depth 1 is a tab's root alone. Calls that fetch first need settle() or waitFor()
// before their screen can be looked at; the others are checked at once. Within a test the stacks,
// the selected tab and the device idiom carry over from one call to the next, so the order of
// calls is part of what is checked.
class NavigationTest : public LaunchedAppTest {
protected:
    // On a tablet the product page sits inside an orientation container, so the container is what
    // the stack shows and the page is its first child. The result is null when another kind of
    // screen is on top, the container is empty or its first child is no product page, so callers
    // assert it before use.
    std::shared_ptr<PDPViewController> productPageOnTop(std::size_t tab) {
        auto container = top<iPadOrientationContainerViewController>(tab);
        if (!container || container->childViewControllers().empty()) return nullptr;
        return std::dynamic_pointer_cast<PDPViewController>(container->childViewControllers().front());
    }
    // Looks at the newest event of that tab's stack. An empty log also reads as false, so a false
    // result is paired with a check of the screen on top.
    bool lastPushAnimated(std::size_t tab) {
        const auto& events = nav(tab)->events();
        return !events.empty() && events.back().animated;
    }
    std::string api() { return sampleServer().apiBase(); }
};

TEST_F(NavigationTest, PageOrGridDecisionOnFixtureLayouts) {
    enum class Opens { Grid, ProductPage, Alert, Page };
    struct Case {
        const char* term;
        Opens opens;
        // Compared in the Grid branch alone; in the other rows the number just describes the
        // layout.
        std::size_t products;
    };
    // With no banner the product count decides: 0 gives the alert, 1 the product page, 2 a grid. A
    // banner turns the first two into grids, since there is then something to show besides the
    // products. The last two rows open as pages.
    const Case cases[] = {
        {"shell-no-product", Opens::Alert, 0},
        {"shell-no-product-banner", Opens::Grid, 0},
        {"shell-one-product", Opens::ProductPage, 1},
        {"shell-one-product-banner", Opens::Grid, 1},
        {"shell-two-products", Opens::Grid, 2},
        {"shell-missing-page", Opens::Page, 0}, // a failed fetch: an empty page
        {"id.1000", Opens::Page, 0},            // a department's storefront
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        // The logs outlive a case. Emptying them here is what lets the checks below take
        // requests[0], history()[0] and the last push event as belonging to this case.
        sampleServer().clearRequestLog();
        platform::AlertCenter::shared().clear();
        nav(0)->clearEvents();
        // The count is a running total that is not reset between cases, so it is compared with its
        // value before the call.
        const int spinnersBefore = platform::ProgressSpinner::showCount();

        PushController::layoutOrGrid(c.term);
        // Checked before settle(): the spinner has to be up as soon as the call returns, while the
        // answer is still awaited.
        EXPECT_TRUE(platform::ProgressSpinner::isVisible());
        EXPECT_EQ(platform::ProgressSpinner::showCount(), spinnersBefore + 1);
        ASSERT_TRUE(settle());
        EXPECT_FALSE(platform::ProgressSpinner::isVisible()) << "hidden before anything is pushed";

        // (An empty page screen asks for its page once more itself.)
        auto requests = sampleServer().requestsTo(std::string("/api/page-layout/") + c.term);
        // The size is asserted because requests[0] is read next. A lower bound is used, as a page
        // may have asked a second time; the first request is the one layoutOrGrid made.
        ASSERT_GE(requests.size(), 1u);
        // No sort was passed, so the default one must have been filled in.
        EXPECT_NE(requests[0].value("target", "").find("sort=default_Sort"), std::string::npos);

        switch (c.opens) {
        case Opens::Grid: {
            auto grid = top<ProductCollectionViewController>(0);
            ASSERT_TRUE(grid);
            EXPECT_EQ(grid->pageLayout()->getProductCount(), c.products);
            EXPECT_FALSE(grid->isSearch());
            EXPECT_FALSE(lastPushAnimated(0));
            break;
        }
        case Opens::ProductPage: {
            auto page = productPageOnTop(0);
            ASSERT_TRUE(page);
            EXPECT_EQ(page->productType(), "Simple");
            // Id and slug come from the one product in the fetched layout, not from the term
            // followed: "shell-one-product" goes in and "K100012" comes out.
            EXPECT_EQ(page->term(), "K100012");
            EXPECT_EQ(page->slug(), "heritage-stoneware-band");
            EXPECT_TRUE(lastPushAnimated(0));
            break;
        }
        case Opens::Alert:
            EXPECT_EQ(depth(0), 1u) << "nothing pushed";
            ASSERT_EQ(platform::AlertCenter::shared().history().size(), 1u);
            EXPECT_EQ(platform::AlertCenter::shared().history()[0].title, "");
            EXPECT_EQ(lastAlertMessage(), "No products found");
            EXPECT_EQ(platform::AlertCenter::shared().history()[0].buttons, std::vector<std::string>{"OK"});
            dismissAlerts();
            break;
        case Opens::Page: {
            auto page = top<LayoutViewController>(0);
            ASSERT_TRUE(page);
            EXPECT_EQ(page->nav(), c.term);
            EXPECT_FALSE(lastPushAnimated(0));
            break;
        }
        }
        // Back to the root alone, so that a depth of 1 in a later case again means nothing was
        // pushed.
        nav(0)->popToRootViewController(false);
        // Screens just popped may still have requests on their way, such as the empty page's
        // second one. They are waited for here, before the next case empties the log.
        drainNetwork();
    }
}

TEST_F(NavigationTest, StorefrontPagesAreAlwaysPagesAndAnswersLandOnTheTabSelectedThen) {
    // layoutOrGrid opens this same layout as a grid, so a page here shows that the entry point
    // decides and not the product count.
    PushController::layoutStorFrontPage("shell-two-products");
    ASSERT_TRUE(settle());
    auto page = top<LayoutViewController>(0);
    ASSERT_TRUE(page) << "a grid layout drawn as a page";
    EXPECT_EQ(page->pageLayout()->getProductCount(), 2u);
    nav(0)->popToRootViewController(false);

    // The tab is chosen when the answer arrives, not when the link was followed.
    PushController::layoutOrGrid("shell-two-products");
    // The switch has to fall between the call and settle(), while the answer is outstanding. SHOP
    // then stays at its root and the grid appears on WATCH.
    tabs().setSelectedIndex(AppDelegate::kWatchTab);
    ASSERT_TRUE(settle());
    EXPECT_EQ(depth(0), 1u);
    EXPECT_TRUE(top<ProductCollectionViewController>(AppDelegate::kWatchTab));

    // Sort and view-all reach the fetch.
    sampleServer().clearRequestLog();
    PushController::layoutOrGrid("shell-two-products", std::string("priceasc"), true);
    ASSERT_TRUE(settle());
    auto requests = sampleServer().requestsTo("/api/page-layout/shell-two-products");
    ASSERT_EQ(requests.size(), 1u);
    const std::string target = requests[0].value("target", "");
    EXPECT_NE(target.find("sort=priceasc"), std::string::npos) << target;
    EXPECT_NE(target.find("view=all"), std::string::npos) << target;
}

TEST_F(NavigationTest, ProductPagesOnATabletAndOnAPhone) {
    // The page is pushed without waiting for the network, so it can be looked at right away. Its
    // product record and its web content load separately afterwards, and each is waited for below.
    PushController::productDetail("Simple", "K100012", "heritage-stoneware-band");
    auto page = productPageOnTop(0);
    ASSERT_TRUE(page);
    EXPECT_TRUE(lastPushAnimated(0));
    auto web = page->webViewController();
    ASSERT_TRUE(web && web->mWebView());
    EXPECT_EQ(web->mURL(), api() + "/products/heritage-stoneware-band/K100012?hide=vid-pdimg-share-more-expanddesc");
    EXPECT_EQ(web->delegate(), std::static_pointer_cast<WebViewControllerDelegate>(page));
    ASSERT_TRUE(waitFor([&] { return page->pdpApiClient()->productDetail() != nullptr; }));
    EXPECT_EQ(sampleServer().requestsTo("/api/product/detail/K100012").size(), 1u);
    ASSERT_TRUE(waitFor([&] { return !web->mWebView()->isLoading(); }));
    EXPECT_EQ(web->mWebView()->pageTitle(), "Heritage Stoneware Band");

    // A deep link's query stays with the page; the record is asked for by id.
    sampleServer().clearRequestLog();
    // The term already brings a "?", so the page's own hide parameter has to be joined with "&".
    // The record request drops the query and asks for K100013.
    PushController::productDetail("Simple", "K100013?cm_mmc=x", "slug");
    page = productPageOnTop(0);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->pdpApiClient()->productDetailURL(),
              api() + "/products/slug/K100013?cm_mmc=x&hide=vid-pdimg-share-more-expanddesc");
    ASSERT_TRUE(waitFor([&] { return page->pdpApiClient()->productDetail() != nullptr; }));
    EXPECT_EQ(sampleServer().requestsTo("/api/product/detail/K100013").size(), 1u);

    struct Case {
        const char* type;
        const char* term;
        const char* slug;
        std::string url;
    };
    // The type picks the path: "Simple" gives /products/slug/id and "Ensemble" /ensemble/slug/id,
    // while "SpecialProduct" puts the term right after the base and ignores the slug. In the last
    // row each "/" of the term becomes %2F, which keeps the whole term one path segment. None of
    // these addresses carries the tablet's hide parameter.
    const Case phone[] = {
        {"Simple", "12345", "a-pan", api() + "/products/a-pan/12345"},
        {"Ensemble", "7001", "the-look", api() + "/ensemble/the-look/7001"},
        {"SpecialProduct", "todays-special", "slug", api() + "/todays-special"},
        // An id cannot reach another path of the site.
        {"Simple", "../../account/orders", "slug", api() + "/products/slug/..%2F..%2Faccount%2Forders"},
    };
    // The idiom belongs to the shared device object, so it holds for every call until it is set
    // back after the loop.
    platform::Device::current().setIdiom(platform::Idiom::Phone);
    for (const auto& c : phone) {
        PushController::productDetail(c.type, c.term, c.slug);
        auto screen = top<WebViewController>(0);
        ASSERT_TRUE(screen) << c.type;
        EXPECT_EQ(screen->mURL(), c.url);
        EXPECT_FALSE(lastPushAnimated(0));
    }
    platform::Device::current().setIdiom(platform::Idiom::Tablet);
    drainNetwork();
}

TEST_F(NavigationTest, ProductVideosByCount) {
    // Builds a client whose product record is already filled in, so the number and types of videos
    // are set by the test and no fetch is needed. Each pair is an address and its DistTypeId.
    auto clientWith = [](const std::vector<std::pair<std::string, int>>& videos) {
        Value list = Value::array();
        for (const auto& [url, type] : videos)
            list.addObject(Value::dictionary({{"IosUrl", Value(url)}, {"DistTypeId", Value(type)}}));
        auto client = PDPApiClient::initWithproductType("Simple", "K100012", "slug");
        client->setProductDetail(KVTProductDetail::modelObjectWithDictionary(Value::dictionary({{"Videos", list}})));
        return client;
    };

    PushController::displayProductVideos(clientWith({}));
    PushController::displayProductVideos(nullptr);
    EXPECT_EQ(depth(0), 1u) << "no video, nothing to show";

    // A single video skips the list and opens the player directly. The address goes in as http and
    // must come out as https.
    PushController::displayProductVideos(clientWith({{"http://video.kvt.test/one.m3u8", 0}}));
    auto player = top<ProductVideoViewController>(0);
    ASSERT_TRUE(player);
    EXPECT_EQ(player->videoURL(), "https://video.kvt.test/one.m3u8");
    EXPECT_FALSE(lastPushAnimated(0));

    // The types are 0, 2 and 1 for a, b and c. The clip of type 2 becomes the default although it
    // is second in the record, and the other two are listed as c, then a, not in the record's
    // order.
    auto client = clientWith({{"https://v/a", 0}, {"https://v/b", 2}, {"https://v/c", 1}});
    PushController::displayProductVideos(client);
    auto container = top<iPadOrientationContainerViewController>(0);
    ASSERT_TRUE(container);
    EXPECT_TRUE(lastPushAnimated(0));
    auto videos = std::dynamic_pointer_cast<ProductVideosViewController>(container->childViewControllers().front());
    ASSERT_TRUE(videos);
    EXPECT_EQ(videos->storyboardName(), "ProductVideos");
    EXPECT_EQ(videos->defaultVideo()->iosUrl, "https://v/b") << "the quick-buy clip";
    ASSERT_EQ(videos->alternateVideos().size(), 2u);
    EXPECT_EQ(videos->alternateVideos()[0]->iosUrl, "https://v/c");
    EXPECT_EQ(videos->alternateVideos()[1]->iosUrl, "https://v/a");
    EXPECT_EQ(videos->pdpApiClient(), client);

    // A phone presents the player instead.
    platform::Device::current().setIdiom(platform::Idiom::Phone);
    PushController::VideoViewController("http://video.kvt.test/two.m3u8");
    auto presented = std::dynamic_pointer_cast<ProductVideoViewController>(nav(0)->presentedViewController());
    // Set back before the assertion below, which would leave the test on failure and skip a later
    // reset.
    platform::Device::current().setIdiom(platform::Idiom::Tablet);
    ASSERT_TRUE(presented);
    EXPECT_EQ(presented->videoURL(), "https://video.kvt.test/two.m3u8");
}

TEST_F(NavigationTest, WatchScreensProgramGuideAndReminders) {
    PushController::LiveVideo("KVT");
    EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kWatchTab);
    EXPECT_EQ(depth(AppDelegate::kWatchTab), 1u) << "the WATCH root already plays it";

    PushController::LiveVideo("KVT2");
    auto second = top<WatchViewController>(AppDelegate::kWatchTab);
    ASSERT_EQ(depth(AppDelegate::kWatchTab), 2u);
    EXPECT_EQ(second->mChannelName(), "KVT2");
    // Without the pop to the root a second KVT2 screen would make the depth 3.
    PushController::LiveVideo("KVT2");
    EXPECT_EQ(depth(AppDelegate::kWatchTab), 2u) << "popped to the root first";

    // Leaving WATCH first means the guide has to select the tab itself.
    tabs().setSelectedIndex(AppDelegate::kShopTab);
    PushController::ProgramGuide();
    PushController::ProgramGuide();
    EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kWatchTab);
    // The three are the root, the KVT2 screen and the guide; the second call added nothing. Unlike
    // LiveVideo, the guide keeps what was on the stack.
    EXPECT_EQ(depth(AppDelegate::kWatchTab), 3u) << "one guide";
    EXPECT_TRUE(top<ProgramGuideViewController>(AppDelegate::kWatchTab));
    EXPECT_TRUE(lastPushAnimated(AppDelegate::kWatchTab));

    PushController::myShowReminder();
    EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kAccountTab);
    auto reminders = top<ManageShowRemindersViewController>(AppDelegate::kAccountTab);
    ASSERT_TRUE(reminders);
    EXPECT_EQ(reminders->mFrame(), platform::Device::current().screenBounds());
    EXPECT_TRUE(lastPushAnimated(AppDelegate::kAccountTab));

    // The inbox replaces whatever the ACCOUNT tab showed.
    PushController::inbox();
    // The root and the inbox: had the reminders screen stayed below, this would be 3.
    EXPECT_EQ(depth(AppDelegate::kAccountTab), 2u);
    EXPECT_TRUE(top<InboxViewController>(AppDelegate::kAccountTab));

    // Home pops the tab selected before it, then shows SHOP.
    PushController::homePage();
    // Only the tab being left is popped: ACCOUNT goes from 2 to 1, while WATCH keeps its three
    // screens.
    EXPECT_EQ(depth(AppDelegate::kAccountTab), 1u);
    EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kShopTab);
    EXPECT_EQ(depth(AppDelegate::kWatchTab), 3u);
}

TEST_F(NavigationTest, RecentlyAiredOpensOnTheWatchTab) {
    PushController::itemsRecentlyAired();
    EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kWatchTab);
    // WATCH is selected at once but the grid waits for its fetch. Moving to SHOP in between shows
    // that the answer goes to the stack chosen at the call, where layoutOrGrid would take the tab
    // selected on arrival.
    tabs().setSelectedIndex(AppDelegate::kShopTab);
    ASSERT_TRUE(waitFor([&] { return depth(AppDelegate::kWatchTab) == 2u; }));
    auto grid = top<ProductCollectionViewController>(AppDelegate::kWatchTab);
    ASSERT_TRUE(grid);
    ASSERT_TRUE(grid->productGrid());
    EXPECT_TRUE(lastPushAnimated(AppDelegate::kWatchTab));
    EXPECT_EQ(depth(AppDelegate::kShopTab), 1u) << "on the WATCH stack taken before the fetch";
}

TEST_F(NavigationTest, AccountTabAndWebPages) {
    auto& shared = SharedManager::sharedInstance();
    shared.setShowPellixMenu(true);
    PushController::AccountViewController();
    EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kAccountTab);
    EXPECT_FALSE(shared.showPellixMenu());
    // Raised again because the first call cleared it; otherwise the second call could not be seen
    // to leave it alone.
    shared.setShowPellixMenu(true);
    PushController::AccountViewController();
    EXPECT_TRUE(shared.showPellixMenu()) << "already on ACCOUNT: the flag is left alone";
    EXPECT_EQ(depth(AppDelegate::kAccountTab), 1u) << "a tablet opens no order page";

    // The true argument moves to ARCADE. The next call leaves it out and lands on the tab selected
    // by then, which is still ARCADE.
    PushController::loadWebViewController(api() + "/Arcade/rewards", true);
    EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kArcadeTab);
    EXPECT_EQ(top<WebViewController>(AppDelegate::kArcadeTab)->mURL(), api() + "/Arcade/rewards");
    PushController::loadWebViewController(api() + "/content/about%20kvt");
    // Escaping a second time would turn %20 into %2520.
    EXPECT_EQ(top<WebViewController>(AppDelegate::kArcadeTab)->mURL(), api() + "/content/about%20kvt")
        << "already escaped: unchanged";

    // The endpoint form goes over https on the selected tab popped to its root.
    URLManager::sharedInstance().setApiserver(sampleServer().url("www.kvt.test", "", false));
    PushController::loadWebViewControllerWithEndpoint("account/orders");
    URLManager::sharedInstance().setApiserver(api());
    EXPECT_EQ(depth(AppDelegate::kArcadeTab), 2u);
    auto orders = top<WebViewController>(AppDelegate::kArcadeTab)->mURL().value_or("");
    // rfind from position 0 matches at the very start or not at all, so this checks the prefix;
    // the port after the colon is left open.
    EXPECT_EQ(orders.rfind("https://www.kvt.test:", 0), 0u) << orders;
    EXPECT_NE(orders.find("/account/orders"), std::string::npos);

    auto watch = nav(AppDelegate::kWatchTab);
    PushController::loadWebViewControllerWithNav(watch, api() + "/a b");
    EXPECT_EQ(top<WebViewController>(AppDelegate::kWatchTab)->mURL(), api() + "/a b") << "no escaping";
    // With no stack to push on, the call must simply return.
    PushController::loadWebViewControllerWithNav(nullptr, api());

    // The setting is read at each call: false while the key is unset, true once it holds the text
    // "YES".
    EXPECT_FALSE(PushController::getDebugValue());
    platform::UserDefaults::standard().set("ShouldUseNewAPI", Value("YES"));
    EXPECT_TRUE(PushController::getDebugValue());

    PushController::pushGTM(Value::dictionary({{"event", Value("shellTest")}}));
    EXPECT_EQ(pushesWith("event").back().objectOrNilForKey("event").asString(), "shellTest");
    drainNetwork();
}

} // namespace
} // namespace shelltest
