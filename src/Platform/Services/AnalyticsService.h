#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Value.h"
#include "Platform/Services/ServiceRecorder.h"

namespace platform {

class AnalyticsService;

// Field names of a hit, as the analytics wire format spells them.
inline constexpr const char* kAnalyticsClientIdField = "&cid";
inline constexpr const char* kAnalyticsScreenNameField = "&cd";
inline constexpr const char* kAnalyticsTrackingIdField = "&tid";
inline constexpr const char* kAnalyticsHitTypeField = "&t";

// One property's tracker: its fields travel with every hit it sends.
class AnalyticsTracker {
public:
    AnalyticsTracker(AnalyticsService& service, std::string trackingId, std::string clientId);

    const std::string& trackingId() const { return trackingId_; }
    std::optional<std::string> get(const std::string& field) const;
    // None removes the field.
    void set(const std::string& field, std::optional<std::string> value);
    void setAllowIDFACollection(bool allow);
    bool allowIDFACollection() const;
    // Queues the hit (the tracker's fields, then the hit's own) for the next dispatch.
    void send(const Dictionary& hit);

private:
    AnalyticsService& service_;
    std::string trackingId_;
    mutable std::mutex mutex_;
    Dictionary fields_;
    bool allowIDFA_ = false;
};

// Hits are dictionaries of wire fields.
struct AnalyticsHitBuilder {
    static Dictionary screenView();
    // The campaign fields of an address: every query item of it, under
    // "&campaign" as {name: value}, and the address itself under "&cu".
    static Dictionary campaignParametersFromURL(const std::string& url);
    // The hit with the extra fields merged in (the extra ones win).
    static Dictionary merge(Dictionary hit, const Dictionary& extra);
};

class AnalyticsService {
public:
    static AnalyticsService& shared();

    void setDispatchInterval(double seconds);
    double dispatchInterval() const;
    // One tracker per tracking id for the life of the process. The client id
    // is made once and kept in the user defaults.
    std::shared_ptr<AnalyticsTracker> trackerWithTrackingId(const std::string& trackingId);

    // Sends every queued hit now.
    void dispatch();
    void dispatchWithCompletion(std::function<void(bool dispatched)> completion);

    std::vector<Value> queuedHits() const;
    std::vector<Value> dispatchedHits() const;
    // Every hit sent, dispatched or not, in order.
    std::vector<Value> sentHits() const;

    ServiceRecorder& recorder() { return recorder_; }
    void reset(); // forgets trackers, hits and records (tests)

private:
    friend class AnalyticsTracker;
    AnalyticsService() = default;
    void enqueue(Value hit);
    std::string clientId();

    ServiceRecorder recorder_{"analytics"};
    mutable std::mutex mutex_;
    double dispatchInterval_ = 120;
    std::map<std::string, std::shared_ptr<AnalyticsTracker>> trackers_;
    std::vector<Value> queued_, dispatched_, sent_;
};

} // namespace platform
