#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Value.h"
#include "Platform/Services/MarketingService.h"

// The app's use of the marketing service: start-up with the app key of the
// device kind and environment, the shopper's profile, account and inbox
// events, and the custom events of the site's pages.
class LocalyticsTagging {
public:
    using OptString = std::optional<std::string>;

    // What the account answers carry for the profile.
    struct AccountData {
        bool success = false;
        OptString customerId, customerEmail, firstName, lastName;
    };

    LocalyticsTagging() = delete;

    // The service's own events (in-app message shown, push opened, inbox
    // message viewed) and the app's echoed ones; main thread.
    static void tagEvent(const std::string& eventName, const platform::Value& attributes,
                         std::optional<std::int64_t> customerValueIncrease);
    static void setIntegrationId(const platform::Value& launchOptions);
    // The app key for this device kind and environment (configuration).
    static std::string appKey();
    // The analytics delegate to register with the service: it hands every
    // callback to the main run loop before tagEvent runs.
    static std::shared_ptr<platform::MarketingAnalyticsDelegate> analyticsDelegate();
    // Polls the account status and puts its state, customer id, e-mail and
    // name on the profile; a failed poll changes nothing.
    static void startup();
    static void setLocaltyticsForAccountStatus(const OptString& status, const OptString& custId, const OptString& email,
                                               const OptString& name);
    static void tagInboxViewed();
    static void tagInboxMessageClicked(const OptString& messageName, const OptString& campaignId);
    static void tagPushInboxMessageClicked(const OptString& title);
    // The arguments of the site's "TagLocalytics" command.
    static void tagCustomEvent(const std::vector<std::string>& arguments);
    static void setSignIn(const AccountData& data);
    static void setSignOut();
    static void setCreateAccount(const AccountData& data);
    static void setSignInWithData(bool success, const OptString& customerId, const OptString& userEmail,
                                  const OptString& firstName, const OptString& lastName);
    static void setCreateAccountWithData(bool success, const OptString& customerId, const OptString& userEmail,
                                         const OptString& firstName, const OptString& lastName);

    // How a "GoTo" event opens its page in the web screen; the shell installs it.
    static void setWebPageOpener(std::function<void(const std::string& url)> opener);

    // Cents of a decimal amount, rounded half away from zero; none when the
    // value is not a number or out of range.
    static std::optional<std::int64_t> centsFromAmount(const platform::Value& amount);
};
