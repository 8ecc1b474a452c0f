// Settings takes a settings answer. Kept beside the model classes because it
// builds the answer's model; Settings itself lives in the foundation.
#include "Foundation/Settings.h"
#include "Model/KVTSettings.h"
#include "Platform/Core/UserDefaults.h"

using platform::Value;

namespace {

// Turns an absent value into the text "(null)", so code that reads such a setting can't test for
// absence in the usual way.
std::string formatted(const std::optional<std::string>& value) { return value ? *value : "(null)"; }

// Absent text stays absent, while text made only of spaces and tabs becomes empty, so the two can
// still be told apart. Line breaks are not trimmed.
std::optional<std::string> trimmedSpacesAndTabs(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    auto first = text->find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    auto last = text->find_last_not_of(" \t");
    // For " \ta b\t" first is 2 and last is 4, so 3 characters are kept: "a b".
    return text->substr(first, last - first + 1);
}

// Empty parts are kept and parts are not trimmed: "12,,7" gives "12", "" and "7", and an empty
// text gives one empty part.
std::optional<std::vector<std::string>> splitAtCommas(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        auto comma = text->find(',', start);
        parts.push_back(text->substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        // After a trailing comma start equals the text's length, which substr still accepts, so a
        // last empty part is added.
        start = comma + 1;
    }
    return parts;
}

// Both parse methods build their values here, so a new setting needs only one line. The
// description of the answer is passed in because the model doesn't carry it.
SettingsValues valuesFromModel(const KVTSettings& model, std::optional<std::string> dictDescription) {
    SettingsValues v;
    v.theDictDescription = std::move(dictDescription);
    // The image servers come from the built-in list, not from the answer.
    Settings::builtInImageServers(v.imageServers);
    v.showSplash = model.showSplash;
    v.splashPortrait = trimmedSpacesAndTabs(model.splashPortrait);
    v.splashLandscape = trimmedSpacesAndTabs(model.splashLandscape);
    v.pellixExperienceEnabled = model.pellixExperienceEnabled;
    v.pellixTaxonomyIds = splitAtCommas(model.pellixTaxonomyIds);
    v.coreMetricsClientID = formatted(model.coreMetricsClientID);
    v.minVersionMessage = model.minVersionMessage;
    // The raw text and the dictionary made from it are both kept, and have to come from the same
    // model field.
    v.theMinVersionDict = Settings::convertStringToDictionary(model.minVersionMessage);
    v.versionMessageAndURL = model.versionMessageAndURL;
    v.theNewVersionDict = Settings::convertStringToDictionary(model.versionMessageAndURL);
    v.imageCacheLifetimeMinutes = model.imageCacheLifetimeMinutes;
    v.imageCacheBuster = model.imageCacheBuster;
    // Only an absent URL falls back to the default; an empty one in the answer is taken as it is.
    v.kVTVideoURL = model.kVTVideoURL ? *model.kVTVideoURL : Settings::defaultVideoURL(1);
    v.kVT2VideoURL = model.kVT2VideoURL ? *model.kVT2VideoURL : Settings::defaultVideoURL(2);
    v.externalBrowseApiAppId = model.externalBrowseApiAppId;
    v.browseApiAppId = model.browseApiAppId;
    v.googleTagManagerEnabled = model.googleTagManagerEnabled;
    v.googleAnalyticsEnabled = model.googleAnalyticsEnabled;
    v.googleAdwordsInstallConversionLabel = model.googleAdwordsInstallConversionLabel;
    v.googleAnalyticsId = formatted(model.googleAnalyticsId);
    v.googleTagManagerId = formatted(model.googleTagManagerId);
    v.googleAdwordsConversionId = formatted(model.googleAdwordsConversionId);
    v.theDescription = model.description();
    return v;
}

// Keeps the flag in the user defaults as well, where it outlasts the process.
void storeShowSplash(bool value) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.set("showSplash", Value(value));
    defaults.synchronize();
}

} // namespace

void Settings::parseSettingsWithDict(const Value& answer) {
    auto model = KVTSettings::modelObjectWithDictionary(answer);
    // Describes the answer itself rather than the model, so keys the model has no field for can
    // still show up in it.
    SettingsValues values = valuesFromModel(*model, answer.description());
    storeShowSplash(values.showSplash);
    // Every field at once, so a reader on another thread never sees half an answer.
    replaceValues(std::move(values));
}

void Settings::parseSettingsWithModel(const KVTSettings& model) {
    // A model comes without its answer, so the description already held is carried over;
    // replaceValues swaps every field and would otherwise drop it.
    SettingsValues values = valuesFromModel(model, theDictDescription());
    storeShowSplash(values.showSplash);
    replaceValues(std::move(values));
}
