/*
 * Keeps one process-wide identifier and one tracking flag, both read and written under the same
 * mutex, so threads can share them. The identifier starts as a fresh UUID and changes only through
 * the setter or a reset.
 */
#include "Platform/Services/AdvertisingIdentifier.h"

#include "Platform/Services/ServiceRecorder.h"

namespace platform {

AdvertisingIdentifierManager& AdvertisingIdentifierManager::shared() {
    static AdvertisingIdentifierManager* instance = new AdvertisingIdentifierManager(); // lives for the process
    return *instance;
}

AdvertisingIdentifierManager::AdvertisingIdentifierManager() : identifier_(toUpperASCII(makeUUID())) {}

bool AdvertisingIdentifierManager::isAdvertisingTrackingEnabled() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return enabled_;
}

std::string AdvertisingIdentifierManager::advertisingIdentifier() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return identifier_;
}

void AdvertisingIdentifierManager::setAdvertisingTrackingEnabled(bool enabled) {
    std::lock_guard<std::mutex> lock(mutex_);
    enabled_ = enabled;
}

void AdvertisingIdentifierManager::setAdvertisingIdentifier(std::string identifier) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Upper-cased like the generated identifier, so readers see one letter case whichever way it
    // was set: "ab-1" is kept as "AB-1".
    identifier_ = toUpperASCII(std::move(identifier));
}

void AdvertisingIdentifierManager::reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    enabled_ = true;
    identifier_ = toUpperASCII(makeUUID());
}

} // namespace platform
