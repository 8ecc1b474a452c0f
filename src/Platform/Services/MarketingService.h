#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Queues.h"
#include "Platform/Core/Value.h"
#include "Platform/Services/ServiceRecorder.h"

namespace platform {

// The service's own events, reported to the analytics delegate like the
// app's. Their attributes: in-app "ampCampaignId", "ampCampaign", "ampAction";
// push and inbox "Campaign ID", "Creative ID".
inline constexpr const char* kMarketingInAppViewedEvent = "ampView";
inline constexpr const char* kMarketingPushOpenedEvent = "Push Opened";
inline constexpr const char* kMarketingInboxMessageViewedEvent = "Inbox Message Viewed";
inline constexpr const char* kMarketingPushRegisteredEvent = "Push Registered";

// Told of every event tagged, the app's and the service's own; called on the
// service's own thread.
class MarketingAnalyticsDelegate {
public:
    virtual ~MarketingAnalyticsDelegate() = default;
    virtual void tagEvent(const std::string& eventName, const Value& attributes,
                          std::optional<std::int64_t> customerValueIncrease) = 0;
};

// One message of the inbox: an inbox campaign, or a push message kept in the inbox.
struct InboxCampaign {
    enum class Kind { Inbox, Push };
    std::int64_t campaignId = 0;
    std::string title;
    std::string summary;
    std::optional<std::string> creativeId;  // none: a message without creative
    std::optional<std::string> deepLinkURL; // the message's call to action
    std::optional<std::string> thumbnailURL;
    std::chrono::system_clock::time_point receivedDate{};
    bool read = false;
    Value attributes; // the campaign's own key-value pairs (a dictionary, or nil)
    Kind kind = Kind::Inbox;

    // {"kind" ("push", else an inbox campaign), "campaignId", "title", "summary",
    //  "creativeId", "deepLink", "thumbnail", "receivedDate" (seconds since
    //  1970), "read", "attributes"}
    static std::optional<InboxCampaign> fromValue(const Value& value);
    Value toValue() const;
};

class MarketingService {
public:
    static MarketingService& shared();

    // Starts the service with an app key; the key is kept in memory only and
    // never written to the records.
    void autoIntegrate(const std::string& appKey, const Value& launchOptions);
    bool isIntegrated() const;
    std::optional<std::string> appKey() const;

    // The profile; none clears a field.
    void setCustomerId(const std::optional<std::string>& value);
    void setCustomerEmail(const std::optional<std::string>& value);
    void setCustomerFirstName(const std::optional<std::string>& value);
    void setCustomerLastName(const std::optional<std::string>& value);
    void setCustomerFullName(const std::optional<std::string>& value);
    void setCustomDimension(int dimension, const std::optional<std::string>& value);
    // The profile as it stands: "customerId", "email", "firstName",
    // "lastName", "fullName" and "dimension<N>", each only while set.
    Value profile() const;

    // Profile attributes by scope.
    void setProfileAttribute(const std::string& name, const Value& value, int scope);
    void setProfileAttribute(const std::string& name, std::chrono::system_clock::time_point date, int scope);
    void incrementProfileAttribute(const std::string& name, std::int64_t by, int scope);
    Value profileAttribute(const std::string& name, int scope) const;

    void tagEvent(const std::string& eventName);
    void tagEvent(const std::string& eventName, const Value& attributes);
    void tagEvent(const std::string& eventName, const Value& attributes,
                  std::optional<std::int64_t> customerValueIncrease);

    void setAnalyticsDelegate(std::weak_ptr<MarketingAnalyticsDelegate> delegate);

    // Inbox.
    void setInboxCampaigns(std::vector<InboxCampaign> campaigns);
    // Loads an array of inbox messages (see InboxCampaign::fromValue); bad entries are skipped.
    void loadInboxCampaigns(const Value& array);
    std::vector<InboxCampaign> inboxCampaigns() const;
    void setInboxCampaignRead(std::int64_t campaignId, bool read);
    std::size_t inboxCampaignsUnreadCount() const;
    std::optional<std::string> inboxCampaignDeepLink(std::int64_t campaignId) const;
    // The shopper opens a message: it becomes read and the service reports
    // its inbox-message-viewed event. False for an unknown id.
    bool openInboxCampaign(std::int64_t campaignId);

    // Push messages and in-app messages.
    void setPushToken(const std::string& token);
    // An opened push message {"campaignId", "creativeId", "deepLink"?}: the
    // service reports its push-opened event.
    void handlePushNotificationOpened(const Value& userInfo);
    void showInAppMessage(const std::string& campaignId, const std::string& campaign, const std::string& action);

    // Waits until every delegate callback queued so far has run.
    void waitUntilIdle();
    ServiceRecorder& recorder() { return recorder_; }
    void reset(); // forgets everything (tests)

private:
    MarketingService() = default;
    void report(const std::string& eventName, const Value& attributes, std::optional<std::int64_t> increase);
    void setProfileField(const char* operation, const char* field, const std::optional<std::string>& value);

    ServiceRecorder recorder_{"marketing"};
    mutable std::mutex mutex_;
    std::optional<std::string> appKey_;
    Dictionary profile_;
    Dictionary attributes_; // "scope:name" -> value
    std::weak_ptr<MarketingAnalyticsDelegate> delegate_;
    std::vector<InboxCampaign> inbox_;
    SerialQueue queue_;
};

} // namespace platform
