#include "Foundation/Settings.h"

Settings& Settings::sharedInstance() {
    static Settings* instance = new Settings(); // lives for the process
    return *instance;
}

std::optional<std::string> Settings::browseApiAppId() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return browseApiAppId_;
}

void Settings::setBrowseApiAppId(std::optional<std::string> v) {
    std::lock_guard<std::mutex> lock(mutex_);
    browseApiAppId_ = std::move(v);
}

std::optional<std::string> Settings::imageServer01() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return imageServers_[0];
}
std::optional<std::string> Settings::imageServer02() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return imageServers_[1];
}
std::optional<std::string> Settings::imageServer03() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return imageServers_[2];
}
std::optional<std::string> Settings::imageServer04() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return imageServers_[3];
}

void Settings::setImageServers(std::optional<std::string> s1, std::optional<std::string> s2,
                               std::optional<std::string> s3, std::optional<std::string> s4) {
    std::lock_guard<std::mutex> lock(mutex_);
    imageServers_[0] = std::move(s1);
    imageServers_[1] = std::move(s2);
    imageServers_[2] = std::move(s3);
    imageServers_[3] = std::move(s4);
}

std::optional<std::string> Settings::googleAnalyticsId() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return googleAnalyticsId_;
}
void Settings::setGoogleAnalyticsId(std::optional<std::string> v) {
    std::lock_guard<std::mutex> lock(mutex_);
    googleAnalyticsId_ = std::move(v);
}
bool Settings::googleAnalyticsEnabled() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return googleAnalyticsEnabled_;
}
void Settings::setGoogleAnalyticsEnabled(bool v) {
    std::lock_guard<std::mutex> lock(mutex_);
    googleAnalyticsEnabled_ = v;
}
std::optional<std::string> Settings::googleTagManagerId() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return googleTagManagerId_;
}
void Settings::setGoogleTagManagerId(std::optional<std::string> v) {
    std::lock_guard<std::mutex> lock(mutex_);
    googleTagManagerId_ = std::move(v);
}
bool Settings::googleTagManagerEnabled() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return googleTagManagerEnabled_;
}
void Settings::setGoogleTagManagerEnabled(bool v) {
    std::lock_guard<std::mutex> lock(mutex_);
    googleTagManagerEnabled_ = v;
}
std::optional<std::string> Settings::coreMetricsClientID() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return coreMetricsClientID_;
}
void Settings::setCoreMetricsClientID(std::optional<std::string> v) {
    std::lock_guard<std::mutex> lock(mutex_);
    coreMetricsClientID_ = std::move(v);
}

void Settings::reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    browseApiAppId_.reset();
    for (auto& s : imageServers_) s.reset();
    googleAnalyticsId_.reset();
    googleAnalyticsEnabled_ = false;
    googleTagManagerId_.reset();
    googleTagManagerEnabled_ = false;
    coreMetricsClientID_.reset();
}
