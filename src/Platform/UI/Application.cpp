/*
 * Moves the single application object through launch, activity, background and termination, at
 * each step calling the delegate first and then posting the matching notification. Scheduled local
 * notifications wait on main loop timers and end in one delivery routine, which hands them to an
 * active app's delegate or stores them until they are opened. The builders of launch options write
 * the dictionaries that launching reads back. Windows register themselves here as the key window,
 * which is resized when the orientation changes. All of this state lives as long as the process,
 * so a fresh start needs an explicit reset.
 */
#include "Platform/UI/Application.h"

#include <algorithm>
#include <chrono>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Numbers.h"
#include "Platform/UI/Window.h"

namespace platform {

namespace {
void post(const char* name) { NotificationCenter::defaultCenter().post(name); }

// Keeps fractions, in the same unit as fireDate: a time 1500 milliseconds after the epoch gives
// 1.5.
double epochSeconds(std::chrono::system_clock::time_point t) {
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}
} // namespace

// ---------------------------------------------------------------------------
// Local notifications

Value LocalNotification::toValue() const {
    // Fields at their defaults are left out, so a notification with just a body becomes a
    // dictionary with one entry. A fireDate of 0 is still written, because the optional is tested
    // for presence and not for its value.
    Value v = Value::dictionary();
    if (fireDate) v.setObject("fireDate", *fireDate);
    if (!timeZone.empty()) v.setObject("timeZone", timeZone);
    if (!alertTitle.empty()) v.setObject("alertTitle", alertTitle);
    if (!alertBody.empty()) v.setObject("alertBody", alertBody);
    if (!alertAction.empty()) v.setObject("alertAction", alertAction);
    if (!soundName.empty()) v.setObject("soundName", soundName);
    if (applicationIconBadgeNumber != 0) v.setObject("applicationIconBadgeNumber", applicationIconBadgeNumber);
    if (!userInfo.isNil()) v.setObject("userInfo", userInfo);
    return v;
}

// A rejected or missing date leaves fireDate unset, and scheduling such a notification uses a
// delay of 0.
LocalNotification LocalNotification::fromValue(const Value& v) {
    LocalNotification n;
    Value date = v.objectOrNilForKey("fireDate");
    // A date the clock cannot hold is no date.
    if (date.isNumber() && dateFromEpochSeconds(date.doubleValue())) n.fireDate = date.doubleValue();
    n.timeZone = v.objectOrNilForKey("timeZone").asString();
    n.alertTitle = v.objectOrNilForKey("alertTitle").asString();
    n.alertBody = v.objectOrNilForKey("alertBody").asString();
    n.alertAction = v.objectOrNilForKey("alertAction").asString();
    n.soundName = v.objectOrNilForKey("soundName").asString();
    n.applicationIconBadgeNumber = static_cast<long>(v.objectOrNilForKey("applicationIconBadgeNumber").integerValue());
    n.userInfo = v.objectOrNilForKey("userInfo");
    return n;
}

// Cancelling and simulated firing find scheduled entries by this comparison, so every field
// counts: a copy with a changed body no longer matches. Dates are compared exactly, so 100.0 and
// 100.5 differ.
bool LocalNotification::operator==(const LocalNotification& o) const {
    return fireDate == o.fireDate && timeZone == o.timeZone && alertTitle == o.alertTitle && alertBody == o.alertBody &&
           alertAction == o.alertAction && soundName == o.soundName &&
           applicationIconBadgeNumber == o.applicationIconBadgeNumber && userInfo.equals(o.userInfo);
}

// ---------------------------------------------------------------------------

Application& Application::shared() {
    // Built on the first call and kept until the process exits, so state carries over from one
    // user to the next unless reset() runs.
    static Application app;
    return app;
}

// Reached from both launch() and setKeyWindow(); the flag keeps it to one registration. The
// callback looks up keyWindow_ when it runs, so it follows a change of window and does nothing
// when there is none.
void Application::observeOrientation() {
    if (observingOrientation_) return;
    observingOrientation_ = true;
    NotificationCenter::defaultCenter().addObserver(this, kOrientationDidChangeNotification, [this](const Notification&) {
        if (keyWindow_) keyWindow_->resizeToScreen();
    });
}

// The state becomes Inactive before the first delegate call, so a local notification delivered
// during launch is stored and not handed over. It also lets the closing simulateBecomeActive()
// take effect if the state was Active before.
void Application::launch(std::shared_ptr<ApplicationDelegate> delegate, Value launchOptions) {
    delegate_ = std::move(delegate);
    state_ = State::Inactive;
    observeOrientation();
    // Lets the delegate look up keys without testing for nil first.
    if (launchOptions.isNil()) launchOptions = Value::dictionary();
    // The local copy keeps the delegate alive to the end of the launch even if one of its
    // callbacks calls reset().
    auto d = delegate_;
    bool handlesURL = true;
    if (d) handlesURL = d->willFinishLaunchingWithOptions(*this, launchOptions);
    // The call stands left of && so that it runs even when will-finish returned false. With false
    // from the first and true from the second, handlesURL ends false and neither URL nor activity
    // is handed over.
    if (d) handlesURL = d->didFinishLaunchingWithOptions(*this, launchOptions) && handlesURL;
    NotificationCenter::defaultCenter().post(kApplicationDidFinishLaunchingNotification, Value(), launchOptions);
    // As on the platform, a URL or activity the app was launched with is
    // handed over after launching, unless launching declined it.
    if (d && handlesURL) {
        // URL and activity are looked up independently, so options with both hand over both, the
        // URL first.
        Value url = launchOptions.objectOrNilForKey(kLaunchOptionsURLKey);
        if (url.isString())
            d->openURL(*this, url.asString(), launchOptions.objectOrNilForKey(kLaunchOptionsSourceApplicationKey).asString(),
                       launchOptions.objectOrNilForKey(kLaunchOptionsAnnotationKey));
        Value activity = launchOptions.objectOrNilForKey(kLaunchOptionsUserActivityDictionaryKey);
        // These keys must match the ones launchOptionsWithUserActivity() writes; change them
        // together.
        if (activity.isDictionary()) {
            UserActivity a;
            a.activityType = activity.objectOrNilForKey("activityType").asString();
            a.webpageURL = activity.objectOrNilForKey("webpageURL").asString();
            a.userInfo = activity.objectOrNilForKey("userInfo");
            d->continueUserActivity(*this, a);
        }
    }
    // Comes last so that the URL or activity reaches the delegate while the app is still inactive.
    simulateBecomeActive();
}

int Application::run(std::shared_ptr<ApplicationDelegate> delegate, Value launchOptions) {
    launch(std::move(delegate), std::move(launchOptions));
    RunLoop::main().run();
    return 0;
}

// A window can become key without a launch, or after reset() removed the observer, so the
// registration is asked for here too.
void Application::setKeyWindow(std::shared_ptr<Window> w) {
    keyWindow_ = std::move(w);
    observeOrientation();
}

// The state changes before the delegate is told, so the delegate reads Active, and a nested call
// from it returns at the first test.
void Application::simulateBecomeActive() {
    if (state_ == State::Active) return;
    state_ = State::Active;
    if (auto d = delegate_) d->applicationDidBecomeActive(*this);
    post(kApplicationDidBecomeActiveNotification);
}

void Application::simulateResignActive() {
    if (state_ != State::Active) return;
    state_ = State::Inactive;
    if (auto d = delegate_) d->applicationWillResignActive(*this);
    post(kApplicationWillResignActiveNotification);
}

// From Active the delegate hears two calls, resign and then background. From Inactive the resign
// step returns at once and just the background call follows.
void Application::simulateEnterBackground() {
    if (state_ == State::Background || state_ == State::NotRunning) return;
    simulateResignActive();
    state_ = State::Background;
    if (auto d = delegate_) d->applicationDidEnterBackground(*this);
    post(kApplicationDidEnterBackgroundNotification);
}

// Passes through Inactive, so the delegate's foreground call comes before the app counts as
// active.
void Application::simulateEnterForeground() {
    if (state_ != State::Background) return;
    state_ = State::Inactive;
    if (auto d = delegate_) d->applicationWillEnterForeground(*this);
    post(kApplicationWillEnterForegroundNotification);
    simulateBecomeActive();
}

// The state changes last, so the delegate and observers still see the state the app was in. The
// delegate and any scheduled timers stay in place; reset() is what drops them.
void Application::simulateTerminate() {
    if (state_ == State::NotRunning) return;
    if (auto d = delegate_) d->applicationWillTerminate(*this);
    post(kApplicationWillTerminateNotification);
    state_ = State::NotRunning;
}

// The foreground steps are written out because simulateEnterForeground() would make the app active
// before the URL arrived. An app that was merely inactive stays inactive. Without a delegate it
// returns false and leaves the state alone.
bool Application::simulateOpenURL(const std::string& url, const std::string& sourceApplication, const Value& annotation) {
    auto d = delegate_;
    if (!d) return false;
    bool wasBackground = state_ == State::Background;
    if (wasBackground) {
        state_ = State::Inactive;
        d->applicationWillEnterForeground(*this);
        post(kApplicationWillEnterForegroundNotification);
    }
    bool handled = d->openURL(*this, url, sourceApplication, annotation);
    if (wasBackground) simulateBecomeActive();
    return handled;
}

// Leaves the state as it is, so a backgrounded app stays in the background, unlike in
// simulateOpenURL().
bool Application::simulateContinueUserActivity(const UserActivity& activity) {
    auto d = delegate_;
    return d ? d->continueUserActivity(*this, activity) : false;
}

// ---------------------------------------------------------------------------

void Application::scheduleLocalNotification(const LocalNotification& n) {
    auto& loop = RunLoop::main();
    double delay = 0;
    // With a fire date of 1000, a clock at 990 gives a delay of 10 seconds; a clock at 1005 gives
    // -5, which is raised to 0.
    if (n.fireDate) delay = std::max(0.0, *n.fireDate - epochSeconds(loop.wallNow()));
    // Equal notifications may be scheduled twice, so the timer finds its own entry by id. An index
    // would go stale when an earlier entry is erased. reset() does not restart the count, so ids
    // are not reused by a later launch.
    std::uint64_t id = nextScheduledId_++;
    // The entry is added after this call, so the callback relies on running later from the loop;
    // run inside postAfter() it would find no entry and return.
    Cancelable timer = loop.postAfter(delay, [this, id] {
        auto it = std::find_if(scheduled_.begin(), scheduled_.end(), [&](const Scheduled& s) { return s.id == id; });
        if (it == scheduled_.end()) return;
        // Copied out because erase destroys the entry, and erased before delivery because the
        // delegate may schedule or cancel and so change the vector.
        LocalNotification fired = it->notification;
        scheduled_.erase(it);
        deliver(fired);
    });
    scheduled_.push_back({id, n, timer});
}

void Application::presentLocalNotificationNow(const LocalNotification& n) { deliver(n); }

// Removes every equal entry, whereas simulateFireLocalNotification() removes one. erase returns
// the next position, so the iterator advances just in the other branch.
void Application::cancelLocalNotification(const LocalNotification& n) {
    for (auto it = scheduled_.begin(); it != scheduled_.end();) {
        if (it->notification == n) {
            it->timer.cancel();
            it = scheduled_.erase(it);
        } else {
            ++it;
        }
    }
}

void Application::cancelAllLocalNotifications() {
    for (auto& s : scheduled_) s.timer.cancel();
    scheduled_.clear();
}

// Returns copies, so a caller can cancel entries while walking the result.
std::vector<LocalNotification> Application::scheduledLocalNotifications() const {
    std::vector<LocalNotification> out;
    for (const auto& s : scheduled_) out.push_back(s.notification);
    return out;
}

// Stops after the first match, since the erase leaves the iterator unusable. Delivery follows even
// when nothing matched, so a notification need not be scheduled to be fired.
void Application::simulateFireLocalNotification(const LocalNotification& n) {
    for (auto it = scheduled_.begin(); it != scheduled_.end(); ++it) {
        if (it->notification == n) {
            it->timer.cancel();
            scheduled_.erase(it);
            break;
        }
    }
    deliver(n);
}

// An active app gets just the delegate call: nothing is stored and the badge stays. In the other
// states, NotRunning included, the badge is replaced and not added to: from 3, a notification with
// 5 gives 5, and one with 0 leaves 3.
void Application::deliver(const LocalNotification& n) {
    if (state_ == State::Active) {
        if (auto d = delegate_) d->didReceiveLocalNotification(*this, n);
        return;
    }
    if (n.applicationIconBadgeNumber > 0) badge_ = n.applicationIconBadgeNumber;
    delivered_.push_back(n);
}

// When the app is not running this returns false and the notification stays in the list. After a
// success the later entries move down, so the old index 1 becomes 0 once index 0 is opened.
bool Application::simulateOpenDeliveredNotification(std::size_t index) {
    if (index >= delivered_.size() || state_ == State::NotRunning) return false;
    // A copy, because the entry is erased before the delegate receives it.
    LocalNotification n = delivered_[index];
    delivered_.erase(delivered_.begin() + static_cast<std::ptrdiff_t>(index));
    if (state_ == State::Background) {
        state_ = State::Inactive;
        if (auto d = delegate_) d->applicationWillEnterForeground(*this);
        post(kApplicationWillEnterForegroundNotification);
    }
    // The platform hands the notification over while the app is still inactive.
    if (auto d = delegate_) d->didReceiveLocalNotification(*this, n);
    simulateBecomeActive();
    return true;
}

// No person is asked: the requested types are stored and reported to the delegate unchanged. They
// are stored first, so the delegate can already read them back.
void Application::registerUserNotificationSettings(unsigned types, Value) {
    notificationTypes_ = types;
    if (auto d = delegate_) d->didRegisterUserNotificationSettings(*this, types);
}

// Asks just for some text before the first colon: "mailto:x" passes with the colon at 6, ":x"
// fails with it at 0, and "abc" fails for having none.
bool Application::canOpenURL(const std::string& url) const {
    auto colon = url.find(':');
    return colon != std::string::npos && colon > 0;
}

bool Application::openURL(const std::string& url) {
    if (!canOpenURL(url)) return false;
    openedURLs_.push_back(url);
    return true;
}

// An empty source application leaves its key out, so the delegate can tell from the options that
// none was given.
Value Application::launchOptionsWithURL(const std::string& url, const std::string& sourceApplication) {
    Value v = Value::dictionary({{kLaunchOptionsURLKey, url}});
    if (!sourceApplication.empty()) v.setObject(kLaunchOptionsSourceApplicationKey, sourceApplication);
    return v;
}

Value Application::launchOptionsWithLocalNotification(const LocalNotification& n) {
    return Value::dictionary({{kLaunchOptionsLocalNotificationKey, n.toValue()}});
}

// The type is written twice, beside the activity dictionary and inside it; launch() reads the
// inner one.
Value Application::launchOptionsWithUserActivity(const UserActivity& activity) {
    Value a = Value::dictionary({{"activityType", activity.activityType}, {"webpageURL", activity.webpageURL}});
    if (!activity.userInfo.isNil()) a.setObject("userInfo", activity.userInfo);
    return Value::dictionary({{kLaunchOptionsUserActivityTypeKey, activity.activityType},
                              {kLaunchOptionsUserActivityDictionaryKey, a}});
}

// Works silently: the delegate gets no termination call and nothing is posted. The orientation
// flag is cleared along with the observer, or the next launch would skip registering.
void Application::reset() {
    cancelAllLocalNotifications();
    if (observingOrientation_) NotificationCenter::defaultCenter().removeObserver(this);
    observingOrientation_ = false;
    delegate_.reset();
    keyWindow_.reset();
    state_ = State::NotRunning;
    badge_ = 0;
    networkIndicator_ = false;
    delivered_.clear();
    notificationTypes_ = 0;
    remoteRegistrations_ = 0;
    openedURLs_.clear();
}

// ---------------------------------------------------------------------------

void Window::makeKeyAndVisible() {
    // Needs the window to be owned by a shared pointer already, because the application takes a
    // share in it as its key window.
    auto self = std::static_pointer_cast<Window>(shared_from_this());
    Application::shared().setKeyWindow(self);
    setHidden(false);
    // A repeated call still makes the window key and unhides it, but the root controller does not
    // appear a second time. The flag is set before the transition, so a nested call from an
    // appearance callback stops here as well.
    if (visible_) return;
    visible_ = true;
    if (root_) {
        root_->beginAppearanceTransition(true, false);
        root_->endAppearanceTransition();
    }
}

// Compares addresses. The application owns its key window, so that window stays alive until
// another takes its place or reset() runs.
bool Window::isKeyWindow() const { return Application::shared().keyWindow().get() == this; }

} // namespace platform
