#pragma once

#include <chrono>
#include <optional>
#include <string>

// Preview date and A/B test id of the debug panel, and the version label.
class KVTFacadeAppSettings {
public:
    static void setPreviewDate(std::chrono::system_clock::time_point date);
    static void resetPreviewDate();
    static std::optional<std::string> getPreviewDate();
    static void setABTestID(const std::string& abTestID);
    static std::optional<std::string> getABTestID();
    static std::string versionLabel();
};

// Adds "preview_dt" and "ab_cd" to page-layout and embedded page URLs.
class LayoutApiBuilder {
public:
    static std::string buildLayoutApiUrl(const std::string& url);
};
