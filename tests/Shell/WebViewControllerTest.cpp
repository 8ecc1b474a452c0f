// The web page screen: each step of its navigation decision, the loading
// overlay, load failures, and its command table against the sample server's
// pages.
#include <gtest/gtest.h>

#include <functional>

#include "Browse/LayoutViewController.h"
#include "Features/Account/Login/KVTLogInViewController.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Net/URL.h"
#include "Platform/Services/MarketingService.h"
#include "Platform/UI/SystemServices.h"
#include "Product/PDPViewController.h"
#include "Product/ProductVideoViewController.h"
#include "Shell/PopoverViewController.h"
#include "Shell/PushController.h"
#include "Shell/WebViewController.h"
#include "LaunchedAppFixture.h"

namespace shelltest {
namespace {

using platform::Value;

// An owner that implements what the product page and the account tab do.
class RecordingOwner : public WebViewControllerDelegate {
public:
    // Counts how often a screen asks for the sign-in check. The tests compare it before and after
    // a navigation to tell whether the decision reached that step.
    int signInChecks = 0;
    int closes = 0;
    // The arguments are kept in order of arrival, so a test can check both the value and that a
    // command reached the owner just once.
    std::vector<bool> imageSizes;
    std::vector<std::string> variants;
    bool checkForSignIn() override {
        ++signInChecks;
        return true;
    }
    bool closeWebView() override {
        ++closes;
        return true;
    }
    bool selectImageSizePlus(bool plus) override {
        imageSizes.push_back(plus);
        return true;
    }
    bool respondToPDVariantCommand(const Value& dictionary) override {
        // The command's argument arrives under the "imageName" key: a click on PDVariant/K100012_2
        // leaves "K100012_2" here.
        variants.push_back(dictionary.objectOrNilForKey("imageName").asString());
        return true;
    }
};

class WebViewControllerTest : public LaunchedAppTest {
protected:
    // The base set-up runs first, so the app is launched before a test opens a screen. The owner
    // is new for each test, so its counters start at zero.
    void SetUp() override {
        LaunchedAppTest::SetUp();
        owner = std::make_shared<RecordingOwner>();
    }

    // A screen on the SHOP stack, its page loaded.
    std::shared_ptr<WebViewController> open(const std::optional<std::string>& url, bool wait = true) {
        auto screen = WebViewController::initWithURL(url);
        // The owner is set before the push, so it is already in place for whatever the push and
        // the first load ask of it.
        screen->setDelegate(owner);
        nav(0)->pushViewController(screen, false);
        // Without a URL there is no first page to wait for. Tests that count requests pass
        // std::nullopt, so their count starts from an empty list.
        if (wait && url) {
            EXPECT_TRUE(waitFor([&] { return !screen->mWebView()->isLoading(); }));
        }
        return screen;
    }
    // The screen shows a page of that address (no fetch).
    void show(const std::shared_ptr<WebViewController>& screen, const std::string& base) {
        // The base becomes the page's current address, which the navigation decision looks at. The
        // call also adds an entry to loadedRequests(), so request counts must be taken with that
        // in mind.
        screen->mWebView()->loadHTMLString("<p>page</p>", base);
        loop().runUntilIdle();
    }
    std::string api() { return sampleServer().apiBase(); }
    // This must match the script the screen runs character for character, because countScripts
    // compares whole strings.
    std::string scriptFor(const std::string& id) { return "var kvtNativeAppGAClientId = \"" + id + "\";"; }
    std::size_t countScripts(const WebViewController& screen, const std::string& script) {
        const auto& all = screen.mWebView()->evaluatedScripts();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), script));
    }

    // The fixture holds the owner for the whole test, so its records can still be read after a
    // screen has been popped.
    std::shared_ptr<RecordingOwner> owner;
};

// These pages skip the steps that an ordinary site page goes through: no sign-in check, no reload
// with headers and no overlay. The last lines click an ordinary page for contrast.
TEST_F(WebViewControllerTest, FramesArcadeAndCheckoutPagesLoadAsAskedFor) {
    auto screen = open(std::nullopt);
    auto web = screen->mWebView();
    show(screen, api() + "/account/settings");
    // Taken after show(), so checks made for that page are not counted against the clicks below.
    const int checks = owner->signInChecks;

    // A frame inside the page, a "kvt" one included, loads and runs nothing.
    EXPECT_TRUE(web->simulateFrameRequest("kvt://KVTWebView.Alert/From%20a%20frame"));
    EXPECT_TRUE(web->simulateFrameRequest(api() + "/content/about-kvt"));
    EXPECT_TRUE(alertTitles().empty());
    EXPECT_EQ(owner->signInChecks, checks);

    // "Arcade" and "arcade" both match, at the start of the path or further in, and so does the
    // mixed-case checkout path.
    for (const std::string path : {"/Arcade/whirlo", "/games/arcade", "/checkout/Commerce/begin"}) {
        const std::size_t loads = web->loadedRequests().size();
        EXPECT_TRUE(web->simulateLinkClick(api() + path)) << path;
        // The clicked request is itself the one that loads. A refused request would have been
        // replaced by a second one carrying the headers.
        ASSERT_EQ(web->loadedRequests().size(), loads + 1) << path;
        EXPECT_FALSE(web->loadedRequests().back().headers.get("KVT-Native")) << "no header reload: " << path;
        EXPECT_EQ(owner->signInChecks, checks) << path;
        EXPECT_FALSE(screen->mOverlayView()) << path;
        // Ends this load so the next path starts with none in progress.
        web->stopLoading();
    }
    // The test is on the text as written: "ARCADE" is no arcade page.
    EXPECT_FALSE(web->simulateLinkClick(api() + "/ARCADE"));
    // An ordinary page asks the owner twice: once for the bare request that is refused, and once
    // for the repeat with the headers.
    EXPECT_EQ(owner->signInChecks, checks + 2);
}

// The screen refuses a bare request and issues the same address again with its headers. The
// headers mark the second pass, which is let through, and that is what stops the reload from
// repeating without end.
TEST_F(WebViewControllerTest, ASitePageWithoutTheHeadersIsRequestedAgainExactlyOnce) {
    auto hub = app->googleTagHelper();
    const std::string clientId = hub->googleAnalyticsClientId().value_or("");
    // With an empty id the script comparison further down would prove nothing, so the test stops
    // here.
    ASSERT_FALSE(clientId.empty());

    auto screen = open(std::nullopt);
    auto web = screen->mWebView();
    EXPECT_FALSE(web->simulateLinkClick(api() + "/content/about-kvt")) << "the bare request is refused";
    // The refused click is not recorded, so the single entry is the repeat made by the screen.
    ASSERT_EQ(web->loadedRequests().size(), 1u);
    const auto& again = web->loadedRequests().back();
    EXPECT_EQ(again.url, api() + "/content/about-kvt");
    EXPECT_TRUE(again.headers.get("KVT-Native"));
    EXPECT_TRUE(again.headers.get("kvt-capabilities"));
    EXPECT_EQ(owner->signInChecks, 2) << "both passes";
    EXPECT_FALSE(screen->mOverlayView()) << "removed by the first pass";
    EXPECT_TRUE(screen->mRemovedOverLay());
    // The client id script runs in both passes, hence two copies of the same text.
    EXPECT_EQ(countScripts(*screen, scriptFor(clientId)), 2u);
    EXPECT_TRUE(web->scalesPageToFit()) << "https://www...";
    ASSERT_TRUE(waitFor([&] { return !web->isLoading(); }));
    EXPECT_EQ(web->pageTitle(), "About KVT");

    // Hosts that only contain the domain's text are not the site.
    for (const std::string base : {"https://www.evilkvt.test/", "https://kvt.test.evil.test/a"}) {
        // The first host ends in "kvt.test" but without a dot before it, and the second begins
        // with it. A plain text search or an ending test that ignores the dot would accept one of
        // them.
        const std::size_t scripts = web->evaluatedScripts().size();
        const std::size_t loads = web->loadedRequests().size();
        show(screen, base);
        EXPECT_EQ(web->evaluatedScripts().size(), scripts) << base;
        // The one new entry is the load made by show(). A header reload would have made it two.
        EXPECT_EQ(web->loadedRequests().size(), loads + 1) << "loaded as it is: " << base;
        EXPECT_FALSE(web->loadedRequests().back().headers.get("KVT-Native")) << base;
    }
    drainNetwork();
}

TEST_F(WebViewControllerTest, TheOverlayShowsOnceAndGoesAtTheEndOfTheFirstLoadOrAfter2Point5Seconds) {
    // Not waiting keeps the load in progress, so the overlay can still be inspected.
    auto screen = open(api() + "/content/about-kvt", false);
    ASSERT_TRUE(screen->mOverlayView()) << "the first page keeps its overlay";
    // A separate reference, because the screen lets go of its own when the overlay is removed.
    auto overlay = screen->mOverlayView();
    // Touches pass through the overlay, so the page below stays usable while it loads.
    EXPECT_FALSE(overlay->isUserInteractionEnabled());
    EXPECT_EQ(overlay->superview(), screen->view());
    ASSERT_EQ(overlay->subviews().size(), 2u);
    // The order of the subviews matters: first the half-transparent backdrop that fills the
    // overlay, then the small square on top of it.
    EXPECT_EQ(overlay->subviews()[0]->alpha(), 0.5);
    EXPECT_EQ(overlay->subviews()[0]->frame(), overlay->bounds());
    const auto square = overlay->subviews()[1]->frame();
    EXPECT_EQ(square.width, 85);
    // Half of the 85 point width is 42.5, so the square is centred: in bounds 1000 wide it starts
    // at 457.5.
    EXPECT_EQ(square.x, overlay->bounds().width / 2 - 42.5);
    EXPECT_EQ(overlay->subviews()[1]->cornerRadius(), 6);
    // The screen's own first request carries the headers from the start, so it is not refused and
    // repeated as a clicked link would be.
    EXPECT_EQ(screen->mWebView()->loadedRequests().size(), 1u) << "it already had the headers";
    ASSERT_TRUE(waitFor([&] { return !screen->mWebView()->isLoading(); }));
    EXPECT_FALSE(screen->mOverlayView());
    EXPECT_TRUE(screen->mRemovedOverLay());
    screen->mWebView()->simulateLinkClick(api() + "/content/about-kvt");
    EXPECT_FALSE(screen->mOverlayView()) << "never again on this screen";

    // A second screen is needed, because the first has already used up its one overlay.
    auto slow = open(api() + "/test/slow?ms=1500", false);
    ASSERT_TRUE(slow->mOverlayView());
    // 2.4 and then 0.2 seconds place the two checks at 2.4 and 2.6, on either side of the 2.5
    // second limit.
    loop().advanceBy(2.4);
    EXPECT_TRUE(slow->mOverlayView());
    loop().advanceBy(0.2);
    EXPECT_FALSE(slow->mOverlayView()) << "the 2.5 s time-out";
    // The page is still loading, so it was the timer and not the end of the load that removed the
    // overlay.
    EXPECT_TRUE(slow->mWebView()->isLoading());
    slow->stopLoading();
}

TEST_F(WebViewControllerTest, LoadFailuresShowTheirAlertUnlessCancelled) {
    auto screen = open(std::nullopt);
    auto web = screen->mWebView();
    // A page load is started first, so each simulated failure belongs to a load of a site address.
    auto fail = [&](long code) {
        web->loadHTMLString("<p>x</p>", api() + "/x");
        web->simulateFailLoad({code, "NSURLErrorDomain", "failed", ""});
    };
    // Each of these codes ends a load without telling the user. One check after the loop covers
    // all three.
    for (long code : {platform::WebErrorCode::Cancelled, 204L, 102L}) fail(code);
    EXPECT_TRUE(alertTitles().empty());

    fail(platform::WebErrorCode::TimedOut);
    // The whole list is compared, so this also shows that the quiet failures above added no alert
    // late.
    ASSERT_EQ(alertTitles(), std::vector<std::string>{"Connection Timeout!"});
    EXPECT_EQ(lastAlertMessage(), "The network request timed out.  Please try again.");
    EXPECT_EQ(platform::AlertCenter::shared().history().back().buttons, std::vector<std::string>{"OK"});

    // Reachability is shared state that outlives this test, so it is put back to WiFi at the end.
    platform::Reachability::simulateStatus(platform::NetworkStatus::NotReachable);
    fail(platform::WebErrorCode::NotConnectedToInternet);
    EXPECT_EQ(alertTitles().back(), "Connection Error!");
    EXPECT_EQ(lastAlertMessage(), "KVT iPad application requires an active internet connection.  Please check your "
                                  "network settings and try launching the app again.");
    // The message names the device, so the idiom is switched for one failure and restored at once.
    // The tablet wording was checked just above.
    platform::Device::current().setIdiom(platform::Idiom::Phone);
    fail(platform::WebErrorCode::NotConnectedToInternet);
    platform::Device::current().setIdiom(platform::Idiom::Tablet);
    // rfind with position 0 can match at the start only, which makes this a "starts with" test.
    EXPECT_EQ(lastAlertMessage().rfind("KVT iPhone application requires", 0), 0u);
    platform::Reachability::simulateStatus(platform::NetworkStatus::ReachableViaWiFi);
    dismissAlerts();
}

// ReviewPrompt suits this test because it leaves a stored value behind: a nil value shows that the
// command did not run, and "yes" shows that it did.
TEST_F(WebViewControllerTest, CommandsRunOnlyFromTheSitesOwnHttpsMainPage) {
    auto screen = open(std::nullopt);
    auto web = screen->mWebView();
    auto& defaults = platform::UserDefaults::standard();
    const std::string command = "kvt://KVTWebView.ReviewPrompt/";

    // Each page breaks one condition: the first two have the wrong host, the third has the right
    // host but the wrong scheme.
    const std::pair<std::string, const char*> foreign[] = {
        {"https://www.evil.test/", "another domain"},
        {"https://kvt.test.evil.test/", "a host that only contains the domain"},
        {sampleServer().url("www.kvt.test", "/account/settings", false), "plain http"},
    };
    for (const auto& [page, why] : foreign) {
        show(screen, page);
        // A refused navigation does not show that a command ran. The web view turns down the "kvt"
        // address either way, so the stored value is what tells the cases apart.
        EXPECT_FALSE(web->simulateLinkClick(command)) << "still refused: " << why;
        EXPECT_TRUE(defaults.object("RevewPromptEligible01232014").isNil()) << why;
        EXPECT_EQ(web->currentURL(), page) << why;
    }
    show(screen, api() + "/account/settings");
    EXPECT_TRUE(web->simulateFrameRequest(command)) << "a frame loads; it runs nothing";
    EXPECT_TRUE(defaults.object("RevewPromptEligible01232014").isNil());

    // The short form is the same command.
    EXPECT_FALSE(web->simulateLinkClick("kvt://ReviewPrompt"));
    EXPECT_EQ(defaults.string("RevewPromptEligible01232014"), "yes");
    // The command writes "yes" only where nothing is stored. Starting from "no" makes an overwrite
    // visible.
    defaults.set("RevewPromptEligible01232014", Value("no"));
    EXPECT_FALSE(web->simulateLinkClick(command));
    EXPECT_EQ(defaults.string("RevewPromptEligible01232014"), "no") << "an earlier answer stays";
}

// Each case clicks one command address from a site page and then checks its effect. The cases
// share one screen, one owner and one SHOP stack, so resetShop() runs before each of them.
TEST_F(WebViewControllerTest, TheCommandTable) {
    auto screen = open(std::nullopt);
    auto web = screen->mWebView();
    const std::string page = api() + "/account/orders";
    auto click = [&](const std::string& url) {
        // The page is shown again for each click, since commands run only from the site's own
        // https page and an earlier case may have left another state.
        show(screen, page);
        EXPECT_FALSE(web->simulateLinkClick(url)) << url;
        drainNetwork();
    };
    auto shop = nav(0);
    // Undoes what a case can leave behind: alerts, another selected tab and pushed screens. The
    // events are cleared last, so the pop made here is not mistaken for something the next command
    // did.
    auto resetShop = [&] {
        dismissAlerts();
        platform::AlertCenter::shared().clear();
        tabs().setSelectedIndex(AppDelegate::kShopTab);
        shop->popToViewController(screen, false);
        shop->clearEvents();
    };
    // Returns the starting screen itself when nothing was pushed, which is why some cases compare
    // the result with it.
    auto pushedWeb = [&]() { return std::dynamic_pointer_cast<WebViewController>(shop->topViewController()); };
    // Product pages are pushed inside an orientation container, so the page is its first child.
    // The result is null when the top screen is not a container.
    auto pushedProduct = [&]() -> std::shared_ptr<PDPViewController> {
        auto container = std::dynamic_pointer_cast<iPadOrientationContainerViewController>(shop->topViewController());
        return container ? std::dynamic_pointer_cast<PDPViewController>(container->childViewControllers().front())
                         : nullptr;
    };
    // The slashes are encoded as well, so the whole address stays one argument of the command
    // instead of being split at each "/".
    const std::string enc = "https%3A%2F%2Fwww.kvt.test%2F";
    const std::string encApi = platform::URL::percentEncode(api());

    struct Case {
        std::string url;
        // A void function, as the ASSERT macros require. A failed ASSERT leaves only that check,
        // and the loop goes on with the next case.
        std::function<void()> check;
    };
    // Launch and earlier steps may already have added records and requests, so the checks compare
    // with these starting counts.
    const std::size_t marketingBefore = platform::MarketingService::shared().recorder().records().size();
    const std::size_t favoritesBefore = sampleServer().requestsTo("/account/favorites/all-favorites").size();
    const Case cases[] = {
        {"kvt://KVTWebView.TagLocalytics/Viewed%20Bag", [&] {
             EXPECT_GT(platform::MarketingService::shared().recorder().records().size(), marketingBefore);
         }},
        {"kvt://KVTWebView.ApplePay/x/%7B%7D", [&] {
             EXPECT_EQ(lastAlertMessage(), "Sorry, apple pay is not available at this time");
         }},
        {"kvt://KVTWebView.AddRemoveFavoriteProduct/K999999", [&] {
             const auto& list = *FavoritesManager::sharedInstance().favoriteArray();
             EXPECT_NE(std::find(list.begin(), list.end(), "K999999"), list.end());
         }},
        {"kvt://KVTWebView.ContentPage/shell-two-products", [&] {
             ASSERT_TRUE(settle());
             EXPECT_FALSE(sampleServer().requestsTo("/api/page-layout/ID.shell-two-products").empty());
         }},
        {"kvt://KVTWebView.Goto/x/products%2Fheritage-stoneware-band%2FK100012", [&] {
             auto next = pushedWeb();
             ASSERT_TRUE(next && next != screen);
             // An argument without a scheme is taken as a path on the site: the API base, a slash
             // and the decoded text.
             EXPECT_EQ(next->mURL(), api() + "/products/heritage-stoneware-band/K100012");
             // Goto hands its owner and frame on to the new screen, unlike PushUrl further down.
             EXPECT_EQ(next->delegate(), screen->delegate());
             EXPECT_EQ(next->mFrameP(), screen->mFrameP());
             EXPECT_TRUE(shop->events().back().animated);
         }},
        {"kvt://KVTWebView.Goto/x/" + enc + "m%2Fproduct%2F12345%3Fx%3D1", [&] {
             auto product = pushedProduct();
             ASSERT_TRUE(product);
             // An address of the form m/product/12345?x=1 opens the native product page. The
             // number is the term, the query is dropped, and the slug is the fixed text "slug"
             // because the address has none.
             EXPECT_EQ(product->term(), "12345");
             EXPECT_EQ(product->slug(), "slug");
         }},
        {"kvt://KVTWebView.Goto/x/" + enc + "M%2FProduct%2F", [&] { EXPECT_EQ(pushedProduct()->term(), ""); }},
        {"kvt://KVTWebView.Goto/x/" + enc + "m%2Fproduct%2Fabc", [&] { EXPECT_TRUE(pushedWeb() != screen); }},
        {"kvt://KVTWebView.Goto/x/" + enc + "m%2Fshop%2F12345", [&] {
             // The number alone does not make a product page: without "product" in the path the
             // address opens unchanged in a web screen.
             EXPECT_EQ(pushedWeb()->mURL(), "https://www.kvt.test/m/shop/12345");
         }},
        {"kvt://KVTWebView.Goto/only-one", [&] { EXPECT_EQ(shop->topViewController(), screen); }},
        {"kvt://KVTWebView.Alert/Hello%20there", [&] {
             EXPECT_EQ(alertTitles(), std::vector<std::string>{"Hello there"});
             EXPECT_EQ(platform::AlertCenter::shared().history().back().buttons, std::vector<std::string>{"Ok"});
         }},
        {"kvt://KVTWebView.Search/shell+two+products/priceasc/", [&] {
             ASSERT_TRUE(settle());
             auto requests = sampleServer().requestsTo("/api/page-layout/shell-two-products");
             ASSERT_FALSE(requests.empty());
             // The search words become a hyphenated path, "shell+two+products" to
             // "shell-two-products", and the next argument becomes the sort parameter.
             EXPECT_NE(requests.back().value("target", "").find("sort=priceasc"), std::string::npos);
         }},
        {"kvt://KVTWebView.PDVideo/http%253A%252F%252Fv.kvt.test%252Fa.m3u8", [&] {
             auto player = std::dynamic_pointer_cast<ProductVideoViewController>(shop->topViewController());
             ASSERT_TRUE(player);
             // The address is encoded twice: "%253A" becomes "%3A" and then ":". The scheme is
             // also changed, from http to https.
             EXPECT_EQ(player->videoURL(), "https://v.kvt.test/a.m3u8");
         }},
        {"kvt://KVTWebView.PushUrl/" + encApi + "%2Fcontent%2Fabout-kvt", [&] {
             auto next = pushedWeb();
             EXPECT_EQ(next->mURL(), api() + "/content/about-kvt");
             // PushUrl starts the new screen with an empty frame and no owner.
             EXPECT_EQ(next->mFrameP(), platform::Rect{});
             EXPECT_FALSE(next->delegate());
         }},
        {"kvt://KVTWebView.GotoNoGap/" + encApi + "%2Faccount%2Fsettings", [&] {
             auto next = pushedWeb();
             EXPECT_EQ(next->mURL(), api() + "/account/settings");
             EXPECT_EQ(next->delegate(), screen->delegate());
         }},
        {"kvt://KVTWebView.PDVariant/K100012_2", [&] { EXPECT_EQ(owner->variants.back(), "K100012_2"); }},
        {"kvt://KVTWebView.ProgramGuide/a/b", [&] {
             // The command does not switch tabs here, and the WATCH stack stays at its root.
             EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kShopTab);
             EXPECT_EQ(depth(AppDelegate::kWatchTab), 1u);
         }},
        {"kvt://KVTWebView.CloseWebView/", [&] { EXPECT_EQ(owner->closes, 1); }},
        {"kvt://KVTWebView.GotoExtBrowser/https%3A%2F%2Fhelp.kvt.test%2Fapp", [&] {
             EXPECT_EQ(platform::Application::shared().openedURLs().back(), "https://help.kvt.test/app");
         }},
        {"kvt://KVTWebView.FavoritesReset/", [&] {
             // The fetch may go out after the click has returned, so the check waits for the
             // request count to rise.
             EXPECT_TRUE(waitFor([&] {
                 return sampleServer().requestsTo("/account/favorites/all-favorites").size() > favoritesBefore;
             }));
         }},
        {"kvt://KVTWebView.PopOverWithUrl/" + encApi + "%2Fcontent%2Fabout-kvt", [&] {
             auto popup = app->mPopoverViewController();
             ASSERT_TRUE(popup);
             EXPECT_EQ(popup->mUrl(), api() + "/content/about-kvt");
             // Closes the popover, so that the last check of this test can expect none.
             screen->shouldDismissPopoverViewController();
         }},
        {"kvt://KVTWebView.ChangeImageSize/PLUS", [&] { EXPECT_EQ(owner->imageSizes, std::vector<bool>{true}); }},
        {"kvt://KVTWebView.Product/heritage-stoneware-band/K100012", [&] {
             auto product = pushedProduct();
             ASSERT_TRUE(product);
             EXPECT_EQ(product->productType(), "Default");
             EXPECT_EQ(product->term(), "K100012");
             EXPECT_EQ(product->slug(), "heritage-stoneware-band");
         }},
        {"kvt://KVTWebView.Ensemble/the-look/7001", [&] { EXPECT_EQ(pushedProduct()->productType(), "Ensemble"); }},
        {"kvt://KVTWebView.Signin/true", [&] {
             auto signIn = std::dynamic_pointer_cast<KVTLogInViewController>(shop->topViewController());
             ASSERT_TRUE(signIn);
             // The argument "true" marks a sign-in that comes from checkout, which the screen
             // keeps as its source link.
             EXPECT_EQ(signIn->sourceLink(), "Checkout");
         }},
        {"kvt://KVTWebView.SetTitle/New+Title", [&] { EXPECT_NE(shop->topViewController()->navigationItem().title(), "New Title"); }},
        {"kvt://KVTWebView.Nope/x", [&] { EXPECT_EQ(shop->topViewController(), screen); }},
    };
    for (const auto& c : cases) {
        // Adds the command's address to each failure message, since the checks themselves do not
        // say which case they belong to.
        SCOPED_TRACE(c.url);
        resetShop();
        click(c.url);
        c.check();
        EXPECT_FALSE(screen->mOverlayView());
    }
    resetShop();

    // Without an owner, closing selects SHOP.
    screen->setDelegate({});
    // BAG is selected first, so that the move to SHOP can be seen.
    tabs().setSelectedIndex(AppDelegate::kBagTab);
    click("kvt://KVTWebView.CloseWebView/");
    EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kShopTab);
    // Only web addresses leave the app.
    const std::size_t opened = platform::Application::shared().openedURLs().size();
    // Decoded, these are a phone number, a local file and an app's own scheme. None of them may
    // add to the opened addresses.
    for (const char* other : {"tel%3A18005551234", "file%3A%2F%2F%2Fetc%2Fhosts", "kvtapp%3A%2F%2Flogin%2Fa"})
        click(std::string("kvt://KVTWebView.GotoExtBrowser/") + other);
    EXPECT_EQ(platform::Application::shared().openedURLs().size(), opened);
    // No popup from a screen without bar buttons.
    screen->setMShouldShowRightBarButton(false);
    // The argument is a site address that could be shown, so the missing bar button is what
    // prevents the popover.
    click("kvt://KVTWebView.PopOverWithUrl/" + encApi);
    EXPECT_FALSE(app->mPopoverViewController());
}

// The steps build on each other: two pushes bring the SHOP stack to three screens, closeWithUrl
// takes it back to two, and PopToRoot ends on the root. Reordering them changes the expected
// depths.
TEST_F(WebViewControllerTest, ShopStackCommandsPushOnShopFromAnyTab) {
    // The BAG tab's own page asks for pages: they open on SHOP, BAG stays selected.
    auto bag = std::dynamic_pointer_cast<WebViewController>(nav(AppDelegate::kBagTab)->viewControllers().front());
    loop().advanceBy(2.5);
    tabs().simulateTabTap(AppDelegate::kBagTab);
    // The web view is checked for null first, as it may not exist until the tab has been shown.
    ASSERT_TRUE(waitFor([&] { return bag->mWebView() && !bag->mWebView()->isLoading(); }));
    ASSERT_EQ(bag->mWebView()->currentURL(), api() + "/checkout/bag");
    // The BAG page sits in its own stack but holds the SHOP controller for its pushes, which is
    // why the commands below leave the BAG depth at 1.
    EXPECT_EQ(bag->mNavigationController(), nav(AppDelegate::kShopTab));

    bag->mWebView()->simulateLinkClick("kvt://KVTWebView.GotoNoGap/" + platform::URL::percentEncode(api() + "/account/orders"));
    EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kBagTab);
    EXPECT_EQ(depth(AppDelegate::kBagTab), 1u);
    ASSERT_EQ(depth(AppDelegate::kShopTab), 2u);
    // Kept for later: this is the screen that must take over the new address once the one above it
    // closes.
    auto orders = top<WebViewController>(AppDelegate::kShopTab);
    EXPECT_EQ(orders->mURL(), api() + "/account/orders");
    bag->mWebView()->simulateLinkClick("kvt://KVTWebView.PushUrl/" + platform::URL::percentEncode(api() + "/signin"));
    EXPECT_EQ(depth(AppDelegate::kShopTab), 3u);

    // closeWithUrl from the top screen: the one below loads the URL and shows again.
    tabs().setSelectedIndex(AppDelegate::kShopTab);
    ASSERT_TRUE(waitFor([&] { return !orders->mWebView()->isLoading(); }));
    auto top3 = top<WebViewController>(AppDelegate::kShopTab);
    // The command is judged by the page it comes from, so the top screen must have finished
    // loading its own page before the click.
    ASSERT_TRUE(waitFor([&] { return !top3->mWebView()->isLoading(); }));
    top3->mWebView()->simulateLinkClick("kvt://KVTWebView.closeWithUrl/x/" +
                                        platform::URL::percentEncode(api() + "/account/favorites"));
    EXPECT_EQ(depth(AppDelegate::kShopTab), 2u);
    // Both the screen's stored address and the page in its web view must change, not just one of
    // them.
    EXPECT_EQ(orders->mURL(), api() + "/account/favorites");
    EXPECT_EQ(orders->mWebView()->currentURL(), api() + "/account/favorites");

    // With the home page alone below, the screen itself loads it.
    ASSERT_TRUE(waitFor([&] { return !orders->mWebView()->isLoading(); }));
    // Makes this the only screen of the stack, so there is none below it to go back to.
    nav(0)->setViewControllers({orders});
    orders->mWebView()->simulateLinkClick("kvt://KVTWebView.closeWithUrl/x/" +
                                          platform::URL::percentEncode(api() + "/account/settings"));
    EXPECT_EQ(orders->mURL(), api() + "/account/settings");

    // PopToRoot: SHOP selected and popped.
    tabs().setSelectedIndex(AppDelegate::kBagTab);
    // Sent from the BAG page with BAG selected, so the change of tab is the command's own doing.
    bag->mWebView()->simulateLinkClick("kvt://KVTWebView.PopToRoot/");
    EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kShopTab);
    // Puts the home page back as the root of SHOP, which the single-screen step above had
    // replaced.
    nav(0)->setViewControllers({app->mLayoutViewController()});
    drainNetwork();
}

} // namespace
} // namespace shelltest
