#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/Geometry.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Value.h"
#include "Platform/Services/MarketingService.h"
#include "Platform/UI/Alerts.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/RevealViewController.h"
#include "Platform/UI/SystemServices.h"
#include "Platform/UI/TabBarController.h"
#include "Platform/UI/WebView.h"
#include "Platform/UI/Window.h"

class DrawbridgeHelper;
class GoogleTagHelper;
class LayoutViewController;
class PopoverViewController;
class WatchViewController;

// The application delegate: builds the window tree, runs the start-up steps
// in their fixed order, keeps the 1.0 s heartbeat, loads the site's init page
// in a hidden web view, hands URLs and universal links to the deep-link
// router and turns show reminders into the WATCH tab. Everything on the main
// thread.
class AppDelegate : public platform::ApplicationDelegate,
                    public platform::TabBarControllerDelegate,
                    public platform::WebViewDelegate,
                    public platform::AlertViewDelegate,
                    public platform::MarketingAnalyticsDelegate,
                    public std::enable_shared_from_this<AppDelegate> {
public:
    // Tab indexes every part of the app relies on.
    static constexpr std::size_t kShopTab = 0, kWatchTab = 1, kArcadeTab = 2, kBagTab = 3, kAccountTab = 4;
    // Tab bar tints: the blue of every tab, the purple after ACCOUNT.
    static platform::Color shopTint() { return platform::Color::rgba(0, 119 / 255.0, 200 / 255.0); }
    static platform::Color accountTint() { return platform::Color::rgba(167 / 255.0, 123 / 255.0, 202 / 255.0); }

    // init: starts the reachability notifier, observes "updateBadge" and makes
    // the tag-manager and pixel objects. Make it with std::make_shared.
    AppDelegate();
    ~AppDelegate() override;

    // The application's delegate, or null before launch.
    static std::shared_ptr<AppDelegate> sharedInstance();

    // ---- Application life cycle -------------------------------------------
    bool willFinishLaunchingWithOptions(platform::Application& app, const platform::Value& launchOptions) override;
    bool didFinishLaunchingWithOptions(platform::Application& app, const platform::Value& launchOptions) override;
    virtual void askForPush(platform::Application& app);
    void applicationDidBecomeActive(platform::Application& app) override;
    void applicationWillResignActive(platform::Application& app) override;
    void applicationWillEnterForeground(platform::Application& app) override;
    bool openURL(platform::Application& app, const std::string& url, const std::string& sourceApplication,
                 const platform::Value& annotation) override;
    bool continueUserActivity(platform::Application& app, const platform::UserActivity& activity) override;
    void applicationWillTerminate(platform::Application& app) override;

    // ---- The hidden init page ---------------------------------------------
    virtual void callinitapi();
    bool shouldStartLoadWithRequest(platform::WebView&, const platform::URLRequest&, platform::NavigationType) override;
    void webViewDidFinishLoad(platform::WebView& webView) override;

    // ---- Window tree ---------------------------------------------------------
    virtual void createTabbar();
    virtual void slidingMenu();
    bool hasBeenLaunchedBefore();
    void hideTabBar(const platform::Notification& notification);
    void didSelectViewController(platform::TabBarController&, const std::shared_ptr<platform::ViewController>&) override {}
    bool shouldSelectViewController(platform::TabBarController& tabBar,
                                    const std::shared_ptr<platform::ViewController>& viewController) override;
    void updateBadge(const platform::Notification& notification);

    // ---- Show reminders --------------------------------------------------------
    void didDismissWithButtonIndex(platform::AlertView& alert, long index) override;
    virtual void localPushNotification(const platform::Value& launchOptions);
    virtual void resetLocalNotification();
    void didReceiveLocalNotification(platform::Application& app, const platform::LocalNotification& notification) override;
    void loadWatchViewForChannelNamed(const std::optional<std::string>& channelName);

    // ---- The rest -------------------------------------------------------------
    virtual void heartbeatTimerFired();
    void networkChanged(const platform::Notification& notification);
    void cache();
    // The marketing service's analytics callback (its own thread).
    void tagEvent(const std::string& eventName, const platform::Value& attributes,
                  std::optional<std::int64_t> customerValueIncrease) override;

    // ---- Properties ------------------------------------------------------------
    bool mShouldShowCMSDebugButtons() const { return mShouldShowCMSDebugButtons_.load(); }
    void setMShouldShowCMSDebugButtons(bool value) { mShouldShowCMSDebugButtons_.store(value); }
    std::shared_ptr<platform::Window> window() const { return window_; }
    platform::Color mTabBarItemColor() const { return mTabBarItemColor_; }
    void setMTabBarItemColor(platform::Color color) { mTabBarItemColor_ = color; }
    std::shared_ptr<platform::TabBarController> mTabBarController() const { return mTabBarController_; }
    std::shared_ptr<PopoverViewController> mPopoverViewController() const { return mPopoverViewController_; }
    void setMPopoverViewController(std::shared_ptr<PopoverViewController> popup);
    std::shared_ptr<GoogleTagHelper> googleTagHelper() const { return googleTagHelper_; }
    std::shared_ptr<DrawbridgeHelper> drawbridgeHelper() const { return drawbridgeHelper_; }
    std::shared_ptr<platform::RevealViewController> slidemenuViewController() const { return slidemenuViewController_; }
    std::shared_ptr<LayoutViewController> mLayoutViewController() const { return mLayoutViewController_; }
    const platform::Value& mLocalNotificationDict() const { return mLocalNotificationDict_; }
    std::shared_ptr<platform::Reachability> reachability() const { return reachability_; }

    // Read-only views of the private state (tests, the app binary).
    std::shared_ptr<platform::WebView> mInitWebView() const { return mInitWebView_; }
    std::uint64_t mHeartbeatCount() const { return mHeartbeatCount_; }
    std::shared_ptr<platform::AlertView> mLocalNotificationAlertView() const { return mLocalNotificationAlertView_; }
    std::shared_ptr<WatchViewController> mWatchViewController() const { return mWatchViewController_; }
    std::shared_ptr<platform::Timer> heartbeatTimer() const { return heartbeatTimer_; }

private:
    // The web screen at the root of a tab (ARCADE, BAG).
    template <class T>
    std::shared_ptr<T> tabRoot(std::size_t index) const;
    void installServiceHooks();

    std::shared_ptr<platform::WebView> mInitWebView_;
    double mBagCreationDate_ = 0; // seconds on the main loop's clock
    bool mBagLoaded_ = false;     // whether the BAG tab has asked for its page yet
    std::uint64_t mHeartbeatCount_ = 0;
    std::shared_ptr<platform::AlertView> mLocalNotificationAlertView_;
    std::shared_ptr<WatchViewController> mWatchViewController_;

    std::atomic<bool> mShouldShowCMSDebugButtons_{false};
    std::shared_ptr<platform::Window> window_;
    platform::Color mTabBarItemColor_ = shopTint();
    std::shared_ptr<platform::TabBarController> mTabBarController_;
    std::shared_ptr<PopoverViewController> mPopoverViewController_;
    std::shared_ptr<GoogleTagHelper> googleTagHelper_;
    std::shared_ptr<DrawbridgeHelper> drawbridgeHelper_;
    std::shared_ptr<platform::RevealViewController> slidemenuViewController_;
    std::shared_ptr<LayoutViewController> mLayoutViewController_;
    platform::Value mLocalNotificationDict_;
    std::shared_ptr<platform::Reachability> reachability_;
    std::shared_ptr<platform::Timer> heartbeatTimer_;
};
