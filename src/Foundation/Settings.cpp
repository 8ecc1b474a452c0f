/*
 * Holds the app's settings in memory as one SettingsValues object behind a mutex, shared by the
 * whole process. Values arrive either as a complete set that replaces the old one or through
 * setters that change one field or a related group. Readers get copies, by single getter or as a
 * snapshot, so nothing they do reaches the stored values. The rest builds default stream
 * addresses, parses version notices, reads the configured image hosts and reports empty settings.
 * The mutex is not recursive, so code that holds it must not call another method that locks.
 */
#include "Foundation/Settings.h"

#include "Foundation/UIDevice+Info.h"
#include "Platform/Core/Configuration.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/UserDefaults.h"

using platform::Value;

// The first call constructs the object, and the language makes that safe when several threads
// arrive together. It is never deleted, so references to it stay valid even during process exit.
Settings& Settings::sharedInstance() {
    static Settings* instance = new Settings(); // lives for the process
    return *instance;
}

// Takes all the values under one lock, so the fields of the copy belong together. Separate getter
// calls give no such promise, since another thread may replace the values between them.
SettingsValues Settings::snapshot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    SettingsValues copy = values_;
    // Value collections are shared by reference: hand out private ones.
    copy.theNewVersionDict = values_.theNewVersionDict.deepCopy();
    copy.theMinVersionDict = values_.theMinVersionDict.deepCopy();
    return copy;
}

// Swaps the whole set in one step: a reader sees either the old values or the new ones, never a
// mixture. Fields the caller left unset in the new set do not keep their earlier value.
void Settings::replaceValues(SettingsValues values) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_ = std::move(values);
}

// Goes back to the defaults of SettingsValues in memory; the splash flag written to the user
// defaults is not touched.
void Settings::reset() { replaceValues(SettingsValues{}); }

// ---- Operations -------------------------------------------------------------

void Settings::showSplash(bool value) {
    {
        // The inner block releases the mutex before the user defaults are written, so readers do
        // not wait for storage.
        std::lock_guard<std::mutex> lock(mutex_);
        values_.showSplash = value;
    }
    auto& defaults = platform::UserDefaults::standard();
    defaults.set("showSplash", Value(value));
    defaults.synchronize();
}

// Channel 2 selects the second stream and any other number the first. Channel 2 on a device that
// is not an iPhone gives a path ending in "smil:KVT2_ipad.smil/playlist.m3u8".
std::string Settings::defaultVideoURL(int channel) {
    std::string host = platform::Configuration::shared().string("liveVideoHost", "video.kvt.test");
    std::string stream = channel == 2 ? "KVT2" : "KVT1";
    std::string device = UIDevice::isIPhone() ? "iphone" : "ipad";
    return "http://" + host + "/kvt-live01/_definst_/smil:" + stream + "_" + device + ".smil/playlist.m3u8";
}

void Settings::kVTVideoURL(const std::optional<std::string>& url) {
    // Only nullopt brings in the default; an empty string is stored as given. The default is built
    // before locking, so the configuration and device lookups run outside the mutex.
    std::string value = url ? *url : defaultVideoURL(1);
    std::lock_guard<std::mutex> lock(mutex_);
    values_.kVTVideoURL = std::move(value);
}

void Settings::kVT2VideoURL(const std::optional<std::string>& url) {
    std::string value = url ? *url : defaultVideoURL(2);
    std::lock_guard<std::mutex> lock(mutex_);
    values_.kVT2VideoURL = std::move(value);
}

// Splits "1|2.5|Please update|address" at the bars into IsEnabled "1", Version "2.5", Message and
// Url, all kept as strings. Missing text or fewer than four fields gives a default Value, and
// fields after the fourth are ignored.
Value Settings::convertStringToDictionary(const std::optional<std::string>& text) {
    if (!text) return {};
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        auto bar = text->find('|', start);
        // Empty fields count, so "a|b|c|" still yields four parts, the last one empty. Without a
        // further bar, the part runs to the end of the text.
        parts.push_back(text->substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    if (parts.size() < 4) return {};
    return Value::dictionary({{"IsEnabled", Value(parts[0])},
                              {"Version", Value(parts[1])},
                              {"Message", Value(parts[2])},
                              {"Url", Value(parts[3])}});
}

void Settings::printEmptySettings() const {
    // Working from a snapshot keeps the mutex free during the console output and makes the report
    // describe a single moment.
    SettingsValues v = snapshot();
    auto& console = platform::Console::log;
    console("***Printing Empty Settings Value**");
    // An unset value and an empty string are reported alike.
    auto emptyText = [](const std::optional<std::string>& s) { return !s || s->empty(); };
    if (emptyText(v.splashPortrait)) console("splashPortrait is empty");
    if (emptyText(v.splashLandscape)) console("splashLandscape is empty");
    if (!v.pellixTaxonomyIds || v.pellixTaxonomyIds->empty()) console("pellixTaxonomyIds is empty");
    if (emptyText(v.coreMetricsClientID)) console("coreMetricsClientID is empty");
    if (emptyText(v.externalBrowseApiAppId)) console("externalBrowseApiAppId is empty");
    if (emptyText(v.browseApiAppId)) console("browseApiAppId is empty");
    if (emptyText(v.googleAnalyticsId)) console("googleAnalyticsId is empty");
    if (emptyText(v.googleTagManagerId)) console("googleTagManagerId is empty");
    if (emptyText(v.googleAdwordsConversionId)) console("googleAdwordsConversionId is empty");
    if (emptyText(v.googleAdwordsInstallConversionLabel)) console("googleAdwordsInstallConversionLabel is empty");
    console("***End Printing Settings Value***");
}

// Fills the caller's four slots from two configured hosts, so the list alternates: first, second,
// first, second. An entry that is not a string leaves its slots at nullopt. The stored settings do
// not change here; setImageServers does that.
void Settings::builtInImageServers(std::optional<std::string> (&out)[4]) {
    Value hosts = platform::Configuration::shared().value("imageServers");
    auto host = [&](std::size_t i) -> std::optional<std::string> {
        Value h = hosts.objectAtIndex(i);
        return h.isString() ? std::optional<std::string>(h.asString()) : std::nullopt;
    };
    out[0] = host(0);
    out[1] = host(1);
    out[2] = host(0);
    out[3] = host(1);
}

// ---- Accessors --------------------------------------------------------------

bool Settings::showSplash() const { return read(&SettingsValues::showSplash); }
// These getters pass a pointer to the wanted SettingsValues field to read and return the result by
// value, so the caller's copy does not follow later changes.
bool Settings::pellixExperienceEnabled() const { return read(&SettingsValues::pellixExperienceEnabled); }
bool Settings::googleTagManagerEnabled() const { return read(&SettingsValues::googleTagManagerEnabled); }
bool Settings::googleAnalyticsEnabled() const { return read(&SettingsValues::googleAnalyticsEnabled); }
std::optional<std::string> Settings::splashPortrait() const { return read(&SettingsValues::splashPortrait); }
std::optional<std::string> Settings::splashLandscape() const { return read(&SettingsValues::splashLandscape); }
std::optional<std::vector<std::string>> Settings::pellixTaxonomyIds() const {
    return read(&SettingsValues::pellixTaxonomyIds);
}
std::optional<std::string> Settings::coreMetricsClientID() const { return read(&SettingsValues::coreMetricsClientID); }
std::optional<std::string> Settings::minVersionMessage() const { return read(&SettingsValues::minVersionMessage); }
std::optional<std::string> Settings::versionMessageAndURL() const {
    return read(&SettingsValues::versionMessageAndURL);
}
double Settings::imageCacheLifetimeMinutes() const { return read(&SettingsValues::imageCacheLifetimeMinutes); }
double Settings::imageCacheBuster() const { return read(&SettingsValues::imageCacheBuster); }
std::optional<std::string> Settings::kVTVideoURL() const { return read(&SettingsValues::kVTVideoURL); }
std::optional<std::string> Settings::kVT2VideoURL() const { return read(&SettingsValues::kVT2VideoURL); }
std::optional<std::string> Settings::externalBrowseApiAppId() const {
    return read(&SettingsValues::externalBrowseApiAppId);
}
std::optional<std::string> Settings::browseApiAppId() const { return read(&SettingsValues::browseApiAppId); }
std::optional<std::string> Settings::googleAdwordsInstallConversionLabel() const {
    return read(&SettingsValues::googleAdwordsInstallConversionLabel);
}
std::optional<std::string> Settings::googleAnalyticsId() const { return read(&SettingsValues::googleAnalyticsId); }
std::optional<std::string> Settings::googleTagManagerId() const { return read(&SettingsValues::googleTagManagerId); }
std::optional<std::string> Settings::googleAdwordsConversionId() const {
    return read(&SettingsValues::googleAdwordsConversionId);
}
std::optional<std::string> Settings::theDescription() const { return read(&SettingsValues::theDescription); }
std::optional<std::string> Settings::theDictDescription() const { return read(&SettingsValues::theDictDescription); }

// A pointer to member cannot name one element of an array, so the four image server getters lock
// and index for themselves.
std::optional<std::string> Settings::imageServer01() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_.imageServers[0];
}
std::optional<std::string> Settings::imageServer02() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_.imageServers[1];
}
std::optional<std::string> Settings::imageServer03() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_.imageServers[2];
}
std::optional<std::string> Settings::imageServer04() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_.imageServers[3];
}

// The deep copy is made while the lock is held, so a caller may edit its dictionary without
// altering the stored one, and no replacement can happen midway.
Value Settings::theNewVersionDict() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_.theNewVersionDict.deepCopy();
}
Value Settings::theMinVersionDict() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_.theMinVersionDict.deepCopy();
}

// ---- Setters ----------------------------------------------------------------

void Settings::setBrowseApiAppId(std::optional<std::string> v) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_.browseApiAppId = std::move(v);
}

// All four servers change under one lock, so a snapshot cannot mix two lists. Passing nullopt
// empties that slot instead of keeping its old host.
void Settings::setImageServers(std::optional<std::string> s1, std::optional<std::string> s2,
                               std::optional<std::string> s3, std::optional<std::string> s4) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_.imageServers[0] = std::move(s1);
    values_.imageServers[1] = std::move(s2);
    values_.imageServers[2] = std::move(s3);
    values_.imageServers[3] = std::move(s4);
}

void Settings::setGoogleAnalyticsId(std::optional<std::string> v) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_.googleAnalyticsId = std::move(v);
}
// The flag and the id are independent: setting one leaves the other alone, and a snapshot taken
// between the two calls shows only the first change.
void Settings::setGoogleAnalyticsEnabled(bool v) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_.googleAnalyticsEnabled = v;
}
void Settings::setGoogleTagManagerId(std::optional<std::string> v) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_.googleTagManagerId = std::move(v);
}
void Settings::setGoogleTagManagerEnabled(bool v) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_.googleTagManagerEnabled = v;
}
void Settings::setCoreMetricsClientID(std::optional<std::string> v) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_.coreMetricsClientID = std::move(v);
}
void Settings::setPellixExperienceEnabled(bool v) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_.pellixExperienceEnabled = v;
}
void Settings::setPellixTaxonomyIds(std::optional<std::vector<std::string>> v) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_.pellixTaxonomyIds = std::move(v);
}
// Both orientations are replaced together, so a caller with only one new image must pass the
// current other one again.
void Settings::setSplashImages(std::optional<std::string> portrait, std::optional<std::string> landscape) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_.splashPortrait = std::move(portrait);
    values_.splashLandscape = std::move(landscape);
}
// Lifetime and buster are stored as a pair, exactly as given, with no range check.
void Settings::setImageCacheValues(double lifetimeMinutes, double buster) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_.imageCacheLifetimeMinutes = lifetimeMinutes;
    values_.imageCacheBuster = buster;
}
