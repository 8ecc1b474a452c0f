/*
 * Holds the values screens share during a run behind one mutex, and keeps two push settings in the
 * user defaults, which outlast the run. The first part is reached through a single instance, the
 * second through static functions without state of their own.
 */
#include "Shell/SharedManager.h"

#include "Platform/Core/UserDefaults.h"

SharedManager& SharedManager::sharedInstance() {
    // Never deleted, so threads still running while the process exits find a live mutex and live
    // values.
    static SharedManager* instance = new SharedManager(); // lives for the process
    return *instance;
}

// Makes a locked getter and setter pair; the getter's name must also be the name of the field in
// Values. The getter returns by value, so the copy is complete before the lock is released. Each
// call locks on its own: two getters called in a row may see values from before and after a write.
#define KVT_SHARED_FIELD(Type, getter, setter)          \
    Type SharedManager::getter() const {                \
        std::lock_guard<std::mutex> lock(mutex_);       \
        return values_.getter;                          \
    }                                                   \
    void SharedManager::setter(Type value) {            \
        std::lock_guard<std::mutex> lock(mutex_);       \
        values_.getter = std::move(value);              \
    }

KVT_SHARED_FIELD(bool, showPellixMenu, setShowPellixMenu)
KVT_SHARED_FIELD(std::optional<std::string>, storeTitle, setStoreTitle)
KVT_SHARED_FIELD(std::string, deeplinkFullUrl, setDeeplinkFullUrl)
KVT_SHARED_FIELD(bool, isDeepLink, setIsDeepLink)
KVT_SHARED_FIELD(std::string, deepLinkQuery, setDeepLinkQuery)
KVT_SHARED_FIELD(bool, isSignedIn, setIsSignedIn)
KVT_SHARED_FIELD(std::int64_t, bagCount, setBagCount)
KVT_SHARED_FIELD(bool, reachableViaWWAN, setReachableViaWWAN)
KVT_SHARED_FIELD(platform::Value, localyticsPushAttributes, setLocalyticsPushAttributes)

#undef KVT_SHARED_FIELD

void SharedManager::reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    // A fresh Values brings back the defaults written in the struct, so a new field is reset
    // without a change here.
    values_ = Values{};
}

// ---------------------------------------------------------------------------

namespace {
constexpr const char* kDeviceTokenKey = "pushStoredDeviceToken";
constexpr const char* kSubscriberKey = "pushSubcriberKey";
} // namespace

void KVTFacadePushSettings::setDeviceToken(const std::string& token) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.set(kDeviceTokenKey, platform::Value(token));
    // Asks for the write at once instead of leaving it to a later moment.
    defaults.synchronize();
}

std::optional<std::string> KVTFacadePushSettings::getDeviceToken() {
    return platform::UserDefaults::standard().string(kDeviceTokenKey);
}

void KVTFacadePushSettings::setSubscriberKey(const std::string& key) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.set(kSubscriberKey, platform::Value(key));
    defaults.synchronize();
}

std::optional<std::string> KVTFacadePushSettings::getSubscriberKey() {
    return platform::UserDefaults::standard().string(kSubscriberKey);
}
