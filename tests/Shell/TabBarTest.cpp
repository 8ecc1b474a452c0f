// The five tabs inside the reveal container: selection rules, the BAG badge,
// the logo, the side menu and the one web popup.
#include <gtest/gtest.h>

#include "Foundation/URLManager.h"
#include "LiveTV/WatchViewController.h"
#include "Platform/Core/Device.h"
#include "Platform/UI/ScreenDump.h"
#include "Platform/Net/URLCache.h"
#include "Product/PDPApiClient.h"
#include "Product/PDPViewController.h"
#include "Shell/KVTTabBar.h"
#include "Shell/NavigationBarItems.h"
#include "Shell/PopoverViewController.h"
#include "Shell/PushController.h"
#include "Shell/WebViewController.h"
#include "ShellFixture.h"

namespace shelltest {
namespace {

using platform::Value;

// Each test gets a launched app with its start-up requests finished, so tag and load counts begin
// from a settled state. The helpers reach the tabs by index through the tab bar controller, in the
// order SHOP, WATCH, ARCADE, BAG, ACCOUNT.
class TabBarTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        app = launch();
        settleStartUp(app);
        // The init page leaves the visitor cookie the collector's link tags need.
        loop().advanceBy(1.0);
        ASSERT_TRUE(waitFor([&] { return !app->mInitWebView()->isLoading(); }));
        drainNetwork();
    }

    platform::TabBarController& tabs() { return *app->mTabBarController(); }
    std::shared_ptr<platform::NavigationController> nav(std::size_t i) {
        return std::dynamic_pointer_cast<platform::NavigationController>(tabs().viewControllers()[i]);
    }
    // This takes the first controller of the stack, not the top one, so it finds the tab's own web
    // page even when others have been pushed over it.
    std::shared_ptr<WebViewController> webRoot(std::size_t i) {
        return std::dynamic_pointer_cast<WebViewController>(nav(i)->viewControllers().front());
    }
    // The closing ampersand makes the match exact: "nm=Shop&" doesn't count a tag whose name
    // merely begins with Shop.
    std::size_t bottomNavTags(const std::string& name) { return collectorTagsWith("nm=" + name + "&"); }

    std::shared_ptr<AppDelegate> app;
};

TEST_F(TabBarTest, FiveTabsInsideTheRevealContainerWithTheMenuAtHalfTheWindow) {
    const auto& list = tabs().viewControllers();
    ASSERT_EQ(list.size(), 5u);
    const char* titles[] = {"SHOP", "WATCH", "ARCADE", "BAG", "ACCOUNT"};
    const char* images[] = {"shopIconOff", "watchIconOff", "arcadeIconOff", "bagIconOff", "accountIconOff"};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(list[i]->tabBarItem()->title(), titles[i]);
        EXPECT_EQ(list[i]->tabBarItem()->imageName, images[i]);
        // nav(i) is dereferenced here, so the check also relies on each tab holding a navigation
        // controller.
        EXPECT_EQ(nav(i)->navigationBar()->backgroundImageName(), "whiteColor");
    }
    EXPECT_EQ(nav(0)->viewControllers().front(), app->mLayoutViewController());
    EXPECT_EQ(nav(1)->viewControllers().front(), app->mWatchViewController());
    EXPECT_EQ(app->mWatchViewController()->mChannelName(), "KVT");
    // A web tab carries one frame per orientation, P for the 768-wide portrait screen and L for
    // the 1024-wide landscape one.
    EXPECT_EQ(webRoot(2)->mFrameP(), (platform::Rect{0, 0, 768, 911}));
    EXPECT_EQ(webRoot(3)->mFrameL(), (platform::Rect{0, 0, 1024, 655}));
    EXPECT_FALSE(webRoot(2)->mURL().has_value()) << "ARCADE has no page before its first selection";
    EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kShopTab);
    EXPECT_EQ(tabs().tabBar()->tintColor(), AppDelegate::shopTint());

    auto reveal = app->slidemenuViewController();
    EXPECT_EQ(app->window()->rootViewController(), reveal);
    EXPECT_EQ(reveal->frontViewController(), app->mTabBarController());
    // In portrait this is 768 / 2 = 384. After the turn below, half of the 1024-wide screen would
    // be 512, but the width must stay at 384.
    EXPECT_EQ(reveal->rightViewRevealWidth(), app->window()->bounds().width / 2);
    EXPECT_FALSE(reveal->bounceBackOnOverdraw());
    EXPECT_TRUE(reveal->stableDragOnOverdraw());
    EXPECT_EQ(tabs().view()->gestureRecognizers().size(), 2u);
    platform::Device::current().setOrientation(platform::Orientation::LandscapeLeft);
    EXPECT_EQ(reveal->rightViewRevealWidth(), 384) << "fixed at launch";
}

TEST_F(TabBarTest, SelectionRulesRunOnATapAndEachSendsItsBottomNavTag) {
    platform::NotificationRecorder notifications;
    const std::string api = sampleServer().apiBase();

    // SHOP is already selected at this point, so this shows that the rule also runs for a tap on
    // the current tab.
    EXPECT_TRUE(tabs().simulateTabTap(AppDelegate::kShopTab));
    EXPECT_EQ(notifications.count("DidSelectHomeOnTabBar"), 1u);
    EXPECT_EQ(bottomNavTags("Shop"), 1u);

    // The flag is raised by hand so that the tap on WATCH has something to clear.
    SharedManager::sharedInstance().setShowPellixMenu(true);
    tabs().simulateTabTap(AppDelegate::kWatchTab);
    EXPECT_FALSE(SharedManager::sharedInstance().showPellixMenu());
    EXPECT_EQ(bottomNavTags("Watch"), 1u);

    // ARCADE loads its page on every selection, also when already shown.
    tabs().simulateTabTap(AppDelegate::kArcadeTab);
    tabs().simulateTabTap(AppDelegate::kArcadeTab);
    auto arcade = webRoot(AppDelegate::kArcadeTab);
    ASSERT_TRUE(arcade->mWebView());
    EXPECT_EQ(arcade->mWebView()->loadedRequests().size(), 2u);
    EXPECT_EQ(arcade->mWebView()->currentURL(), api + "/Arcade");
    EXPECT_TRUE(arcade->mWebView()->request()->headers.get("KVT-Native").has_value()) << "with the app's headers";
    EXPECT_EQ(bottomNavTags("Arcade"), 2u);

    // BAG: the first tap loads the page, even 1.0 s after launch (an empty
    // bag would stay empty); later taps at most once per 2.0 s.
    auto bag = webRoot(AppDelegate::kBagTab);
    tabs().simulateTabTap(AppDelegate::kBagTab);
    ASSERT_TRUE(bag->mWebView());
    EXPECT_EQ(bag->mWebView()->loadedRequests().size(), 1u);
    EXPECT_EQ(bag->mWebView()->currentURL(), api + "/checkout/bag");
    // The clock now stands 1.5 s after the first load, inside the 2.0 s limit, so neither of the
    // next two taps loads. Another 1.0 s brings it to 2.5 s, and the tap after that loads again.
    loop().advanceBy(1.5);
    tabs().simulateTabTap(AppDelegate::kBagTab);
    tabs().simulateTabTap(AppDelegate::kBagTab);
    EXPECT_EQ(bag->mWebView()->loadedRequests().size(), 1u);
    loop().advanceBy(1.0);
    tabs().simulateTabTap(AppDelegate::kBagTab);
    EXPECT_EQ(bag->mWebView()->loadedRequests().size(), 2u);
    // Four taps were made and only two loaded the page: the limit applies to loading, not to the
    // tag.
    EXPECT_EQ(bottomNavTags("Bag"), 4u);

    // ACCOUNT turns the tint purple until the logo is tapped.
    tabs().simulateTabTap(AppDelegate::kAccountTab);
    EXPECT_EQ(app->mTabBarItemColor(), AppDelegate::accountTint());
    // Leaving ACCOUNT for another tab must not bring the old tint back, so the bar is checked with
    // WATCH selected.
    tabs().simulateTabTap(AppDelegate::kWatchTab);
    EXPECT_EQ(tabs().tabBar()->tintColor(), AppDelegate::accountTint());
    EXPECT_EQ(bottomNavTags("Account"), 1u);

    // A selection from code runs no rule.
    const std::size_t tagsBefore = collectorTags().size();
    // setSelectedIndex changes the tab without the tap rules. Nothing may follow from it: no third
    // ARCADE load, no tag and no further home notification.
    tabs().setSelectedIndex(AppDelegate::kArcadeTab);
    EXPECT_EQ(arcade->mWebView()->loadedRequests().size(), 2u);
    EXPECT_EQ(collectorTags().size(), tagsBefore);
    EXPECT_EQ(notifications.count("DidSelectHomeOnTabBar"), 1u);
    // The pages loaded above are allowed to finish, so that no load is still running when the
    // fixture tears down.
    ASSERT_TRUE(waitFor([&] { return !arcade->mWebView()->isLoading() && !bag->mWebView()->isLoading(); }));
}

TEST_F(TabBarTest, TheBagBadgeFollowsUpdateBadge) {
    auto item = tabs().viewControllers()[AppDelegate::kBagTab]->tabBarItem();
    EXPECT_EQ(item->badgeValue(), "2") << "from the account status at start-up";
    // Each pair is the posted count and the badge expected; nullopt means no badge. Only a
    // positive number is shown. The cases share one tab item, so "0" must clear the "12" before
    // it, and "1" must bring a badge back.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"12", "12"}, {"0", std::nullopt}, {"1", "1"}, {"-3", std::nullopt}, {"abc", std::nullopt}};
    for (const auto& [count, badge] : cases) {
        // The count travels as text in the notification's user info, under the same key as the
        // notification's name.
        platform::NotificationCenter::defaultCenter().post("updateBadge", Value(),
                                                           Value::dictionary({{"updateBadge", Value(count)}}));
        EXPECT_EQ(item->badgeValue(), badge) << count;
    }
}

TEST_F(TabBarTest, TheLogoReturnsToTheHomePage) {
    platform::NotificationRecorder notifications;
    auto logo = LogoBarButtonItem::sharedInstance();

    // With SHOP's home page already showing, the logo only announces home and sends its own tag;
    // there is no tab to change and no page to pop.
    EXPECT_TRUE(logo->simulateTap());
    EXPECT_EQ(notifications.count("DidSelectHomeOnTabBar"), 1u);
    EXPECT_EQ(collectorTagsWith("nm=Logo&"), 1u);
    EXPECT_EQ(bottomNavTags("Shop"), 0u) << "already on SHOP: nothing more";

    // The second case is set up so that the logo has real work: a page lies over the home page in
    // SHOP, and ACCOUNT is selected with its own tint.
    PushController::loadWebViewController(sampleServer().apiBase() + "/content/about-kvt");
    EXPECT_EQ(nav(0)->viewControllers().size(), 2u);
    tabs().simulateTabTap(AppDelegate::kAccountTab);
    notifications.clear();
    // Home page views have already been sent during start-up, so the number is taken beforehand
    // and exactly one more is expected.
    const std::size_t homeViews = collectorTagsWith("pi=TABLETAPP%7CHOME%20PAGE");

    logo->simulateTap();
    // The notification arrives twice because the logo announces home and the change to SHOP does
    // so too, as a tap on that tab would. Observers therefore have to cope with a repeat.
    EXPECT_EQ(notifications.count("DidSelectHomeOnTabBar"), 2u);
    EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kShopTab);
    EXPECT_EQ(nav(0)->viewControllers().size(), 1u);
    EXPECT_EQ(app->mTabBarItemColor(), AppDelegate::shopTint());
    EXPECT_EQ(tabs().tabBar()->tintColor(), AppDelegate::shopTint());
    EXPECT_EQ(collectorTagsWith("pi=TABLETAPP%7CHOME%20PAGE"), homeViews + 1);
    EXPECT_EQ(bottomNavTags("Shop"), 1u);
}

// The same button opens and closes the menu, and while it is open the home view takes no input, so
// a touch there can't reach the page.
TEST_F(TabBarTest, TheSideMenuBlocksTheFrontScreenAndItsClosingIsTagged) {
    auto home = app->mLayoutViewController();
    auto reveal = app->slidemenuViewController();
    auto& right = home->navigationItem().rightBarButtonItems();
    ASSERT_EQ(right.size(), 4u);
    EXPECT_EQ(right[0], HamburgerBarButtonItem::sharedInstance());

    right[0]->simulateTap();
    EXPECT_EQ(reveal->frontViewPosition(), platform::FrontViewPosition::LeftSide);
    EXPECT_FALSE(home->view()->isUserInteractionEnabled());
    EXPECT_NE(platform::describeScreen().find("right panel (shown)"), std::string::npos);
    // Opening the menu must not be mistaken for a choice of the SHOP tab, so no tag with that name
    // may have gone out.
    EXPECT_EQ(collectorTagsWith("nm=Shop&"), 0u);

    right[0]->simulateTap();
    EXPECT_EQ(reveal->frontViewPosition(), platform::FrontViewPosition::Left);
    EXPECT_TRUE(home->view()->isUserInteractionEnabled());
    // The count is taken after one opening and one closing, so a total of 1 also shows that
    // opening sends no such tag.
    EXPECT_EQ(collectorTagsWith("pi=TABLETAPP%7CMenu&"), 1u) << "one link tag per closing";
    // Pushes are handled in the background, so the data layer is complete only once the tag
    // manager is idle.
    platform::TagManager::shared().waitUntilIdle();
    auto pushes = platform::TagManager::shared().dataLayer().pushes();
    EXPECT_TRUE(std::any_of(pushes.begin(), pushes.end(), [](const Value& p) {
        return p.objectOrNilForKey("metrics_event_category").asString() == "RE:menu";
    }));
}

TEST_F(TabBarTest, OneWebPopupAtATimeThatLeavesWithItsScreen) {
    const std::string api = sampleServer().apiBase();
    PushController::loadWebViewController(api + "/content/about-kvt");
    auto screen = std::dynamic_pointer_cast<WebViewController>(nav(0)->topViewController());
    ASSERT_TRUE(screen);

    // The query differs from popup to popup, so the loaded address tells which one is on screen
    // while the page itself stays the same.
    screen->loadWebViewPopupForURL(api + "/content/about-kvt?first=1");
    auto first = app->mPopoverViewController();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->view()->superview(), screen->view());
    EXPECT_EQ(first->mRootView()->frame(), (platform::Rect{10, 140, 748, 635}));
    auto firstWeb = first->webViewController();
    EXPECT_FALSE(firstWeb->mShouldShowRightBarButton());
    // The delegate is held as its interface type, so the popup is cast to that type before the two
    // pointers are compared.
    EXPECT_EQ(firstWeb->delegate(), std::static_pointer_cast<WebViewControllerDelegate>(first));
    EXPECT_EQ(firstWeb->mWebView()->currentURL(), api + "/content/about-kvt?first=1");

    screen->loadWebViewPopupForURL(api + "/content/about-kvt?second=1");
    auto second = app->mPopoverViewController();
    EXPECT_NE(second, first);
    EXPECT_FALSE(first->view()->superview()) << "the first is gone";
    EXPECT_EQ(second->view()->superview(), screen->view());
    // The weak pointer doesn't keep the popup alive. Once the test's two strong references are
    // gone, it expires only if neither the app, the screen nor a reference cycle still holds the
    // replaced popup.
    std::weak_ptr<PopoverViewController> weakFirst = first;
    first.reset();
    firstWeb.reset();
    EXPECT_TRUE(weakFirst.expired());

    // Turning the device moves the box to the middle; keeping the orientation class changes nothing.
    platform::Device::current().setOrientation(platform::Orientation::PortraitUpsideDown);
    // Upside-down portrait has the same dimensions as portrait, so the box keeps its place: 748
    // wide in 768 leaves 10 on each side.
    EXPECT_EQ(second->mRootView()->frame(), (platform::Rect{10, 140, 748, 635}));
    platform::Device::current().setOrientation(platform::Orientation::LandscapeRight);
    EXPECT_EQ(second->view()->frame(), (platform::Rect{0, 0, 1024, 648}));
    // In landscape the width left over is 1024 - 748 = 276, so the box starts at 138.
    EXPECT_EQ(second->mRootView()->frame(), (platform::Rect{138, 4, 748, 684}));
    platform::Device::current().setOrientation(platform::Orientation::Portrait);

    // The dimmed area closes it; a new one closes with its screen.
    EXPECT_TRUE(second->backgroundTap()->simulateTap());
    EXPECT_FALSE(app->mPopoverViewController());
    screen->loadWebViewPopupForURL(api + "/content/about-kvt?third=1");
    ASSERT_TRUE(app->mPopoverViewController());
    // The test's own reference is released before the pop. Held any longer, it would keep the
    // screen alive, and the popup is expected to leave when the screen does.
    screen.reset();
    nav(0)->popViewController(false);
    EXPECT_FALSE(app->mPopoverViewController()) << "removed when its screen went away";
    drainNetwork();
}

// The bar's frame and the screen's height take their final values at once, even for an animated
// change; only the hidden flag waits for the slide to end.
TEST_F(TabBarTest, TheTabBarSlidesOffTheScreenAndBack) {
    auto view = tabs().view();
    auto bar = tabs().tabBar();
    const double height = view->bounds().height;
    const double barHeight = bar->frame().height;
    auto shown = nav(0)->view();
    EXPECT_FALSE(KVTTabBar::isTabBarHidden(tabs()));

    struct Step {
        bool hide, animated;
    };
    bool hidden = false;
    // The steps cover hiding with a slide, hiding again while already hidden, showing with a
    // slide, and then both changes without animation.
    for (const Step& step : {Step{true, true}, Step{true, true}, Step{false, true}, Step{true, false}, Step{false, false}}) {
        // This has to be worked out before hidden is updated, since it compares the request with
        // the state the previous step left. For the second step it is false, as the bar is already
        // hidden.
        const bool sliding = step.hide && step.animated && !hidden; // a second hide changes nothing
        hidden = step.hide;
        KVTTabBar::hideTabBar(tabs(), step.hide, step.animated);
        // A y equal to the view's height puts the bar just below the visible area; otherwise its
        // lower edge meets the bottom of the view.
        EXPECT_EQ(bar->frame().y, step.hide ? height : height - barHeight);
        EXPECT_EQ(shown->frame().height, step.hide ? height : height - barHeight) << "the screen takes the bar's place";
        if (sliding) {
            EXPECT_FALSE(bar->isHidden()) << "still sliding";
        }
        loop().advanceBy(KVTTabBar::kSlideDuration);
        EXPECT_EQ(bar->isHidden(), step.hide);
        EXPECT_EQ(KVTTabBar::isTabBarHidden(tabs()), step.hide);
    }
    // The last step asked for no animation, so the latest recorded one must have a duration of
    // zero.
    EXPECT_DOUBLE_EQ(platform::View::recordedAnimations().back().duration, 0);

    // The delegate's handler hides from a notification's flag.
    app->hideTabBar(platform::Notification{"hideTabBar", Value(true), Value()});
    // The loop runs until the slide has finished, because the bar doesn't count as hidden before
    // that. Showing it takes effect at once and needs no wait.
    loop().runUntilIdle();
    EXPECT_TRUE(KVTTabBar::isTabBarHidden(tabs()));
    app->hideTabBar(platform::Notification{"hideTabBar", Value(false), Value()});
    EXPECT_FALSE(KVTTabBar::isTabBarHidden(tabs()));

    // Its URL cache is the larger one.
    app->cache();
    // cache() installs its cache as the shared one, so the limits are read from there: 4 MiB in
    // memory and 32 MiB on disk.
    auto cache = platform::URLCache::sharedURLCache();
    EXPECT_EQ(cache->memoryCapacity(), 4u * 1024 * 1024);
    EXPECT_EQ(cache->diskCapacity(), 32u * 1024 * 1024);
    EXPECT_EQ(cache->diskPath(), "nsurlcache");
    // The shared cache is process-wide, so it is taken out again before other tests run.
    platform::URLCache::setSharedURLCache(nullptr);
}

TEST_F(TabBarTest, ThePopupsProductCommandOpensTheSimpleProductPage) {
    auto home = std::dynamic_pointer_cast<RootViewController>(nav(0)->topViewController());
    ASSERT_TRUE(home);
    home->loadWebViewPopupForURL(sampleServer().apiBase() + "/content/about-kvt");
    auto popup = app->mPopoverViewController();
    ASSERT_TRUE(popup);
    // The command is called on the popup directly, with the values a page inside it would pass:
    // the navigation type, the product and the sort order.
    EXPECT_TRUE(popup->loadProductForNav("Grid", "K100012", "default_Sort"));
    auto container = std::dynamic_pointer_cast<iPadOrientationContainerViewController>(nav(0)->topViewController());
    // The product page sits inside an orientation container, so it is reached through the
    // container's children. The list is checked first because front() on an empty vector is
    // undefined.
    ASSERT_TRUE(container && !container->childViewControllers().empty());
    auto page = std::dynamic_pointer_cast<PDPViewController>(container->childViewControllers().front());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->productType(), "Simple");
    EXPECT_EQ(page->term(), "K100012");
    EXPECT_EQ(page->slug(), "slug");
    // The page is on the stack before its data has arrived, so the product detail is polled for;
    // the drain then finishes whatever other requests the page started.
    ASSERT_TRUE(waitFor([&] { return page->pdpApiClient()->productDetail() != nullptr; }));
    drainNetwork();
}

} // namespace
} // namespace shelltest
