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

    void reset(); // empty again (tests)

private:
    Settings() = default;
    mutable std::mutex mutex_;
    std::optional<std::string> browseApiAppId_;
    std::optional<std::string> imageServers_[4];
};
