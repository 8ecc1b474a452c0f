// The start-up of the app on the virtual clock: the order of the launch steps,
// the settings fetch, the hidden init page and the tags after it, the
// heartbeat, the splash, the first-run keychain wipe and reminder launches.
#include <gtest/gtest.h>

#include "Features/Account/KVTFacadeUser.h"
#include "Foundation/Settings.h"
#include "LiveTV/WatchViewController.h"
#include "Platform/Core/Console.h"
#include "Foundation/KVTImageCache.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/Paths.h"
#include "Platform/Services/CrashReporter.h"
#include "Platform/Services/MarketingService.h"
#include "Platform/UI/Alerts.h"
#include "Platform/UI/Overlays.h"
#include "ShellFixture.h"

namespace shelltest {
namespace {

using platform::Value;

// Records the launch steps it runs and what had happened by each of them.
class RecordingAppDelegate : public AppDelegate {
public:
    // Every override but slidingMenu adds its name before it calls the base method, so a hook
    // called from inside a base method would be listed after the one that called it.
    std::vector<std::string> steps;
    // All flags start false, so a hook that never runs fails the test's EXPECT_TRUE just as a
    // wrong order does.
    bool serversSetBeforeTabs = false, marketingBeforeTabs = false, windowBeforeSplash = false;
    bool setupBeforeReminders = false, splashBeforeSetupDone = false;
    // A value of -1 means callinitapi has not run; the clock reading replaces it.
    double initPageAt = -1;

    void createTabbar() override {
        steps.push_back("createTabbar");
        // The state is sampled before the base call, because afterwards the tab bar exists and the
        // order can no longer be told. The flag needs both halves: an API server is set and there
        // is no window yet.
        serversSetBeforeTabs = URLManager::sharedInstance().apiserver().has_value() && !window();
        marketingBeforeTabs = platform::MarketingService::shared().isIntegrated();
        AppDelegate::createTabbar();
    }
    void slidingMenu() override {
        // The base call has to come first here, since the check below dereferences window(), which
        // createTabbar still expects to be absent.
        AppDelegate::slidingMenu();
        steps.push_back("slidingMenu");
        // Four conditions pin this moment: the window is key, it is visible, no popup is up, and
        // the crash reporter has not started. The reporter's start count serves as the mark for
        // the start-up calls.
        windowBeforeSplash = window()->isKeyWindow() && window()->isVisible() && platform::Popup::visiblePopups().empty() &&
                             platform::CrashReporter::shared().startCount() == 0;
    }
    void localPushNotification(const Value& options) override {
        steps.push_back("localPushNotification");
        // A count of exactly 1 shows that the start-up calls ran once, and a null mInitWebView
        // that the delayed init page has not begun. A second start of the reporter would also
        // clear the flag.
        setupBeforeReminders = platform::CrashReporter::shared().startCount() == 1 && !mInitWebView();
        AppDelegate::localPushNotification(options);
    }
    void resetLocalNotification() override {
        steps.push_back("resetLocalNotification");
        AppDelegate::resetLocalNotification();
    }
    void askForPush(platform::Application& app) override {
        // The timer's state goes into the step's name, so one comparison of the list checks both
        // the order and that the heartbeat was already running.
        steps.push_back(heartbeatTimer() ? "askForPush (heartbeat running)" : "askForPush");
        AppDelegate::askForPush(app);
    }
    void callinitapi() override {
        steps.push_back("callinitapi");
        // The clock is read before the base call, so the value is the moment the step was reached,
        // not when its work ended.
        initPageAt = platform::RunLoop::main().now();
        AppDelegate::callinitapi();
    }
};

class LaunchTest : public ShellTest {
protected:
    // Counts over the whole data layer, not since the last call, so callers compare running
    // totals. A push counts only if both its event and its page name match.
    std::size_t homePageViews() {
        std::size_t n = 0;
        for (const auto& push : platform::TagManager::shared().dataLayer().pushes())
            if (push.objectOrNilForKey("event").asString() == "openScreen" &&
                push.objectOrNilForKey("page_name").asString() == "Home Page")
                ++n;
        return n;
    }
    // Also a running total: the first launch test expects 0 just before the tags are due and 1
    // just after.
    std::size_t pixels() { return sampleServer().requestsTo("/d/px/").size(); }
    // Lets the tag manager and the pixel's queue catch up with the main loop.
    void catchUp() {
        // The loop runs last, so whatever the two waits before it left queued there is handled
        // before a caller reads its counts.
        drainNetwork();
        platform::TagManager::shared().waitUntilIdle();
        loop().runUntilIdle();
    }
};

// A first launch after a reinstall that left a saved password in the keychain.
TEST_F(LaunchTest, StartsInOrderAndSendsTheHomePageTagsFiveSecondsAfterTheInitPage) {
    platform::ConsoleCapture console;
    // FirstRun is not set here, unlike in the splash test, so the launch has to take these
    // credentials for leftovers and remove them.
    KVTFacadeUser::setUserEmailWithEmail("shopper@example.test");
    KVTFacadeUser::saveUserCredentialsWithEmail("shopper@example.test", "secret-1");
    // The recorder must exist before the launch; otherwise early ticks could be missed and the
    // numbering check from 1 at the end would fail.
    platform::NotificationRecorder notifications;

    auto app = launch<RecordingAppDelegate>();

    // callinitapi is not in this list, because it waits for the clock to reach 1.0 s. The
    // comparison is exact, so an extra, missing or swapped step fails.
    EXPECT_EQ(app->steps, (std::vector<std::string>{"createTabbar", "slidingMenu", "localPushNotification",
                                                    "resetLocalNotification", "askForPush (heartbeat running)"}));
    EXPECT_TRUE(app->serversSetBeforeTabs) << "upgrade check and servers before the tab bar";
    EXPECT_TRUE(app->marketingBeforeTabs);
    EXPECT_TRUE(app->windowBeforeSplash) << "window key and visible before the splash and the start-up calls";
    EXPECT_TRUE(app->setupBeforeReminders) << "the start-up calls ran, the init page has not";
    EXPECT_TRUE(platform::Popup::visiblePopups().empty()) << "no splash on a first start";

    // The first-run keychain wipe, and the rest of the start-up calls.
    EXPECT_EQ(platform::UserDefaults::standard().string("FirstRun"), "1strun");
    EXPECT_FALSE(KVTFacadeUser::userCredentials().has_value());
    EXPECT_EQ(platform::AudioSession::shared().category(), platform::kAudioSessionCategoryPlayback);
    EXPECT_EQ(platform::UserDefaults::standard().string("UserAgent"), platform::Device::current().userAgent());
    auto& application = platform::Application::shared();
    EXPECT_EQ(application.registeredUserNotificationTypes(), platform::UserNotificationType::Badge |
                                                                 platform::UserNotificationType::Sound |
                                                                 platform::UserNotificationType::Alert);
    EXPECT_EQ(application.remoteNotificationRegistrationCount(), 1);
    // The badge is set to 7 before the settings answer is handled; without that, the 0 expected
    // below would prove nothing.
    application.setApplicationIconBadgeNumber(7);

    // The settings answer is applied: badge cleared, values filled, tag manager started.
    settleStartUp(app);
    EXPECT_EQ(application.applicationIconBadgeNumber(), 0);
    EXPECT_EQ(Settings::sharedInstance().coreMetricsClientID(), "90410000");
    EXPECT_TRUE(app->googleTagHelper()->hasTagManager());
    EXPECT_EQ(sampleServer().requestsTo("/api/settings").size(), 1u);

    // Nothing of the init page before 1.0 s (the home page's own blocks load at once).
    auto initRequests = [&] {
        // The list is built anew on each call, so it shows the requests up to that moment. The
        // filter is needed because pageRequests() also holds pages other than the init page.
        std::vector<platform::URLRequest> out;
        for (const auto& r : pageRequests())
            if (r.url.find("/api/init") != std::string::npos) out.push_back(r);
        return out;
    };
    // The first second is split into 0.999 and 0.001 to pin the limit from both sides: no request
    // at 0.999 s, exactly one at 1.0 s.
    loop().advanceBy(0.999);
    EXPECT_TRUE(initRequests().empty());
    // The first heartbeat is also due at 1.0 s, so none may have fired yet.
    EXPECT_EQ(notifications.count("HeartbeatTimerFired"), 0u);
    loop().advanceBy(0.001);
    // This has to be an ASSERT, because front() on an empty vector below would be undefined
    // behaviour.
    ASSERT_EQ(initRequests().size(), 1u);
    EXPECT_DOUBLE_EQ(app->initPageAt, 1.0);
    // The request is copied, since the vector returned by initRequests() is gone at the end of
    // this statement.
    const platform::URLRequest init = initRequests().front();
    EXPECT_EQ(init.url, sampleServer().apiBase() + "/api/init");
    EXPECT_EQ(init.timeoutSeconds, 30);
    // Only the presence of these headers is checked here; the two whose values matter are compared
    // below.
    for (const char* header : {"User-Agent", "KVT-Native", "kvtnativeapp", "kvt-native-app-version", "kvt-capabilities",
                               "KVT-Is-Retna"})
        EXPECT_TRUE(init.headers.get(header).has_value()) << header;
    EXPECT_EQ(init.headers.get("User-Agent"), platform::Device::current().userAgent());
    EXPECT_EQ(init.headers.get("kvt-capabilities"), "NativeSignin|localytics") << "no payment sheet here";

    // The pointer is tested before isLoading(), so a view that does not exist yet counts as not
    // ready instead of being dereferenced.
    ASSERT_TRUE(waitFor([&] { return app->mInitWebView() && !app->mInitWebView()->isLoading(); }));
    EXPECT_EQ(app->mInitWebView()->pageStatus(), 200);
    catchUp();
    // Home page tags may already have been sent, so the later checks count one and two more than
    // this baseline.
    const std::size_t pageViewsBefore = collectorTagsWith("pi=TABLETAPP%7CHOME%20PAGE");

    // The home screen's own home tag at 2.0 s; the facade's tags 5 s after the init page finished (at 1.0 s).
    loop().advanceBy(4.999);
    // Without this wait the zeros below could merely mean that sent tags had not been processed
    // yet.
    catchUp();
    EXPECT_EQ(collectorTagsWith("pi=TABLETAPP%7CHOME%20PAGE"), pageViewsBefore + 1) << "only the screen's tag";
    EXPECT_EQ(homePageViews(), 0u);
    EXPECT_EQ(pixels(), 0u);
    loop().advanceBy(0.001);
    catchUp();
    EXPECT_EQ(collectorTagsWith("pi=TABLETAPP%7CHOME%20PAGE"), pageViewsBefore + 2);
    EXPECT_EQ(homePageViews(), 1u);
    EXPECT_EQ(pixels(), 1u);

    // The heartbeat: one tick a second, numbered from 1 without gaps.
    loop().advanceBy(4.0);
    // The clock stands at 6.0 + 4.0 = 10.0 s, so one tick at each full second from 1 to 10 makes
    // ten.
    auto ticks = notifications.named("HeartbeatTimerFired");
    ASSERT_EQ(ticks.size(), 10u);
    for (std::size_t i = 0; i < ticks.size(); ++i) EXPECT_EQ(ticks[i].object.integerValue(), static_cast<long>(i + 1));
    EXPECT_EQ(app->mHeartbeatCount(), 10u);
    // The init page was requested once in the whole ten seconds, so no timer repeats it.
    EXPECT_EQ(std::count(app->steps.begin(), app->steps.end(), "callinitapi"), 1);
}

TEST_F(LaunchTest, EveryFinishedInitLoadSchedulesTheTagsAndAFailedLoadSendsNone) {
    // The flag is set before the launch, so the init request at 1.0 s already meets the failure.
    failPages_ = true;
    auto app = launch();
    settleStartUp(app);
    loop().advanceBy(1.0);
    // A failed load ends loading too, so this wait works for both outcomes.
    ASSERT_TRUE(waitFor([&] { return app->mInitWebView() && !app->mInitWebView()->isLoading(); }));
    // Ten seconds is twice the delay of the tags, so a round wrongly scheduled by the failed load
    // would be out by now.
    loop().advanceBy(10.0);
    drainNetwork();
    platform::TagManager::shared().waitUntilIdle();
    loop().runUntilIdle();
    EXPECT_EQ(sampleServer().requestsTo("/d/px/").size(), 0u) << "a failed init page sends no tags";

    // The hidden page finishing twice (the server recovered): two rounds of tags, nothing merged.
    failPages_ = false;
    auto init = app->mInitWebView();
    auto finishLoad = [&] {
        // The newest page request is repeated in the same hidden view, this time with the failure
        // switched off.
        init->loadRequest(pageRequests().back());
        // A failing ASSERT leaves only this lambda; the test itself goes on with the next line.
        ASSERT_TRUE(waitFor([&] { return !init->isLoading(); }));
    };
    finishLoad();
    // If the first load finishes at T, the second finishes at T + 1. Their tags are then due at T
    // + 5 and T + 6.
    loop().advanceBy(1.0);
    finishLoad();
    loop().advanceBy(4.0);
    drainNetwork();
    // At T + 5 only the first round is out. A delay restarted by the second load would give 0
    // here, and one shared by both loads would leave the count at 1 in the last check.
    EXPECT_EQ(sampleServer().requestsTo("/d/px/").size(), 1u);
    loop().advanceBy(1.0);
    drainNetwork();
    EXPECT_EQ(sampleServer().requestsTo("/d/px/").size(), 2u);
}

// The second start after the settings asked for the splash.
TEST_F(LaunchTest, ShowsTheSplashThePreviousRunAskedForForThreeSeconds) {
    auto& defaults = platform::UserDefaults::standard();
    // These defaults imitate an earlier run of the same version. FirstRun holds the value that a
    // first launch writes, which keeps the credentials saved below from being wiped.
    defaults.set("version", Value(platform::Bundle::version()));
    defaults.set("showSplash", Value(true));
    defaults.set("FirstRun", Value("1strun"));
    defaults.set("hasRun", Value(true));
    KVTFacadeUser::setUserEmailWithEmail("shopper@example.test");
    KVTFacadeUser::saveUserCredentialsWithEmail("shopper@example.test", "secret-1");

    auto app = launch<RecordingAppDelegate>();
    // No popup was up when slidingMenu returned, so the splash found next was shown later in the
    // launch.
    EXPECT_TRUE(app->windowBeforeSplash);
    ASSERT_EQ(platform::Popup::visiblePopups().size(), 1u);
    // The pointer is kept so that the splash can still be asked about after it has left the list
    // of visible popups.
    auto splash = platform::Popup::visiblePopups().front();
    // Neither a touch beside the splash nor one on it may close it; the check at 2.999 s confirms
    // that it stayed.
    EXPECT_FALSE(splash->simulateBackgroundTouch());
    EXPECT_FALSE(splash->simulateContentTouch());
    EXPECT_EQ(KVTFacadeUser::userCredentials(), "secret-1") << "a later start wipes nothing";

    settleStartUp(app);
    loop().advanceBy(2.999);
    EXPECT_TRUE(splash->isShowing());
    loop().advanceBy(0.001);
    EXPECT_FALSE(splash->isShowing());
    EXPECT_TRUE(platform::Popup::visiblePopups().empty());
}

TEST_F(LaunchTest, ALaunchFromAShowReminderOpensWatchOnItsChannelWithoutAnAlert) {
    platform::LocalNotification reminder;
    reminder.alertBody = "Watch Now";
    reminder.userInfo = Value::dictionary({{"ChannelName", "KVT2"}, {"WatchVideo", "Kitchen Hour starts now"}});
    auto app = launch(platform::Application::launchOptionsWithLocalNotification(reminder));

    // These checks come before settleStartUp, so the switch to the channel is part of the launch
    // itself and does not wait for the settings.
    EXPECT_EQ(app->mTabBarController()->selectedIndex(), AppDelegate::kWatchTab);
    EXPECT_EQ(app->mWatchViewController()->mChannelName(), "KVT2");
    // The stored reminder is emptied once it has been followed.
    EXPECT_TRUE(app->mLocalNotificationDict().isNil());
    EXPECT_TRUE(platform::AlertCenter::shared().visible().empty());
    settleStartUp(app);
}

TEST_F(LaunchTest, AReminderInFrontAsksFirstAndOnlyWatchSwitchesTheChannel) {
    auto app = launch();
    settleStartUp(app);
    platform::LocalNotification reminder;
    // The alert is built from these two entries: ChannelName ends the title, as in "Watch Now on
    // KVT2", and WatchVideo is the message.
    reminder.userInfo = Value::dictionary({{"ChannelName", "KVT2"}, {"WatchVideo", "Kitchen Hour starts now"}});

    platform::Application::shared().simulateFireLocalNotification(reminder);
    auto alert = platform::AlertCenter::shared().top();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), "Watch Now on KVT2");
    EXPECT_EQ(alert->alertMessage(), "Kitchen Hour starts now");
    EXPECT_EQ(alert->buttonTitles(), (std::vector<std::string>{"Cancel", "Watch"}));
    platform::AlertCenter::shared().tapButton("Cancel");
    // Cancel leaves the selected tab alone but still drops the stored reminder.
    EXPECT_EQ(app->mTabBarController()->selectedIndex(), AppDelegate::kShopTab);
    EXPECT_TRUE(app->mLocalNotificationDict().isNil());

    // The reminder has to be fired again, because Cancel used up the first one.
    platform::Application::shared().simulateFireLocalNotification(reminder);
    platform::AlertCenter::shared().tapButton("Watch");
    EXPECT_EQ(app->mTabBarController()->selectedIndex(), AppDelegate::kWatchTab);
    EXPECT_EQ(app->mWatchViewController()->mChannelName(), "KVT2");
    EXPECT_FALSE(app->mLocalNotificationAlertView());
}

TEST_F(LaunchTest, LinksGoToTheRouterAfterTheCallbackAndOnlyWebContinuationsAreTaken) {
    auto app = launch();
    settleStartUp(app);
    auto& application = platform::Application::shared();

    // The return value says only that the URL was taken, not that it leads anywhere; "x" is
    // accepted here and never becomes the stored link.
    EXPECT_TRUE(application.simulateOpenURL("x")) << "an app-scheme URL is always taken";
    // A link that does not lead home keeps its address once routed.
    EXPECT_TRUE(application.simulateOpenURL("kvtapp://product/1"));
    EXPECT_EQ(SharedManager::sharedInstance().deeplinkFullUrl(), "") << "routed after the callback returns";
    loop().runUntilIdle();
    EXPECT_EQ(SharedManager::sharedInstance().deeplinkFullUrl(), "kvtapp://product/1") << "the one-character link is dropped";

    // The activity's type decides: this one is refused although its address is on the same host as
    // the accepted one.
    platform::UserActivity handoff{"com.example.handoff", "https://www.kvt.test/shop/x", Value()};
    EXPECT_FALSE(application.simulateContinueUserActivity(handoff));
    platform::UserActivity web{platform::kUserActivityTypeBrowsingWeb, "https://www.kvt.test/products/a/1", Value()};
    EXPECT_TRUE(application.simulateContinueUserActivity(web));
    loop().runUntilIdle();
    EXPECT_EQ(SharedManager::sharedInstance().deeplinkFullUrl(), "https://www.kvt.test/products/a/1");
}

// Images and user defaults are written whole by a rename and never synced: a
// cold launch syncs only what must outlive a power cut (cookies, keychain).
TEST_F(LaunchTest, AColdLaunchSyncsNeitherTheImageCacheNorUserDefaults) {
    // The count is a running total for the process, so only differences from this value say
    // something about the launch.
    const std::size_t before = platform::fileSyncCount();
    auto app = launch();
    settleStartUp(app);
    loop().advanceBy(10.0); // the init page, its tags and the heartbeat
    drainNetwork();
    std::size_t cached = 0;
    // The error code keeps a missing folder from throwing; the count then stays 0 and the check
    // after the loop fails.
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(KVTImageCache::cacheFolder(), ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++cached;
    // If no image had been cached, the limit on syncs below would pass without testing the cache.
    EXPECT_GT(cached, 0u) << "the launch's images reached the cache";
    const std::size_t syncs = platform::fileSyncCount() - before;
    // This is an upper limit, not an exact count, since the cookie and keychain writes may still
    // sync.
    EXPECT_LE(syncs, 10u);
    // Writing the cached images again syncs nothing.
    const std::size_t afterLaunch = platform::fileSyncCount();
    platform::UserDefaults::standard().set("anything", platform::Value(1));
    platform::writeFileAtomicallyUnsynced(KVTImageCache::cacheFolder() / "x", "y");
    EXPECT_EQ(platform::fileSyncCount(), afterLaunch);
}

} // namespace
} // namespace shelltest
