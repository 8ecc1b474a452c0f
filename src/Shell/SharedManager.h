#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Core/Value.h"

// State of one run of the app that several screens share but none owns: the
// deep link being followed, the Pellix menu flag, what the last account status
// said, and the marketing push that opened the app. Memory only. Written on
// the main thread; every read is a consistent copy, so the model fetches may
// read the deep-link query from wherever they build their URLs.
class SharedManager {
public:
    static SharedManager& sharedInstance();

    bool showPellixMenu() const;
    void setShowPellixMenu(bool value);
    // Nothing writes it: page screens always find no store title.
    std::optional<std::string> storeTitle() const;
    void setStoreTitle(std::optional<std::string> value);
    // The whole text of the last deep link; "" once a page tag has carried it.
    std::string deeplinkFullUrl() const;
    void setDeeplinkFullUrl(std::string value);
    // YES while a deep link to a page other than the home page is being opened.
    bool isDeepLink() const;
    void setIsDeepLink(bool value);
    std::string deepLinkQuery() const;
    void setDeepLinkQuery(std::string value);
    // From the account status; nothing reads them (sign-in tests use the cookie).
    bool isSignedIn() const;
    void setIsSignedIn(bool value);
    std::int64_t bagCount() const;
    void setBagCount(std::int64_t value);
    bool reachableViaWWAN() const;
    void setReachableViaWWAN(bool value);
    // The attributes of the last opened marketing push message (a dictionary,
    // or nil), kept until the next deep link uses them.
    platform::Value localyticsPushAttributes() const;
    void setLocalyticsPushAttributes(platform::Value attributes);

    // Back to the values of a fresh process (tests).
    void reset();

private:
    SharedManager() = default;

    struct Values {
        bool showPellixMenu = false;
        std::optional<std::string> storeTitle;
        std::string deeplinkFullUrl;
        bool isDeepLink = false;
        std::string deepLinkQuery;
        bool isSignedIn = false;
        std::int64_t bagCount = 0;
        bool reachableViaWWAN = false;
        platform::Value localyticsPushAttributes;
    };

    mutable std::mutex mutex_;
    Values values_;
};

// The push device token and subscriber key, kept in the user defaults.
class KVTFacadePushSettings {
public:
    KVTFacadePushSettings() = delete;
    static void setDeviceToken(const std::string& token);
    static std::optional<std::string> getDeviceToken();
    static void setSubscriberKey(const std::string& key);
    static std::optional<std::string> getSubscriberKey();
};
