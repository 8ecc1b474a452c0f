/*
 * Starts the app, builds its window tree and passes system events on to the parts that handle
 * them. The constructor installs observers and service hooks, the launch callbacks then build the
 * tab bar, put it inside the sliding menu and start the timers, and later callbacks serve tab
 * presses, links and show reminders. A reminder is held in one dictionary member from its arrival
 * until the Watch tab has been opened or the alert dismissed. The tab order is shared by the icon
 * table, the list of root controllers and the tab index constants, so these must change together.
 * Delayed work holds the delegate weakly.
 */
#include "Shell/AppDelegate.h"

#include <cmath>

#include "Account/AccountStatus.h"
#include "Account/AccountViewController.h"
#include "Analytics/CoreMetrics.h"
#include "Analytics/DrawbridgeHelper.h"
#include "Analytics/GoogleTagHelper.h"
#include "Analytics/LocalyticsTagging.h"
#include "Browse/LayoutViewController.h"
#include "Foundation/CookieHelper.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTNetworkingManager.h"
#include "Foundation/UIDevice+Info.h"
#include "Foundation/URLManager.h"
#include "LiveTV/LocalNotificationManager.h"
#include "Platform/UI/LocalNotificationStore.h"
#include "LiveTV/WatchViewController.h"
#include "Model/KVTFacadeSettings.h"
#include "Model/KVTFetch.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Security/Biometrics.h"
#include "Product/ApplePayConstants.h"
#include "Shell/KVTFacadeAppDelegate.h"
#include "Shell/KVTSplashScreenLoader.h"
#include "Shell/KVTTabBar.h"
#include "Shell/MenuViewController.h"
#include "Shell/PellixHelper.h"
#include "Shell/PopoverViewController.h"
#include "Shell/PushController.h"
#include "Shell/SharedManager.h"
#include "Shell/WebViewController.h"

using platform::NotificationCenter;
using platform::Value;

namespace {

// The five tabs in index order.
struct TabSpec {
    const char* title;
    const char* imageOff;
    const char* imageOn;
};
// Read by position in createTabbar, where entry i dresses root controller i. A new tab needs an
// entry here, a root at the same place and a matching index constant.
constexpr TabSpec kTabs[] = {
    {"SHOP", "shopIconOff", "shopIconOn"},       {"WATCH", "watchIconOff", "watchIconOn"},
    {"ARCADE", "arcadeIconOff", "arcadeIconOn"}, {"BAG", "bagIconOff", "bagIconOn"},
    {"ACCOUNT", "accountIconOff", "accountIconOn"},
};

// The original rendering mode keeps the icon's own colors instead of painting it in the bar's
// tint. A missing image gives null.
std::shared_ptr<platform::Image> originalImage(const std::string& name) {
    auto image = platform::Image::named(name);
    return image ? image->withRenderingMode(platform::Image::RenderingMode::AlwaysOriginal) : nullptr;
}

} // namespace

// No shared pointer to this object exists yet during construction, so the observers capture plain
// this. That holds only because the destructor removes them.
AppDelegate::AppDelegate() {
    auto& center = NotificationCenter::defaultCenter();
    // Registered before the notifier starts, so that a change reported right at the start already
    // has a listener.
    center.addObserver(this, platform::kReachabilityChangedNotification,
                       [this](const platform::Notification& n) { networkChanged(n); });
    reachability_ = platform::Reachability::reachabilityForInternetConnection();
    reachability_->startNotifier();
    center.addObserver(this, "updateBadge", [this](const platform::Notification& n) { updateBadge(n); });
    googleTagHelper_ = std::make_shared<GoogleTagHelper>();
    drawbridgeHelper_ = std::make_shared<DrawbridgeHelper>();
    // Has to follow the creation of the tag helper, because the hooks publish that pointer as the
    // shared one.
    installServiceHooks();
}

AppDelegate::~AppDelegate() {
    NotificationCenter::defaultCenter().removeObserver(this);
    if (heartbeatTimer_) heartbeatTimer_->invalidate();
    if (mInitWebView_) mInitWebView_->setDelegate({});
    // The shared helper is cleared only while it is still this delegate's own. If another delegate
    // has published its helper in the meantime, that one stays.
    if (GoogleTagHelper::shared() == googleTagHelper_) GoogleTagHelper::setShared(nullptr);
}

std::shared_ptr<AppDelegate> AppDelegate::sharedInstance() {
    // Null when the application has no delegate or one of another type, so callers test the result
    // before using it.
    return std::dynamic_pointer_cast<AppDelegate>(platform::Application::shared().delegate());
}

// The neighbours that the lower layers reach through hooks.
void AppDelegate::installServiceHooks() {
    GoogleTagHelper::setShared(googleTagHelper_);
    KVTFacadeSettings::ApplyHooks hooks;
    hooks.saveSplashImages = [] { KVTFacadeSplashScreen::saveImageOnDevice(); };
    // The hook looks the delegate up when it runs instead of capturing it. It can therefore
    // outlive this object, and it does nothing when there is no delegate or no helper.
    hooks.startTagManager = [] {
        if (auto app = AppDelegate::sharedInstance())
            if (auto hub = app->googleTagHelper()) hub->initGtm();
    };
    KVTFacadeSettings::setApplyHooks(std::move(hooks));
    // A zero-size web view reports the browser's user agent.
    KVTNetworkingManager::setUserAgentReader([] {
        // Each read creates its own web view, which is gone again when the function returns.
        auto probe = std::make_shared<platform::WebView>(platform::Rect{});
        return probe->stringByEvaluatingJavaScript("navigator.userAgent");
    });
    ApplePayConstants::installPaymentHook();
    CookieHelper::setAccountStatusRefresh([] { AccountStatus::details(); });
    kvtfetch::setDeepLinkQuerySource([] { return SharedManager::sharedInstance().deepLinkQuery(); });
    LocalyticsTagging::setWebPageOpener([](const std::string& url) { PushController::loadWebViewController(url); });
}

// ---- Application life cycle ---------------------------------------------------

bool AppDelegate::willFinishLaunchingWithOptions(platform::Application&, const Value&) {
    // The fingerprint reader is whatever the configuration says this device has.
    platform::Biometrics::shared().configureFromConfiguration();
    std::string userAgent = KVTFacadeAppDelegate::getUserAgent();
    // Both the network layer and the registered defaults get the same string. This happens in the
    // earlier launch callback, before createTabbar makes the web view controllers.
    KVTNetworkingManager::setSharedUserAgent(userAgent);
    platform::UserDefaults::standard().registerDefaults(Value::dictionary({{"UserAgent", Value(userAgent)}}));
    return true;
}

bool AppDelegate::didFinishLaunchingWithOptions(platform::Application& app, const Value& launchOptions) {
    Helpers::upgradeCheck();
    Helpers::updateKVTServers();
    // Show reminders outlive the process, as the platform keeps them.
    platform::LocalNotificationStore::shared().restore();
    LocalyticsTagging::setIntegrationId(launchOptions);
    platform::MarketingService::shared().setAnalyticsDelegate(
        std::weak_ptr<platform::MarketingAnalyticsDelegate>(shared_from_this()));
    // The tab bar has to exist before slidingMenu, which wraps it and makes the window visible.
    // The reminder handling further down needs it as well.
    createTabbar();
    slidingMenu();
    KVTSplashScreenLoader::showPopup();
    KVTFacadeAppDelegate::callSetup();
    Value url = launchOptions.objectOrNilForKey(platform::kLaunchOptionsURLKey);
    if (url.isString()) googleTagHelper_->previewContainer(url.asString());
    std::weak_ptr<AppDelegate> weak = shared_from_this();
    // The init page is requested one second later from the main run loop, so this callback returns
    // without waiting for it. If the delegate is gone by then, nothing happens.
    platform::RunLoop::main().postAfter(1.0, [weak] {
        if (auto self = weak.lock()) self->callinitapi();
    });
    // The first call stores the reminder that launched the app and the second opens its channel.
    // Run before createTabbar, the second would find no tab bar to switch and still clear the
    // stored reminder.
    localPushNotification(launchOptions);
    resetLocalNotification();
    // The repeating timer is owned by a member so that the destructor can stop it, and its weak
    // capture keeps it from holding the delegate in return.
    heartbeatTimer_ = platform::RunLoop::main().scheduleTimer(1.0, true, [weak](platform::Timer&) {
        if (auto self = weak.lock()) self->heartbeatTimerFired();
    });
    askForPush(app);
    return true;
}

void AppDelegate::askForPush(platform::Application& app) {
    using namespace platform::UserNotificationType;
    app.registerUserNotificationSettings(Badge | Sound | Alert);
    app.registerForRemoteNotifications();
}

void AppDelegate::applicationDidBecomeActive(platform::Application&) { KVTFacadeAppDelegate::checkOnAppStartup(); }

void AppDelegate::applicationWillResignActive(platform::Application&) {
    NotificationCenter::defaultCenter().post("ApplicationWillResignActive");
}

void AppDelegate::applicationWillEnterForeground(platform::Application&) { KVTFacadeAppDelegate::enterForeground(); }

bool AppDelegate::openURL(platform::Application&, const std::string& url, const std::string&, const Value&) {
    googleTagHelper_->previewContainer(url);
    KVTFacadeAppDelegate::readDeepLinkUrl(url);
    return true;
}

bool AppDelegate::continueUserActivity(platform::Application&, const platform::UserActivity& activity) {
    // Only a web page handed over from browsing carries an address to open here. For other
    // activities, false tells the system that the app did not handle them.
    if (activity.activityType != platform::kUserActivityTypeBrowsingWeb) return false;
    KVTFacadeAppDelegate::readDeepLinkUrl(activity.webpageURL);
    return true;
}

void AppDelegate::applicationWillTerminate(platform::Application&) { KVTFacadeAppDelegate::appTerminated(); }

// ---- The hidden init page ---------------------------------------------------------

void AppDelegate::callinitapi() {
    platform::HTTPRequest request;
    request.method = "GET";
    KVTFacadeAppDelegate::updateGlobalHeader(request);
    request.url = kvtfetch::apiServer() + "/api/init";
    request.timeoutSeconds = 30;
    // A second call replaces the page. Detaching the old view first keeps a late finish of its
    // load from starting the home page step a second time.
    if (mInitWebView_) mInitWebView_->setDelegate({});
    mInitWebView_ = std::make_shared<platform::WebView>();
    // The delegate is set before the load begins, so the finish cannot be missed.
    mInitWebView_->setDelegate(std::weak_ptr<platform::WebViewDelegate>(shared_from_this()));
    mInitWebView_->loadRequest(request);
}

bool AppDelegate::shouldStartLoadWithRequest(platform::WebView&, const platform::URLRequest&, platform::NavigationType) {
    return true;
}

// The page's content is not looked at: the end of the load is itself the signal to go on.
void AppDelegate::webViewDidFinishLoad(platform::WebView&) { KVTFacadeAppDelegate::throwHomePageAfterDelay(); }

// ---- Window tree ------------------------------------------------------------------

void AppDelegate::createTabbar() {
    mLayoutViewController_ = std::make_shared<LayoutViewController>();
    mWatchViewController_ = WatchViewController::initWithChannelNamed(std::string("KVT"));
    // The bar height is taken off both orientations. Below iOS 9 the pages are 960 - 56 = 904
    // points high in portrait and 704 - 56 = 648 in landscape; from iOS 9 on they are 911 and 655.
    const double barHeight = UIDevice::iOSVersion() < 9.0 ? 56 : 49;
    const platform::Rect frameP{0, 0, 768, 960 - barHeight};
    const platform::Rect frameL{0, 0, 1024, 704 - barHeight};
    // Arcade and bag start without an address. Their pages are loaded in
    // shouldSelectViewController when the tab is pressed.
    auto arcade = WebViewController::initWithFrameP(frameP, frameL, std::nullopt);
    auto bag = WebViewController::initWithFrameP(frameP, frameL, std::nullopt);
    mBagCreationDate_ = platform::RunLoop::main().now();
    auto account = std::make_shared<AccountViewController>();

    std::vector<std::shared_ptr<platform::ViewController>> roots{mLayoutViewController_, mWatchViewController_, arcade,
                                                                 bag, account};
    std::vector<std::shared_ptr<platform::ViewController>> tabs;
    for (std::size_t i = 0; i < roots.size(); ++i) {
        auto nav = platform::NavigationController::withRoot(roots[i]);
        nav->navigationBar()->setBackgroundImageName("whiteColor");
        auto item = std::make_shared<platform::TabBarItem>(kTabs[i].title, originalImage(kTabs[i].imageOff),
                                                           originalImage(kTabs[i].imageOn));
        item->imageName = kTabs[i].imageOff;
        item->selectedImageName = kTabs[i].imageOn;
        nav->setTabBarItem(item);
        tabs.push_back(nav);
    }

    mTabBarController_ = std::make_shared<platform::TabBarController>();
    mTabBarController_->setViewControllers(tabs);
    mTabBarController_->tabBar()->setBackgroundImageName("TabBarColor");
    mTabBarController_->tabBar()->setTintColor(shopTint());
    // The tint is also remembered in a member, so whoever changes the bar's tint must set both, as
    // the account tab does.
    mTabBarItemColor_ = shopTint();
    mTabBarController_->setDelegate(std::weak_ptr<platform::TabBarControllerDelegate>(shared_from_this()));
}

void AppDelegate::slidingMenu() {
    window_ = std::make_shared<platform::Window>(platform::Device::current().screenBounds());
    window_->setBackgroundColor(platform::Color::white());
    // The null first argument leaves the menu's rear side empty. The menu is attached on the right
    // instead.
    slidemenuViewController_ = std::make_shared<platform::RevealViewController>(nullptr, mTabBarController_);
    slidemenuViewController_->setRightViewController(std::make_shared<MenuViewController>());
    slidemenuViewController_->setBounceBackOnOverdraw(false);
    slidemenuViewController_->setStableDragOnOverdraw(true);
    // The menu uncovers half the window: 384 points when the window is 768 wide. The width comes
    // from the window, so the window must be created first.
    slidemenuViewController_->setRightViewRevealWidth(window_->bounds().width / 2);
    auto front = mTabBarController_->view();
    // The recognizers belong to the reveal controller but sit on the tab bar's view, so drags and
    // taps on the front content can move the menu.
    front->addGestureRecognizer(slidemenuViewController_->panGestureRecognizer());
    front->addGestureRecognizer(slidemenuViewController_->tapGestureRecognizer());
    window_->setRootViewController(slidemenuViewController_);
    window_->makeKeyAndVisible();
}

bool AppDelegate::hasBeenLaunchedBefore() {
    auto& defaults = platform::UserDefaults::standard();
    const std::string version = platform::Bundle::version();
    bool before = defaults.string("PreviouslyLaunched") == version;
    // The version is written on every call, so the answer is false once per version and true
    // afterwards, even for a second call in the same run. Ask once and keep the result if several
    // places need it.
    defaults.set("PreviouslyLaunched", Value(version));
    defaults.synchronize();
    return before;
}

void AppDelegate::hideTabBar(const platform::Notification& notification) {
    if (mTabBarController_) KVTTabBar::hideTabBar(*mTabBarController_, notification.object.boolValue());
}

// Gives the bottom controller of a tab's navigation stack, not the page on top. The result is null
// for an index out of range, a tab without a navigation controller, an empty stack or a root of
// another type, so callers need one test only.
template <class T>
std::shared_ptr<T> AppDelegate::tabRoot(std::size_t index) const {
    if (!mTabBarController_ || index >= mTabBarController_->viewControllers().size()) return nullptr;
    auto nav = std::dynamic_pointer_cast<platform::NavigationController>(mTabBarController_->viewControllers()[index]);
    if (!nav || nav->viewControllers().empty()) return nullptr;
    return std::dynamic_pointer_cast<T>(nav->viewControllers().front());
}

// The answer is true on every path, so a press is never refused. The method exists for what it
// does on the way: loading pages, posting the home notification and tagging the press.
bool AppDelegate::shouldSelectViewController(platform::TabBarController& tabBar,
                                             const std::shared_ptr<platform::ViewController>& viewController) {
    const auto& list = tabBar.viewControllers();
    auto it = std::find(list.begin(), list.end(), viewController);
    if (it == list.end()) return true;
    const std::size_t index = static_cast<std::size_t>(it - list.begin());
    const char* name = nullptr;
    switch (index) {
    case kShopTab:
        // This is the one tab whose press leaves the Pellix global as it is; the other four set it
        // to false.
        NotificationCenter::defaultCenter().post("DidSelectHomeOnTabBar");
        name = "Shop";
        break;
    case kWatchTab:
        PellixHelper::setPellixSharedGlobal(false);
        name = "Watch";
        break;
    case kArcadeTab:
        PellixHelper::setPellixSharedGlobal(false);
        // Arcade is loaded again on every press, without the time limit that the bag has.
        if (auto arcade = tabRoot<WebViewController>(kArcadeTab))
            arcade->loadRequestForURL(kvtfetch::apiServer() + "/Arcade");
        name = "Arcade";
        break;
    case kBagTab: {
        PellixHelper::setPellixSharedGlobal(false);
        const double now = platform::RunLoop::main().now();
        // The 2 s keep quick taps from loading the page again; a bag that has
        // no page yet loads it on its first tap, however soon after launch.
        if (!mBagLoaded_ || std::fabs(now - mBagCreationDate_) > 2.0) {
            // The time moves only when this branch is taken. After a load at 10.0 s, a tap at 11.5
            // s is ignored and does not extend the wait, so a tap at 12.1 s loads again. The
            // absolute difference also lets a clock that was set back by more than 2 s count as
            // elapsed.
            mBagCreationDate_ = now;
            if (auto bag = tabRoot<WebViewController>(kBagTab)) {
                bag->loadRequestForURL(kvtfetch::apiServer() + "/checkout/bag");
                // Set only once a load was really requested. If the bag's controller was not
                // found, the next tap tries again without waiting.
                mBagLoaded_ = true;
            }
        }
        name = "Bag";
        break;
    }
    case kAccountTab:
        PellixHelper::setPellixSharedGlobal(false);
        tabBar.tabBar()->setTintColor(accountTint());
        mTabBarItemColor_ = accountTint();
        name = "Account";
        break;
    default: return true;
    }
    // The name is set on every path that gets here, since an unknown index has already returned.
    // It serves as the page and as the link in the tag.
    CoreMetrics::throwManualLinkClickTagForPageID(name, URLManager::sharedInstance().apiserver(), name, "BottomNav",
                                                  name, "NA");
    return true;
}

void AppDelegate::updateBadge(const platform::Notification& notification) {
    // The bag is read by index below, so there must be more tabs than that index.
    if (!mTabBarController_ || mTabBarController_->viewControllers().size() <= kBagTab) return;
    const std::int64_t count = notification.userInfo.objectOrNilForKey("updateBadge").integerValue();
    auto item = mTabBarController_->viewControllers()[kBagTab]->tabBarItem();
    // A count of 3 shows "3". Zero or a negative count removes the badge altogether instead of
    // showing "0".
    if (count >= 1) item->setBadgeValue(std::to_string(count));
    else item->setBadgeValue(std::nullopt);
}

void AppDelegate::setMPopoverViewController(std::shared_ptr<PopoverViewController> popup) {
    // The old popup goes away only after the new value is in place.
    auto old = std::move(mPopoverViewController_);
    // The old popup is released when the function ends. If its destruction reads this property or
    // sets it again, it finds the new popup and not a half-destroyed one.
    mPopoverViewController_ = std::move(popup);
}

// ---- Show reminders -------------------------------------------------------------------

void AppDelegate::localPushNotification(const Value& launchOptions) {
    Value entry = launchOptions.objectOrNilForKey(platform::kLaunchOptionsLocalNotificationKey);
    // An ordinary launch has no such entry, and the stored reminder then stays as it was.
    if (!entry.isDictionary()) return;
    mLocalNotificationDict_ = platform::LocalNotification::fromValue(entry).userInfo;
}

void AppDelegate::resetLocalNotification() {
    // Without a stored reminder the selected tab must not change, so this returns before the Watch
    // tab is opened. The dictionary is emptied afterwards so that one reminder is not acted on
    // twice.
    if (!mLocalNotificationDict_.isDictionary()) return;
    loadWatchViewForChannelNamed(mLocalNotificationDict_.objectOrNilForKey("ChannelName").stringValue());
    mLocalNotificationDict_ = Value();
}

// With the app already running, the reminder asks first instead of switching tabs under the
// shopper. Its data waits in the member until the alert is dismissed, and a newer reminder
// overwrites it.
void AppDelegate::didReceiveLocalNotification(platform::Application&, const platform::LocalNotification& notification) {
    mLocalNotificationDict_ = notification.userInfo;
    mLocalNotificationAlertView_ = LocalNotificationManager::alertView(notification.userInfo);
    mLocalNotificationAlertView_->setDelegate(std::weak_ptr<platform::AlertViewDelegate>(shared_from_this()));
    mLocalNotificationAlertView_->show();
}

void AppDelegate::didDismissWithButtonIndex(platform::AlertView& alert, long index) {
    if (!mLocalNotificationAlertView_ || &alert != mLocalNotificationAlertView_.get()) return;
    // Moving the alert into a local empties the member at once but keeps the alert alive until the
    // method returns, as the reference passed in still points to it.
    auto keep = std::move(mLocalNotificationAlertView_);
    // Index 1, the second button, opens the channel. Any other button only drops the reminder.
    if (index == 1) loadWatchViewForChannelNamed(mLocalNotificationDict_.objectOrNilForKey("ChannelName").stringValue());
    mLocalNotificationDict_ = Value();
}

void AppDelegate::loadWatchViewForChannelNamed(const std::optional<std::string>& channelName) {
    if (!mTabBarController_) return;
    mTabBarController_->setSelectedIndex(kWatchTab);
    // A reminder without a channel shows the tab as it is.
    if (mWatchViewController_ && channelName) mWatchViewController_->shouldSelectChannelNamed(channelName);
    // Pages pushed earlier on the Watch tab would cover the channel, so the stack is taken back to
    // its root, without animation.
    if (auto nav = std::dynamic_pointer_cast<platform::NavigationController>(mTabBarController_->viewControllers()[kWatchTab]))
        nav->popToRootViewController(false);
}

// ---- The rest -------------------------------------------------------------------------

void AppDelegate::heartbeatTimerFired() {
    ++mHeartbeatCount_;
    // Listeners receive the running count with each beat, so they can act on every nth beat
    // without a timer of their own.
    NotificationCenter::defaultCenter().post("HeartbeatTimerFired", Value(static_cast<long long>(mHeartbeatCount_)));
}

void AppDelegate::networkChanged(const platform::Notification&) {
    platform::Console::log("AppDelegate - network changed");
    if (reachability_) (void)reachability_->currentReachabilityStatus();
}

// This HTTP stack keeps no shared URL cache, so there is none to install.
void AppDelegate::cache() { Helpers::yesCache(); }

void AppDelegate::tagEvent(const std::string& eventName, const Value& attributes,
                           std::optional<std::int64_t> customerValueIncrease) {
    // The event is sent later from the run loop, when the caller may already have changed its
    // attributes, so a deep copy is taken now. The posted function does not capture the delegate
    // and works without it.
    Value copy = attributes.deepCopy();
    platform::RunLoop::main().post([eventName, copy, customerValueIncrease] {
        LocalyticsTagging::tagEvent(eventName, copy, customerValueIncrease);
    });
}
