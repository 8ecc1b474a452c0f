#pragma once

#include <mutex>
#include <optional>
#include <string>

// The server-driven settings, empty until the "api/settings" answer has been
// applied. Read from worker threads while the main thread applies an answer,
// so every read returns a copy taken under the lock.
class Settings {
public:
    static Settings& sharedInstance();

    std::optional<std::string> browseApiAppId() const;
    void setBrowseApiAppId(std::optional<std::string> v);

    std::optional<std::string> imageServer01() const;
    std::optional<std::string> imageServer02() const;
    std::optional<std::string> imageServer03() const;
    std::optional<std::string> imageServer04() const;
    void setImageServers(std::optional<std::string> s1, std::optional<std::string> s2,
                         std::optional<std::string> s3, std::optional<std::string> s4);

    // Analytics, tag-manager and metrics-collector values ("GoogleAnalyticsId",
    // "GoogleAnalyticsEnabled", "GoogleTagManagerId", "GoogleTagManagerEnabled",
    // "CoreMetricsClientID").
    std::optional<std::string> googleAnalyticsId() const;
    void setGoogleAnalyticsId(std::optional<std::string> v);
    bool googleAnalyticsEnabled() const;
    void setGoogleAnalyticsEnabled(bool v);
    std::optional<std::string> googleTagManagerId() const;
    void setGoogleTagManagerId(std::optional<std::string> v);
    bool googleTagManagerEnabled() const;
    void setGoogleTagManagerEnabled(bool v);
    std::optional<std::string> coreMetricsClientID() const;
    void setCoreMetricsClientID(std::optional<std::string> v);

    void reset(); // empty again (tests)

private:
    Settings() = default;
    mutable std::mutex mutex_;
    std::optional<std::string> browseApiAppId_;
    std::optional<std::string> imageServers_[4];
    std::optional<std::string> googleAnalyticsId_;
    bool googleAnalyticsEnabled_ = false;
    std::optional<std::string> googleTagManagerId_;
    bool googleTagManagerEnabled_ = false;
    std::optional<std::string> coreMetricsClientID_;
};
