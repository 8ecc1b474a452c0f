// The base screens: navigation-bar buttons, page-view tags, the AirPlay
// button and the search button.
#include <gtest/gtest.h>

#include "Browse/SearchHistoryViewController.h"
#include "LiveTV/AirplayVolumeView.h"
#include "LiveTV/VideoPlayerManager.h"
#include "LiveTV/VideoPlayerViewController.h"
#include "Platform/UI/Alerts.h"
#include "Platform/UI/View.h"
#include "Shell/NavigationBarItems.h"
#include "Shell/PushController.h"
#include "Shell/WebViewController.h"
#include "ShellFixture.h"

namespace shelltest {
namespace {

using platform::Value;

// Launches the app for each test and checks what the base screens share: their navigation-bar
// items, the page-view pushes and the AirPlay and search buttons. SetUp runs the base fixture
// first, then launches the app and lets its start-up settle, because the tests read bars and
// counts straight away. The tests push screens on the navigation controller of the first tab,
// reached through shop(). The search button and the AirPlay view are shared objects that move to a
// newer screen, so the order in which screens are built decides what the checks see.
class BaseScreensTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        app = launch();
        settleStartUp(app);
    }
    std::shared_ptr<platform::NavigationController> shop() {
        return std::dynamic_pointer_cast<platform::NavigationController>(app->mTabBarController()->viewControllers()[0]);
    }
    std::shared_ptr<AppDelegate> app;
};

// A screen of the app decoded from a storyboard.
class DecodedScreen : public RootViewController {};

TEST_F(BaseScreensTest, TabRootsShowTheLogoAndPushedScreensDoNot) {
    auto home = app->mLayoutViewController();
    const auto& left = home->navigationItem().leftBarButtonItems();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0]->width(), -10) << "the negative spacer first";
    EXPECT_EQ(left[1], LogoBarButtonItem::sharedInstance());
    const auto& right = home->navigationItem().rightBarButtonItems();
    // Position matters: search is second, the inbox third, and the fourth item's custom view is
    // where the shared AirPlay view is hung.
    ASSERT_EQ(right.size(), 4u);
    EXPECT_EQ(right[1], SearchBarButtonItem::sharedInstance());
    EXPECT_TRUE(std::dynamic_pointer_cast<InboxBarButtonItem>(right[2]));
    EXPECT_TRUE(right[3]->customView());

    // The space is passed raw. Escaped once it becomes %20; a second escaping would turn that into
    // %2520.
    PushController::loadWebViewController(sampleServer().apiBase() + "/content/about kvt");
    auto pushed = std::dynamic_pointer_cast<WebViewController>(shop()->topViewController());
    ASSERT_TRUE(pushed);
    EXPECT_EQ(pushed->mURL(), sampleServer().apiBase() + "/content/about%20kvt") << "escaped once";
    EXPECT_TRUE(pushed->navigationItem().leftBarButtonItems().empty());
    EXPECT_EQ(pushed->navigationItem().rightBarButtonItems().size(), 4u);
    EXPECT_EQ(SearchBarButtonItem::sharedInstance()->target(), pushed) << "search follows the screen built last";

    auto quiet = WebViewController::initWithURL(sampleServer().apiBase() + "/content/about-kvt");
    // The flag is set between construction and the push, before the screen enters the stack. As a
    // pushed screen it has no left items either, so both sides end up empty.
    quiet->setMShouldShowRightBarButton(false);
    shop()->pushViewController(quiet, false);
    EXPECT_TRUE(quiet->navigationItem().leftBarButtonItems().empty());
    EXPECT_TRUE(quiet->navigationItem().rightBarButtonItems().empty());

    std::shared_ptr<DecodedScreen> decoded;
    {
        // The scope marks screens made while it lives as decoded from a storyboard, which leaves
        // the right buttons off by default. The one made after the closing brace gets them again.
        platform::DecodingScope scope(platform::ViewController::MadeBy::Storyboard);
        decoded = std::make_shared<DecodedScreen>();
    }
    EXPECT_FALSE(decoded->mShouldShowRightBarButton());
    EXPECT_TRUE(std::make_shared<DecodedScreen>()->mShouldShowRightBarButton());
    ASSERT_TRUE(waitFor([&] { return !pushed->mWebView()->isLoading() && !quiet->mWebView()->isLoading(); }));
}

TEST_F(BaseScreensTest, EveryAppearanceSendsThePageViewOfTheScreen) {
    auto screen = WebViewController::initWithURL(std::nullopt);
    screen->setScreenType("Content");
    screen->setScreenName("About KVT");
    shop()->pushViewController(screen, false);
    shop()->popViewController(false);
    // The same object is pushed, popped and pushed again, so two views prove that the count
    // follows appearances and not constructions.
    shop()->pushViewController(screen, false);
    platform::TagManager::shared().waitUntilIdle();
    loop().runUntilIdle();
    std::size_t views = 0;
    // Matching both name and type keeps the pushes of other screens out of the count.
    for (const auto& push : platform::TagManager::shared().dataLayer().pushes())
        if (push.objectOrNilForKey("page_name").asString() == "About KVT" &&
            push.objectOrNilForKey("page_type").asString() == "Content")
            ++views;
    EXPECT_EQ(views, 2u);
}

TEST_F(BaseScreensTest, TheAirPlayButtonShowsOnlyWhileAVideoPlays) {
    auto airplay = AirplayVolumeView::sharedInstance();
    EXPECT_EQ(airplay->alpha(), 0.0);
    EXPECT_EQ(airplay->airplayIconColor(), AppDelegate::shopTint());

    auto player = std::make_shared<VideoPlayerViewController>();
    // Cleared first, so that the last recorded animation belongs to the player change. The alpha
    // reads 1.0 at once; the 0.25 fade shows just in the recording.
    platform::View::clearRecordedAnimations();
    VideoPlayerManager::sharedManager().setCurrentlyPlayingVideoController(player);
    EXPECT_EQ(airplay->alpha(), 1.0);
    ASSERT_FALSE(platform::View::recordedAnimations().empty());
    EXPECT_EQ(platform::View::recordedAnimations().back().duration, 0.25);

    auto screen = WebViewController::initWithURL(std::nullopt);
    shop()->pushViewController(screen, false);
    EXPECT_EQ(airplay->alpha(), 1.0) << "built while a video plays";
    // A view has one superview, so the shared AirPlay view has left the earlier bar for this
    // screen's fourth item.
    EXPECT_EQ(airplay->superview(), screen->navigationItem().rightBarButtonItems()[3]->customView());

    VideoPlayerManager::sharedManager().setCurrentlyPlayingVideoController(nullptr);
    EXPECT_EQ(airplay->alpha(), 0.0);
}

TEST_F(BaseScreensTest, SearchClosesTheMenuAndOpensTheSearchScreenOverTheTab) {
    // The menu is opened first so that the tap has something to close: the front view must be back
    // at Left.
    app->slidemenuViewController()->rightRevealToggle(false);
    SearchBarButtonItem::sharedInstance()->simulateTap();
    EXPECT_EQ(app->slidemenuViewController()->frontViewPosition(), platform::FrontViewPosition::Left);
    auto search = std::dynamic_pointer_cast<SearchHistoryViewController>(shop()->presentedViewController());
    ASSERT_TRUE(search);
    EXPECT_EQ(search->modalPresentationStyle(), platform::ModalPresentationStyle::OverFullScreen);
    search->close();
    EXPECT_FALSE(shop()->presentedViewController());
}

TEST_F(BaseScreensTest, TheInboxButtonCarriesTheUnreadCountAndOpensTheInboxOnAccount) {
    platform::InboxCampaign unread;
    unread.campaignId = 7;
    unread.title = "Spring sale";
    platform::MarketingService::shared().setInboxCampaigns({unread});
    auto item = InboxBarButtonItem::sharedInstance();
    EXPECT_EQ(item->badgeValue(), "1");
    EXPECT_NE(item, InboxBarButtonItem::sharedInstance()) << "a new one for every bar";

    // Starting on Watch makes the switch to Account visible. The tap leaves two controllers there,
    // the account root with the inbox above it.
    app->mTabBarController()->setSelectedIndex(AppDelegate::kWatchTab);
    auto button = std::dynamic_pointer_cast<platform::Button>(item->customView());
    ASSERT_TRUE(button);
    button->sendActions(platform::ControlEvent::TouchUpInside);
    EXPECT_EQ(app->mTabBarController()->selectedIndex(), AppDelegate::kAccountTab);
    auto account = PushController::getNavigationController();
    ASSERT_EQ(account->viewControllers().size(), 2u);
    EXPECT_EQ(account->topViewController()->className(), "InboxViewController");
}

} // namespace
} // namespace shelltest
