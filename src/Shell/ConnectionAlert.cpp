/*
 * Chooses the wording by the network state at the time of the call, not by the error of the failed
 * request, then shows an alert with one OK button.
 */
#include "Shell/ConnectionAlert.h"

#include <memory>
#include <string>

#include "Platform/Core/Device.h"
#include "Platform/UI/SystemServices.h"
#include "Platform/UI/Alerts.h"
#include "Shell/AppDelegate.h"

void ConnectionAlert::show() {
    auto app = AppDelegate::sharedInstance();
    // The app's own reachability object is preferred; without an app delegate or that object, the
    // static status is asked instead, so an answer is there in both cases.
    bool reachable = app && app->reachability() ? app->reachability()->isReachable()
                                                : platform::Reachability::status() != platform::NetworkStatus::NotReachable;
    std::string title, message;
    if (reachable) {
        title = "Connection Timeout!";
        message = "The network request timed out.  Please try again.";
    } else {
        title = "Connection Error!";
        message = std::string(platform::Device::current().isTablet() ? "KVT iPad" : "KVT iPhone") +
                  " application requires an active internet connection.  Please check your network settings and "
                  "try launching the app again.";
    }
    // The empty delegate means no one is told when the alert closes.
    auto alert = std::make_shared<platform::AlertView>(title, message, std::weak_ptr<platform::AlertViewDelegate>(),
                                                       std::string("OK"));
    alert->show();
}
