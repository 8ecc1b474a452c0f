#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Value.h"

class KVTSettings;

// Every value of the server-driven settings at one moment.
struct SettingsValues {
    bool showSplash = false;
    bool pellixExperienceEnabled = false;
    bool googleTagManagerEnabled = false;
    bool googleAnalyticsEnabled = false;
    std::optional<std::string> splashPortrait;
    std::optional<std::string> splashLandscape;
    std::optional<std::vector<std::string>> pellixTaxonomyIds;
    std::optional<std::string> coreMetricsClientID;
    std::optional<std::string> minVersionMessage;
    std::optional<std::string> versionMessageAndURL;
    double imageCacheLifetimeMinutes = 0;
    double imageCacheBuster = 0;
    std::optional<std::string> kVTVideoURL;
    std::optional<std::string> kVT2VideoURL;
    std::optional<std::string> externalBrowseApiAppId;
    std::optional<std::string> browseApiAppId;
    std::optional<std::string> googleAdwordsInstallConversionLabel;
    std::optional<std::string> googleAnalyticsId;
    std::optional<std::string> googleTagManagerId;
    std::optional<std::string> googleAdwordsConversionId;
    std::optional<std::string> theDescription;
    std::optional<std::string> theDictDescription;
    std::optional<std::string> imageServers[4];
    platform::Value theNewVersionDict; // nil, or {"IsEnabled", "Version", "Message", "Url"}
    platform::Value theMinVersionDict;
};

// The server-driven settings, empty until the "api/settings" answer has been
// applied. Read from worker threads while the main thread applies an answer,
// so every read returns a copy taken under the lock, and an answer replaces
// all values at once.
class Settings {
public:
    static Settings& sharedInstance();

    // All values at once, consistent with each other.
    SettingsValues snapshot() const;

    // Apply an answer (main thread). The dictionary form builds the model
    // (anything but a dictionary gives an empty one); both live with the
    // model classes.
    void parseSettingsWithDict(const platform::Value& answer);
    void parseSettingsWithModel(const KVTSettings& model);

    // Stores the switch and writes the user default "showSplash".
    void showSplash(bool value);
    // The value, or the channel's built-in playlist for this device.
    void kVTVideoURL(const std::optional<std::string>& url);
    void kVT2VideoURL(const std::optional<std::string>& url);
    static std::string defaultVideoURL(int channel); // 1 or 2
    // "enabled|version|message|url" -> {"IsEnabled","Version","Message","Url"};
    // nil with fewer than four parts or no text.
    static platform::Value convertStringToDictionary(const std::optional<std::string>& text);
    // Logs the splash, taxonomy, metrics, application-id and service-id values still empty.
    void printEmptySettings() const;

    bool showSplash() const;
    bool pellixExperienceEnabled() const;
    bool googleTagManagerEnabled() const;
    bool googleAnalyticsEnabled() const;
    std::optional<std::string> splashPortrait() const;
    std::optional<std::string> splashLandscape() const;
    std::optional<std::vector<std::string>> pellixTaxonomyIds() const;
    std::optional<std::string> coreMetricsClientID() const;
    std::optional<std::string> minVersionMessage() const;
    std::optional<std::string> versionMessageAndURL() const;
    double imageCacheLifetimeMinutes() const;
    double imageCacheBuster() const;
    std::optional<std::string> kVTVideoURL() const;
    std::optional<std::string> kVT2VideoURL() const;
    std::optional<std::string> externalBrowseApiAppId() const;
    std::optional<std::string> browseApiAppId() const;
    std::optional<std::string> googleAdwordsInstallConversionLabel() const;
    std::optional<std::string> googleAnalyticsId() const;
    std::optional<std::string> googleTagManagerId() const;
    std::optional<std::string> googleAdwordsConversionId() const;
    std::optional<std::string> theDescription() const;
    std::optional<std::string> theDictDescription() const;
    std::optional<std::string> imageServer01() const;
    std::optional<std::string> imageServer02() const;
    std::optional<std::string> imageServer03() const;
    std::optional<std::string> imageServer04() const;
    platform::Value theNewVersionDict() const; // a copy
    platform::Value theMinVersionDict() const;

    // Single-value setters (tests and the debug screen).
    void setBrowseApiAppId(std::optional<std::string> v);
    void setImageServers(std::optional<std::string> s1, std::optional<std::string> s2,
                         std::optional<std::string> s3, std::optional<std::string> s4);
    void setGoogleAnalyticsId(std::optional<std::string> v);
    void setGoogleAnalyticsEnabled(bool v);
    void setGoogleTagManagerId(std::optional<std::string> v);
    void setGoogleTagManagerEnabled(bool v);
    void setCoreMetricsClientID(std::optional<std::string> v);
    void setPellixExperienceEnabled(bool v);
    void setPellixTaxonomyIds(std::optional<std::vector<std::string>> v);
    void setSplashImages(std::optional<std::string> portrait, std::optional<std::string> landscape);
    void setImageCacheValues(double lifetimeMinutes, double buster);

    // Replaces every value at once (the apply's last step).
    void replaceValues(SettingsValues values);
    void reset(); // empty again (tests)

    // The built-in image hosts: 1 and 3 the first, 2 and 4 the second.
    static void builtInImageServers(std::optional<std::string> (&out)[4]);

private:
    Settings() = default;
    template <class T>
    T read(T SettingsValues::*member) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return values_.*member;
    }

    mutable std::mutex mutex_;
    SettingsValues values_;
};
