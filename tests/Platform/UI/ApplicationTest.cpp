/*
 * Drives the shared Application through launching, scheduled notifications, links, trips to the
 * background and termination, then compares what reached a recording delegate. The first three
 * tests launch the app with that delegate before simulating anything, because its launch callback
 * builds the window and its logs are what gets compared. Notification dates are taken from the
 * fixture's loop, so advancing that loop is how a test makes them due. The last two tests leave
 * the delegate aside and check reachability posts, audio errors, the pasteboard and file
 * bookmarks.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/UI/SystemServices.h"
#include "UITestSupport.h"

using namespace platform;

namespace {

class Delegate : public ApplicationDelegate {
public:
    std::vector<std::string> calls;
    Value launchOptions;
    std::vector<LocalNotification> received;
    bool willFinishLaunchingWithOptions(Application&, const Value& options) override {
        calls.push_back("willFinish");
        launchOptions = options;
        return true;
    }
    // Only a local pointer holds the window here, and it ends with this call. The later check that
    // the key window is visible therefore also shows that something else keeps it alive.
    bool didFinishLaunchingWithOptions(Application& app, const Value&) override {
        calls.push_back("didFinish");
        auto window = std::make_shared<Window>();
        window->setRootViewController(std::make_shared<ViewController>());
        window->makeKeyAndVisible();
        return true;
    }
    void applicationDidBecomeActive(Application&) override { calls.push_back("active"); }
    void applicationWillResignActive(Application&) override { calls.push_back("resign"); }
    void applicationDidEnterBackground(Application&) override { calls.push_back("background"); }
    void applicationWillEnterForeground(Application&) override { calls.push_back("foreground"); }
    void applicationWillTerminate(Application&) override { calls.push_back("terminate"); }
    bool openURL(Application&, const std::string& url, const std::string&, const Value&) override {
        calls.push_back("open " + url);
        return true;
    }
    // The answer depends on the activity type, so a test can tell from the true or false it gets
    // back that this result was passed through.
    bool continueUserActivity(Application&, const UserActivity& a) override {
        calls.push_back("continue " + a.activityType + " " + a.webpageURL);
        return a.activityType == kUserActivityTypeBrowsingWeb;
    }
    // Notifications go to their own list and not to calls, so comparisons of callback order are
    // not disturbed by them.
    void didReceiveLocalNotification(Application&, const LocalNotification& n) override { received.push_back(n); }
};

class ApplicationTest : public uitest::UITest {
protected:
    // The application is one shared object, while gtest builds a new fixture, and with it a
    // delegate with empty logs, for each test.
    Application& app = Application::shared();
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();

    // The date is the loop's wall time in seconds since the epoch plus inSeconds, so reminder(60)
    // falls due once the loop has moved on by 60 seconds.
    LocalNotification reminder(double inSeconds) {
        LocalNotification n;
        n.fireDate = std::chrono::duration<double>(loop().wallNow().time_since_epoch()).count() + inSeconds;
        n.alertBody = "Starts now";
        n.userInfo = Value::dictionary({{"ChannelName", "KVT2"}, {"WatchVideo", "Watch the show"}});
        return n;
    }
};

TEST_F(ApplicationTest, ALocalNotificationFiredAtLaunchArrivesInTheLaunchOptions) {
    LocalNotification n = reminder(0);
    app.launch(delegate, Application::launchOptionsWithLocalNotification(n));
    // Comparing the whole list fixes the order and also rules out any extra callback.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"willFinish", "didFinish", "active"}));
    Value entry = delegate->launchOptions.objectOrNilForKey("UIApplicationLaunchOptionsLocalNotificationKey");
    ASSERT_TRUE(entry.isDictionary());
    EXPECT_EQ(LocalNotification::fromValue(entry).userInfo.objectOrNilForKey("ChannelName").asString(), "KVT2");
    EXPECT_TRUE(delegate->received.empty()) << "a launch notification is not delivered again";
    EXPECT_TRUE(app.keyWindow() && app.keyWindow()->isVisible());
    EXPECT_EQ(app.applicationState(), Application::State::Active);
}

TEST_F(ApplicationTest, ScheduledNotificationsFireOnTheLoopClock) {
    app.launch(delegate);
    // Due at 60, 120 and 90 seconds. The userInfo is the same in all three, so the cancelled one
    // differs just in date and text, and removing it must leave the other two.
    LocalNotification soon = reminder(60), later = reminder(120), cancelled = reminder(90);
    cancelled.alertBody = "never";
    app.scheduleLocalNotification(soon);
    app.scheduleLocalNotification(later);
    app.scheduleLocalNotification(cancelled);
    app.cancelLocalNotification(cancelled);
    EXPECT_EQ(app.scheduledLocalNotifications().size(), 2u);

    // 61 seconds passes the first date but not the one at 120, so one notification arrives and one
    // stays scheduled.
    loop().advanceBy(61);
    ASSERT_EQ(delegate->received.size(), 1u) << "an active app hears of it at once";
    EXPECT_EQ(app.scheduledLocalNotifications().size(), 1u);

    app.simulateEnterBackground();
    // The loop is now at 121 seconds, past the second date, but the delegate's count must not move
    // while the app is in the background.
    loop().advanceBy(60);
    EXPECT_EQ(delegate->received.size(), 1u) << "in the background it waits for a person";
    ASSERT_EQ(app.deliveredNotifications().size(), 1u);
    EXPECT_TRUE(app.simulateOpenDeliveredNotification(0));
    EXPECT_EQ(delegate->received.size(), 2u);
    EXPECT_EQ(app.applicationState(), Application::State::Active);

    // Set at 121 seconds and due at 131. The loop then runs to 141, so a notification that
    // survived the cancelling would raise the count to 3.
    app.scheduleLocalNotification(reminder(10));
    app.cancelAllLocalNotifications();
    loop().advanceBy(20);
    EXPECT_EQ(delegate->received.size(), 2u);
}

TEST_F(ApplicationTest, LifecycleURLsAndRecordedRequests) {
    NotificationRecorder notes;
    app.launch(delegate, Application::launchOptionsWithURL("kvtapp://product/1"));
    // Index 2 comes right after willFinish and didFinish, the place that active takes in a launch
    // without a URL.
    EXPECT_EQ(delegate->calls[2], "open kvtapp://product/1") << "the launch URL is handed over after launching";
    delegate->calls.clear();

    app.simulateEnterBackground();
    app.simulateEnterForeground();
    app.simulateTerminate();
    // Each move between foreground and background gives two callbacks, while terminating an active
    // app gives one and no resign or background before it.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"resign", "background", "foreground", "active", "terminate"}));
    EXPECT_EQ(notes.count(kApplicationWillResignActiveNotification), 1u);

    EXPECT_TRUE(app.simulateContinueUserActivity({kUserActivityTypeBrowsingWeb, "https://www.kvt.test/products/1", {}}));
    EXPECT_FALSE(app.simulateContinueUserActivity({"other", "", {}}));

    EXPECT_TRUE(app.openURL("https://www.kvt.test/ios/install/install.html"));
    EXPECT_FALSE(app.openURL("no scheme"));
    // The refused string leaves no trace: just the address that was accepted is recorded.
    EXPECT_EQ(app.openedURLs(), std::vector<std::string>{"https://www.kvt.test/ios/install/install.html"});

    app.registerUserNotificationSettings(UserNotificationType::Badge | UserNotificationType::Alert);
    app.registerForRemoteNotifications();
    EXPECT_EQ(app.remoteNotificationRegistrationCount(), 1);
    app.setApplicationIconBadgeNumber(0);
    EXPECT_EQ(app.applicationIconBadgeNumber(), 0);
}

TEST_F(ApplicationTest, ReachabilityPostsFromEachRunningNotifier) {
    NotificationRecorder notes;
    auto notifier = Reachability::reachabilityForInternetConnection();
    // Sets a known starting status, so that the move to WWAN below counts as a change.
    Reachability::simulateStatus(NetworkStatus::NotReachable);
    EXPECT_EQ(notes.count("kNetworkReachabilityChangedNotification"), 0u) << "not started";
    notifier->startNotifier();
    Reachability::simulateStatus(NetworkStatus::ReachableViaWWAN);
    ASSERT_EQ(notes.count("kNetworkReachabilityChangedNotification"), 1u);
    // Compares addresses: the sender must be this very notifier, not merely one of the same kind.
    EXPECT_EQ(notes.named("kNetworkReachabilityChangedNotification")[0].sender, notifier.get());
    EXPECT_TRUE(notifier->isReachable());
    Reachability::simulateStatus(NetworkStatus::ReachableViaWWAN);
    EXPECT_EQ(notes.count("kNetworkReachabilityChangedNotification"), 1u) << "no change, no post";
}

TEST_F(ApplicationTest, ServicesAudioFailureAndBookmarks) {
    std::string error;
    EXPECT_TRUE(AudioSession::shared().setCategory(kAudioSessionCategoryPlayback, &error));
    AudioSession::shared().injectFailure("busy");
    EXPECT_FALSE(AudioSession::shared().setCategory(kAudioSessionCategoryPlayback, &error));
    EXPECT_EQ(error, "busy");

    Pasteboard::general().setString("12345");
    EXPECT_EQ(Pasteboard::general().string(), std::optional<std::string>("12345"));

    auto file = dataRoot() / "SplashPortrait_IPad.png";
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before the bookmark is made.
    std::ofstream(file) << "png";
    auto bookmark = FileBookmark::create(file);
    ASSERT_TRUE(bookmark);
    EXPECT_EQ(FileBookmark::resolve(*bookmark), file);
    // With the file gone, the old bookmark no longer resolves and a new one cannot be made. Bytes
    // that were never a bookmark give the same empty result.
    std::filesystem::remove(file);
    EXPECT_EQ(FileBookmark::resolve(*bookmark), std::nullopt) << "a missing file resolves to nothing";
    EXPECT_EQ(FileBookmark::create(file), std::nullopt);
    EXPECT_EQ(FileBookmark::resolve(Bytes{'x'}), std::nullopt);
}

} // namespace
