#pragma once

#include <mutex>
#include <string>

namespace platform {

// The device's advertising identifier and the shopper's limit-ad-tracking choice.
class AdvertisingIdentifierManager {
public:
    static AdvertisingIdentifierManager& shared();

    bool isAdvertisingTrackingEnabled() const;
    // Upper-case 36-character UUID text; made once per process.
    std::string advertisingIdentifier() const;

    // The device's settings (tests, command line).
    void setAdvertisingTrackingEnabled(bool enabled);
    void setAdvertisingIdentifier(std::string identifier);
    void reset();

private:
    AdvertisingIdentifierManager();
    mutable std::mutex mutex_;
    bool enabled_ = true;
    std::string identifier_;
};

} // namespace platform
