#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Device.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Value.h"

namespace platform {

class Application;
class Window;

// Launch option keys (the launch options are a dictionary Value).
inline constexpr const char* kLaunchOptionsURLKey = "UIApplicationLaunchOptionsURLKey";
inline constexpr const char* kLaunchOptionsSourceApplicationKey = "UIApplicationLaunchOptionsSourceApplicationKey";
inline constexpr const char* kLaunchOptionsAnnotationKey = "UIApplicationLaunchOptionsAnnotationKey";
inline constexpr const char* kLaunchOptionsLocalNotificationKey = "UIApplicationLaunchOptionsLocalNotificationKey";
inline constexpr const char* kLaunchOptionsRemoteNotificationKey = "UIApplicationLaunchOptionsRemoteNotificationKey";
inline constexpr const char* kLaunchOptionsUserActivityDictionaryKey = "UIApplicationLaunchOptionsUserActivityDictionaryKey";
inline constexpr const char* kLaunchOptionsUserActivityTypeKey = "UIApplicationLaunchOptionsUserActivityTypeKey";
inline constexpr const char* kUserActivityTypeBrowsingWeb = "NSUserActivityTypeBrowsingWeb";

// Notifications the application object posts.
inline constexpr const char* kApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char* kApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* kApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* kApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* kApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* kApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";

// A local notification. As a Value (in launch options) it is a dictionary with
// "fireDate" (seconds since 1970), "alertBody", "alertAction", "alertTitle",
// "soundName", "applicationIconBadgeNumber", "timeZone" and "userInfo".
struct LocalNotification {
    std::optional<double> fireDate; // nil: deliver at once
    std::string timeZone;
    std::string alertTitle;
    std::string alertBody;
    std::string alertAction;
    std::string soundName;
    long applicationIconBadgeNumber = 0;
    Value userInfo;

    Value toValue() const;
    static LocalNotification fromValue(const Value& v);
    bool operator==(const LocalNotification& other) const;
};

// A universal-link continuation.
struct UserActivity {
    std::string activityType;
    std::string webpageURL;
    Value userInfo;
};

namespace UserNotificationType {
inline constexpr unsigned None = 0;
inline constexpr unsigned Badge = 1 << 0;
inline constexpr unsigned Sound = 1 << 1;
inline constexpr unsigned Alert = 1 << 2;
} // namespace UserNotificationType

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool willFinishLaunchingWithOptions(Application&, const Value& launchOptions) { return true; }
    virtual bool didFinishLaunchingWithOptions(Application&, const Value& launchOptions) { return true; }
    virtual void applicationDidBecomeActive(Application&) {}
    virtual void applicationWillResignActive(Application&) {}
    virtual void applicationDidEnterBackground(Application&) {}
    virtual void applicationWillEnterForeground(Application&) {}
    virtual void applicationWillTerminate(Application&) {}
    virtual bool openURL(Application&, const std::string& url, const std::string& sourceApplication, const Value& annotation) {
        return false;
    }
    virtual bool continueUserActivity(Application&, const UserActivity&) { return false; }
    virtual void didReceiveLocalNotification(Application&, const LocalNotification&) {}
    virtual void didRegisterUserNotificationSettings(Application&, unsigned types) {}
};

// The application object: one per process, on the main thread.
class Application {
public:
    enum class State { NotRunning, Inactive, Active, Background };

    static Application& shared();

    // Production face ---------------------------------------------------
    // Creates nothing itself: takes the delegate (made by the caller, which is
    // its init), runs will-finish and did-finish launching with the options,
    // routes a launch URL or activity to the delegate as the platform does,
    // and becomes active.
    void launch(std::shared_ptr<ApplicationDelegate> delegate, Value launchOptions = Value());
    // Launch, then run the main loop until quit (the app binary).
    int run(std::shared_ptr<ApplicationDelegate> delegate, Value launchOptions = Value());

    std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
    State applicationState() const { return state_; }
    std::shared_ptr<Window> keyWindow() const { return keyWindow_; }
    Orientation statusBarOrientation() const { return Device::current().orientation(); }

    long applicationIconBadgeNumber() const { return badge_; }
    void setApplicationIconBadgeNumber(long n) { badge_ = n; }
    bool isNetworkActivityIndicatorVisible() const { return networkIndicator_; }
    void setNetworkActivityIndicatorVisible(bool v) { networkIndicator_ = v; }

    // Local notifications: fire at their date on the main loop's clock.
    void scheduleLocalNotification(const LocalNotification& n);
    void presentLocalNotificationNow(const LocalNotification& n);
    void cancelLocalNotification(const LocalNotification& n);
    void cancelAllLocalNotifications();
    std::vector<LocalNotification> scheduledLocalNotifications() const;

    // Push registration is recorded; no device token ever arrives.
    void registerUserNotificationSettings(unsigned types, Value categories = Value());
    void registerForRemoteNotifications() { ++remoteRegistrations_; }
    unsigned registeredUserNotificationTypes() const { return notificationTypes_; }
    int remoteNotificationRegistrationCount() const { return remoteRegistrations_; }

    // Opening a URL outside the app is recorded and never executed.
    bool canOpenURL(const std::string& url) const;
    bool openURL(const std::string& url);
    const std::vector<std::string>& openedURLs() const { return openedURLs_; }

    // Test face -----------------------------------------------------------
    void simulateResignActive();
    void simulateEnterBackground();   // resigns first when active
    void simulateEnterForeground();   // will-enter-foreground, then active
    void simulateBecomeActive();
    void simulateTerminate();
    bool simulateOpenURL(const std::string& url, const std::string& sourceApplication = "", const Value& annotation = Value());
    bool simulateContinueUserActivity(const UserActivity& activity);
    // A notification fires now (removed from the schedule): an active app's
    // delegate hears of it, otherwise it waits in the notification centre.
    void simulateFireLocalNotification(const LocalNotification& n);
    const std::vector<LocalNotification>& deliveredNotifications() const { return delivered_; }
    // A person taps a delivered notification: the app comes to the front and
    // the delegate receives it.
    bool simulateOpenDeliveredNotification(std::size_t index);

    static Value launchOptionsWithURL(const std::string& url, const std::string& sourceApplication = "");
    static Value launchOptionsWithLocalNotification(const LocalNotification& n);
    static Value launchOptionsWithUserActivity(const UserActivity& activity);

    // Back to a process that has not launched (tests).
    void reset();

private:
    friend class Window;
    Application() = default;
    void setKeyWindow(std::shared_ptr<Window> w);
    void setState(State s) { state_ = s; }
    void deliver(const LocalNotification& n);
    void observeOrientation();

    struct Scheduled {
        std::uint64_t id;
        LocalNotification notification;
        Cancelable timer;
    };

    std::shared_ptr<ApplicationDelegate> delegate_;
    std::shared_ptr<Window> keyWindow_;
    State state_ = State::NotRunning;
    long badge_ = 0;
    bool networkIndicator_ = false;
    std::vector<Scheduled> scheduled_;
    std::uint64_t nextScheduledId_ = 1;
    std::vector<LocalNotification> delivered_;
    unsigned notificationTypes_ = 0;
    int remoteRegistrations_ = 0;
    std::vector<std::string> openedURLs_;
    bool observingOrientation_ = false;
};

} // namespace platform
