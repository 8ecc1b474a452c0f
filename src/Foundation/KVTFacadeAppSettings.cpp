/*
 * Keeps a preview date and an A/B test id as strings in the user defaults and appends them to page
 * URLs as query parameters. Both setters write through store; the URL builder reads the values
 * back through the getters on each call, so a change shows in the next URL built. A value that is
 * missing or empty adds no parameter.
 */
#include "Foundation/KVTFacadeAppSettings.h"

#include <ctime>

#include "Foundation/URLEscaping.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/UserDefaults.h"

using platform::UserDefaults;

namespace {
void store(const char* key, const std::string& value) {
    UserDefaults::standard().set(key, value);
    UserDefaults::standard().synchronize();
}
} // namespace

void KVTFacadeAppSettings::setPreviewDate(std::chrono::system_clock::time_point date) {
    // "M/dd/yyyy HH:mm" in the device's time zone.
    std::time_t t = std::chrono::system_clock::to_time_t(date);
    std::tm local{};
    localtime_r(&t, &local);
    char buf[64];
    // tm_mon counts from 0 and tm_year from 1900, hence the additions: 5 March 2024, 09:07 gives
    // "3/05/2024 09:07".
    std::snprintf(buf, sizeof buf, "%d/%02d/%04d %02d:%02d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900,
                  local.tm_hour, local.tm_min);
    store("previewDate", buf);
}

void KVTFacadeAppSettings::resetPreviewDate() { store("previewDate", ""); }
std::optional<std::string> KVTFacadeAppSettings::getPreviewDate() { return UserDefaults::standard().string("previewDate"); }
void KVTFacadeAppSettings::setABTestID(const std::string& abTestID) { store("abTestID", abTestID); }
std::optional<std::string> KVTFacadeAppSettings::getABTestID() { return UserDefaults::standard().string("abTestID"); }

std::string KVTFacadeAppSettings::versionLabel() {
    return platform::Bundle::shortVersion() + " (" + platform::Bundle::version() + ") ";
}

std::string LayoutApiBuilder::buildLayoutApiUrl(const std::string& url) {
    std::string result = url;
    std::string preview = KVTFacadeAppSettings::getPreviewDate().value_or("");
    if (!preview.empty()) {
        result += result.find('?') != std::string::npos ? "&preview_dt=" : "?preview_dt=";
        result += urltext::legacyEscape(preview);
    }
    std::string ab = KVTFacadeAppSettings::getABTestID().value_or("");
    if (!ab.empty()) {
        // Searched in the result, not in the url passed in: the preview date may just have brought
        // the "?", and then "&" must follow.
        result += result.find('?') != std::string::npos ? "&ab_cd=" : "?ab_cd=";
        result += ab;
    }
    return result;
}
