/*
 * Keeps a customer profile, scoped attributes and an inbox of campaigns in memory, and passes
 * marketing events on to a delegate. Calls change the state under mutex_, release it, and then
 * write to the recorder. Events take a further step through report(), which hands them to queue_,
 * so the delegate hears of them asynchronously and outside the lock. Use waitUntilIdle() before
 * checking what the delegate received.
 */
#include "Platform/Services/MarketingService.h"

#include <algorithm>
#include <ctime>

#include "Platform/Core/Numbers.h"

namespace platform {

namespace {

// UTC text in whole seconds; the epoch gives "1970-01-01T00:00:00Z". gmtime_r fills the local tm,
// so concurrent calls do not share a buffer.
std::string isoDate(std::chrono::system_clock::time_point t) {
    std::time_t secs = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// Turns none into an explicit null, so a record shows that a field was cleared instead of lacking
// the value.
Value optionalText(const std::optional<std::string>& s) { return s ? Value(*s) : Value::null(); }

// Puts the scope first so that names holding a colon cannot clash: scope 1 with "a:b" gives
// "1:a:b", and the first colon always ends the scope.
std::string attributeKey(int scope, const std::string& name) { return std::to_string(scope) + ":" + name; }

} // namespace

std::optional<InboxCampaign> InboxCampaign::fromValue(const Value& value) {
    if (!value.isDictionary()) return std::nullopt;
    const Value id = value.objectOrNilForKey("campaignId");
    // The id is the one required field, since the inbox finds campaigns by it. It may come as a
    // number or as text; anything else refuses the whole campaign.
    if (!id.isNumber() && !id.isString()) return std::nullopt;
    InboxCampaign c;
    c.campaignId = id.integerValue();
    // A missing title or summary becomes empty text, while the creative id and the two addresses
    // below stay none, so "absent" can still be told apart there.
    c.title = value.objectOrNilForKey("title").stringValue().value_or("");
    c.summary = value.objectOrNilForKey("summary").stringValue().value_or("");
    c.creativeId = value.objectOrNilForKey("creativeId").stringValue();
    c.deepLinkURL = value.objectOrNilForKey("deepLink").stringValue();
    c.thumbnailURL = value.objectOrNilForKey("thumbnail").stringValue();
    // A date the clock cannot hold reads as none.
    c.receivedDate = dateFromEpochSeconds(value.objectOrNilForKey("receivedDate").doubleValue())
                         .value_or(std::chrono::system_clock::time_point());
    c.read = value.objectOrNilForKey("read").boolValue();
    // Only the exact text "push" selects this kind; a missing or different one leaves the struct's
    // default.
    if (value.objectOrNilForKey("kind").stringValue() == std::optional<std::string>("push")) c.kind = Kind::Push;
    const Value attributes = value.objectOrNilForKey("attributes");
    // Copied deeply so that later changes to the source value do not reach the campaign.
    // Attributes that are not a dictionary are ignored.
    if (attributes.isDictionary()) c.attributes = attributes.deepCopy();
    return c;
}

// Writes the same keys that fromValue() reads, so the two must change together. Optional fields
// that are none are left out.
Value InboxCampaign::toValue() const {
    Value v = Value::dictionary({{"campaignId", static_cast<long long>(campaignId)},
                                 {"title", title},
                                 {"summary", summary},
                                 {"read", read}});
    if (creativeId) v.setObject("creativeId", *creativeId);
    if (deepLinkURL) v.setObject("deepLink", *deepLinkURL);
    if (thumbnailURL) v.setObject("thumbnail", *thumbnailURL);
    // Seconds since the epoch with their fraction, the unit fromValue() expects: a date 1.5
    // seconds after the epoch is written as 1.5.
    v.setObject("receivedDate", std::chrono::duration<double>(receivedDate.time_since_epoch()).count());
    if (kind == Kind::Push) v.setObject("kind", "push");
    if (attributes.isDictionary()) v.setObject("attributes", attributes.deepCopy());
    return v;
}

MarketingService& MarketingService::shared() {
    static MarketingService* instance = new MarketingService(); // lives for the process
    return *instance;
}

void MarketingService::autoIntegrate(const std::string& appKey, const Value& launchOptions) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        appKey_ = appKey;
    }
    // The launch options go into the record but the app key does not. From here isIntegrated()
    // holds until reset(), even for an empty key, because it tests only whether a key was set.
    recorder_.record("autoIntegrate", Value::dictionary({{"launchOptions", launchOptions}}));
}

bool MarketingService::isIntegrated() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return appKey_.has_value();
}

std::optional<std::string> MarketingService::appKey() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return appKey_;
}

// Shared path of the customer setters: `field` is the key in profile_, `operation` the name in the
// record. None removes the field, and that is recorded as null. The fields are independent, so
// setting the full name leaves the first and last names as they were.
void MarketingService::setProfileField(const char* operation, const char* field,
                                       const std::optional<std::string>& value) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (value) profile_.set(field, *value);
        else profile_.remove(field);
    }
    recorder_.record(operation, optionalText(value));
}

void MarketingService::setCustomerId(const std::optional<std::string>& v) {
    setProfileField("setCustomerId", "customerId", v);
}
void MarketingService::setCustomerEmail(const std::optional<std::string>& v) {
    setProfileField("setCustomerEmail", "email", v);
}
void MarketingService::setCustomerFirstName(const std::optional<std::string>& v) {
    setProfileField("setCustomerFirstName", "firstName", v);
}
void MarketingService::setCustomerLastName(const std::optional<std::string>& v) {
    setProfileField("setCustomerLastName", "lastName", v);
}
void MarketingService::setCustomerFullName(const std::optional<std::string>& v) {
    setProfileField("setCustomerFullName", "fullName", v);
}

void MarketingService::setCustomDimension(int dimension, const std::optional<std::string>& value) {
    // Dimensions live in the same dictionary as the customer fields, with dimension 3 under
    // "dimension3".
    const std::string key = "dimension" + std::to_string(dimension);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (value) profile_.set(key, *value);
        else profile_.remove(key);
    }
    recorder_.record("setCustomDimension",
                     Value::dictionary({{"dimension", dimension}, {"value", optionalText(value)}}));
}

Value MarketingService::profile() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The deep copy is made while the lock is held, so the caller gets a consistent snapshot and
    // cannot alter the stored profile through it.
    return Value(profile_).deepCopy();
}

void MarketingService::setProfileAttribute(const std::string& name, const Value& value, int scope) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Both nil and null remove the attribute. A nil is recorded as null, so the record has a
        // "value" entry in either case.
        if (value.isNilOrNull()) attributes_.remove(attributeKey(scope, name));
        else attributes_.set(attributeKey(scope, name), value.deepCopy());
    }
    recorder_.record("setProfileAttribute", Value::dictionary({{"name", name},
                                                               {"value", value.isNil() ? Value::null() : value},
                                                               {"scope", scope}}));
}

void MarketingService::setProfileAttribute(const std::string& name, std::chrono::system_clock::time_point date,
                                           int scope) {
    const std::string text = isoDate(date);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The date is stored as text, so profileAttribute() returns the ISO string and not a time
        // point.
        attributes_.set(attributeKey(scope, name), text);
    }
    recorder_.record("setProfileAttribute",
                     Value::dictionary({{"name", name}, {"date", text}, {"scope", scope}}));
}

void MarketingService::incrementProfileAttribute(const std::string& name, std::int64_t by, int scope) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::string key = attributeKey(scope, name);
        const Value* current = attributes_.find(key);
        // Reading and writing happen under one lock, so that concurrent increments are not lost.
        // An absent attribute counts as 0: adding 5 and then -2 leaves 3. The key includes the
        // scope, so the same name in another scope is untouched.
        attributes_.set(key, static_cast<long long>((current ? current->integerValue() : 0) + by));
    }
    recorder_.record("incrementProfileAttribute",
                     Value::dictionary({{"name", name}, {"by", static_cast<long long>(by)}, {"scope", scope}}));
}

Value MarketingService::profileAttribute(const std::string& name, int scope) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Value* v = attributes_.find(attributeKey(scope, name));
    // An unset attribute comes back as a nil Value, as does one that was set under a different
    // scope.
    return v ? v->deepCopy() : Value();
}

void MarketingService::tagEvent(const std::string& eventName) { tagEvent(eventName, Value(), std::nullopt); }

void MarketingService::tagEvent(const std::string& eventName, const Value& attributes) {
    tagEvent(eventName, attributes, std::nullopt);
}

// The other two overloads end here with nil attributes or no increase. Those parts are then left
// out of the record, rather than written as null. The record is made at once on the caller's
// thread; the delegate follows later.
void MarketingService::tagEvent(const std::string& eventName, const Value& attributes,
                                std::optional<std::int64_t> customerValueIncrease) {
    Value details = Value::dictionary({{"name", eventName}});
    if (!attributes.isNil()) details.setObject("attributes", attributes);
    if (customerValueIncrease) details.setObject("customerValueIncrease", static_cast<long long>(*customerValueIncrease));
    recorder_.record("tagEvent", details);
    report(eventName, attributes, customerValueIncrease);
}

// Takes the delegate as it is now, so replacing it later does not redirect events already queued.
// Only a weak reference is queued: if the delegate is gone when the task runs, the event is
// dropped. mutex_ is not held during the call, so the delegate may use this service.
void MarketingService::report(const std::string& eventName, const Value& attributes,
                              std::optional<std::int64_t> increase) {
    std::weak_ptr<MarketingAnalyticsDelegate> delegate;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        delegate = delegate_;
    }
    // The task runs later, so it needs attributes of its own that the caller can no longer change.
    Value attrs = attributes.deepCopy();
    queue_.async([delegate, eventName, attrs, increase]() {
        if (auto d = delegate.lock()) d->tagEvent(eventName, attrs, increase);
    });
}

void MarketingService::setAnalyticsDelegate(std::weak_ptr<MarketingAnalyticsDelegate> delegate) {
    std::lock_guard<std::mutex> lock(mutex_);
    delegate_ = std::move(delegate);
}

void MarketingService::setInboxCampaigns(std::vector<InboxCampaign> campaigns) {
    std::lock_guard<std::mutex> lock(mutex_);
    inbox_ = std::move(campaigns);
}

void MarketingService::loadInboxCampaigns(const Value& array) {
    std::vector<InboxCampaign> campaigns;
    // Items that fromValue() refuses are skipped without stopping the load. The result replaces
    // the inbox instead of adding to it, so an empty array empties it.
    for (const auto& item : array.asArray())
        if (auto c = InboxCampaign::fromValue(item)) campaigns.push_back(std::move(*c));
    setInboxCampaigns(std::move(campaigns));
}

std::vector<InboxCampaign> MarketingService::inboxCampaigns() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return inbox_;
}

void MarketingService::setInboxCampaignRead(std::int64_t campaignId, bool read) {
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Does not stop at the first match, so campaigns sharing an id are all marked. An unknown
        // id changes nothing and leaves no record.
        for (auto& c : inbox_)
            if (c.campaignId == campaignId) {
                c.read = read;
                found = true;
            }
    }
    if (found)
        recorder_.record("setInboxCampaignRead",
                         Value::dictionary({{"campaignId", static_cast<long long>(campaignId)}, {"read", read}}));
}

std::size_t MarketingService::inboxCampaignsUnreadCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<std::size_t>(std::count_if(inbox_.begin(), inbox_.end(), [](const auto& c) { return !c.read; }));
}

std::optional<std::string> MarketingService::inboxCampaignDeepLink(std::int64_t campaignId) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& c : inbox_)
        if (c.campaignId == campaignId) return c.deepLinkURL;
    return std::nullopt;
}

// Marks the campaign read and reports a view, again on each call even if it was read before. An
// unknown id returns false with no record and no event.
bool MarketingService::openInboxCampaign(std::int64_t campaignId) {
    std::optional<InboxCampaign> opened;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& c : inbox_)
            if (c.campaignId == campaignId) {
                c.read = true;
                // Copied out because the creative id is needed after the lock is released, when
                // inbox_ may already have been replaced.
                opened = c;
            }
    }
    if (!opened) return false;
    recorder_.record("openInboxCampaign", Value::dictionary({{"campaignId", static_cast<long long>(campaignId)}}));
    report(kMarketingInboxMessageViewedEvent,
           Value::dictionary({{"Campaign ID", std::to_string(campaignId)},
                              {"Creative ID", opened->creativeId ? Value(*opened->creativeId) : Value::null()}}),
           std::nullopt);
    return true;
}

void MarketingService::setPushToken(const std::string& token) {
    // Only the token's length is recorded, and the token itself is not kept: one of 64 characters
    // leaves just the number 64.
    recorder_.record("setPushToken", Value::dictionary({{"length", static_cast<long long>(token.size())}}));
    report(kMarketingPushRegisteredEvent, Value(), std::nullopt);
}

void MarketingService::handlePushNotificationOpened(const Value& userInfo) {
    recorder_.record("handlePushNotificationOpened", userInfo);
    Value attrs = Value::dictionary();
    const Value campaign = userInfo.objectOrNilForKey("campaignId");
    const Value creative = userInfo.objectOrNilForKey("creativeId");
    // Each id is added only when a string can be had from it. The event is reported even when both
    // are absent, with an empty dictionary.
    if (auto s = campaign.stringValue()) attrs.setObject("Campaign ID", *s);
    if (auto s = creative.stringValue()) attrs.setObject("Creative ID", *s);
    report(kMarketingPushOpenedEvent, attrs, std::nullopt);
}

void MarketingService::showInAppMessage(const std::string& campaignId, const std::string& campaign,
                                        const std::string& action) {
    Value attrs = Value::dictionary({{"ampCampaignId", campaignId}, {"ampCampaign", campaign}, {"ampAction", action}});
    recorder_.record("showInAppMessage", attrs);
    report(kMarketingInAppViewedEvent, attrs, std::nullopt);
}

void MarketingService::waitUntilIdle() { queue_.drain(); }

void MarketingService::reset() {
    // Drained first, so that queued events run before the state is cleared, and without mutex_,
    // which a delegate calling back into this service would need.
    queue_.drain();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        appKey_.reset();
        profile_.clear();
        attributes_.clear();
        delegate_.reset();
        inbox_.clear();
    }
    recorder_.clear();
}

} // namespace platform
