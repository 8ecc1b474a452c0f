/*
 * Collects analytics hits in memory. A tracker merges its own fields into a hit and hands the
 * result to the service, which appends it to the queue and to the full history; a dispatch then
 * moves the queue to the dispatched list. Trackers and the service each have their own mutex, and
 * neither is held while the other is taken or while the recorder is called.
 */
#include "Platform/Services/AnalyticsService.h"

#include "Platform/Core/UserDefaults.h"
#include "Platform/Net/URL.h"

namespace platform {

namespace {
constexpr const char* kClientIdDefaultsKey = "platform.analytics.clientId";
}

AnalyticsTracker::AnalyticsTracker(AnalyticsService& service, std::string trackingId, std::string clientId)
    : service_(service), trackingId_(std::move(trackingId)) {
    fields_.set(kAnalyticsTrackingIdField, trackingId_);
    fields_.set(kAnalyticsClientIdField, std::move(clientId));
}

std::optional<std::string> AnalyticsTracker::get(const std::string& field) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (const Value* v = fields_.find(field)) return v->stringOrNil();
    return std::nullopt;
}

void AnalyticsTracker::set(const std::string& field, std::optional<std::string> value) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (value) fields_.set(field, *value);
    else fields_.remove(field);
}

void AnalyticsTracker::setAllowIDFACollection(bool allow) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        allowIDFA_ = allow;
    }
    // trackingId_ can be read here without the lock because nothing changes it after construction.
    service_.recorder_.record("allowIDFACollection", Value::dictionary({{"trackingId", trackingId_}, {"allow", allow}}));
}

bool AnalyticsTracker::allowIDFACollection() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return allowIDFA_;
}

void AnalyticsTracker::send(const Dictionary& hit) {
    Dictionary all;
    {
        // The fields are copied under the tracker's lock and merged after it is released, so a
        // concurrent set() affects either the whole hit or none of it.
        std::lock_guard<std::mutex> lock(mutex_);
        all = fields_;
    }
    service_.enqueue(Value(AnalyticsHitBuilder::merge(std::move(all), hit)));
}

Dictionary AnalyticsHitBuilder::screenView() {
    Dictionary d;
    d.set(kAnalyticsHitTypeField, "screenview");
    return d;
}

Dictionary AnalyticsHitBuilder::campaignParametersFromURL(const std::string& url) {
    Dictionary d;
    d.set("&cu", url);
    Dictionary items;
    URL u(url);
    if (u.isValid() && u.query()) {
        const std::string& q = *u.query();
        std::size_t start = 0;
        // The bound includes q.size(), so the last item is handled like the others and the loop
        // still ends. For "a=1&&b" (size 6) the items are "a=1", an empty one that is skipped, and
        // "b"; then start becomes 7.
        while (start <= q.size()) {
            std::size_t end = q.find('&', start);
            if (end == std::string::npos) end = q.size();
            std::string item = q.substr(start, end - start);
            if (!item.empty()) {
                auto eq = item.find('=');
                // Only the first '=' splits: "x=a=b" gives x and "a=b". Without one, eq is npos,
                // so the whole item is the name and the value is empty.
                std::string name = item.substr(0, eq);
                std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
                auto n = URL::percentDecode(name);
                auto v = URL::percentDecode(value);
                // An item is dropped when either half fails to decode or its name is empty; the
                // others are still kept.
                if (n && v && !n->empty()) items.set(*n, *v);
            }
            start = end + 1;
        }
    }
    // Set even when the address is invalid or has no query, so "&campaign" is then an empty
    // dictionary rather than absent.
    d.set("&campaign", Value(std::move(items)));
    return d;
}

Dictionary AnalyticsHitBuilder::merge(Dictionary hit, const Dictionary& extra) {
    for (const auto& [k, v] : extra) hit.set(k, v);
    return hit;
}

AnalyticsService& AnalyticsService::shared() {
    static AnalyticsService* instance = new AnalyticsService(); // lives for the process
    return *instance;
}

void AnalyticsService::setDispatchInterval(double seconds) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        dispatchInterval_ = seconds;
    }
    recorder_.record("setDispatchInterval", Value(seconds));
}

double AnalyticsService::dispatchInterval() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dispatchInterval_;
}

std::string AnalyticsService::clientId() {
    auto& defaults = UserDefaults::standard();
    if (auto stored = defaults.string(kClientIdDefaultsKey); stored && !stored->empty()) return *stored;
    std::string id = makeUUID();
    defaults.set(kClientIdDefaultsKey, id);
    defaults.synchronize();
    return id;
}

std::shared_ptr<AnalyticsTracker> AnalyticsService::trackerWithTrackingId(const std::string& trackingId) {
    std::shared_ptr<AnalyticsTracker> tracker;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = trackers_.find(trackingId);
        if (it != trackers_.end()) return it->second;
    }
    // Looked up with mutex_ released, as this goes through the user defaults. Another thread may
    // add the same tracker meanwhile, so the slot is checked again below and the first one in
    // wins.
    std::string cid = clientId();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto& slot = trackers_[trackingId];
        if (!slot) slot = std::make_shared<AnalyticsTracker>(*this, trackingId, cid);
        tracker = slot;
    }
    recorder_.record("trackerWithTrackingId", Value(trackingId));
    return tracker;
}

void AnalyticsService::enqueue(Value hit) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // queued_ is emptied by a dispatch, while sent_ keeps its copy until reset().
        queued_.push_back(hit);
        sent_.push_back(hit);
    }
    recorder_.record("send", hit);
}

void AnalyticsService::dispatch() {
    std::size_t n;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Counted before the queue is cleared. An empty queue is recorded too, with 0.
        n = queued_.size();
        dispatched_.insert(dispatched_.end(), queued_.begin(), queued_.end());
        queued_.clear();
    }
    recorder_.record("dispatch", Value(static_cast<long long>(n)));
}

void AnalyticsService::dispatchWithCompletion(std::function<void(bool)> completion) {
    dispatch();
    // Runs on the caller's thread after dispatch() has released the lock, so the completion may
    // call the service again.
    if (completion) completion(true);
}

std::vector<Value> AnalyticsService::queuedHits() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queued_;
}

std::vector<Value> AnalyticsService::dispatchedHits() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dispatched_;
}

std::vector<Value> AnalyticsService::sentHits() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sent_;
}

// The client id in the user defaults stays, so trackers made afterwards get the same one. Trackers
// already handed out still work, since their service is never destroyed.
void AnalyticsService::reset() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        trackers_.clear();
        queued_.clear();
        dispatched_.clear();
        sent_.clear();
        dispatchInterval_ = 120;
    }
    recorder_.clear();
}

} // namespace platform
