/*
 * Holds a settings answer as typed members, with a table that ties them to the answer's keys.
 * Texts are optional, so an absent one differs from an empty one; flags and numbers start at false
 * and 0 and can't show that difference.
 */
#pragma once

#include "Model/KVTModelObject.h"

// The "api/settings" answer.
class KVTSettings : public KVTModel<KVTSettings> {
public:
    std::optional<std::string> environment;
    std::optional<std::string> pellixTaxonomyIds; // ids separated by ","
    std::optional<std::string> versionMessageAndURL; // "enabled|version|message|url"
    // When absent, SettingsParse.cpp passes it on as the text "(null)".
    std::optional<std::string> coreMetricsClientID;
    std::optional<std::string> minVersionMessage;
    bool googleTagManagerEnabled = false;
    std::optional<std::string> splashLandscape;
    bool pellixExperienceEnabled = false;
    bool showSplash = false;
    bool googleAnalyticsEnabled = false;
    double imageCacheLifetimeMinutes = 0;
    std::optional<std::string> externalBrowseApiAppId;
    // When absent, SettingsParse.cpp puts a default video URL in its place.
    std::optional<std::string> kVT2VideoURL;
    double imageCacheBuster = 0;
    std::optional<std::string> kVTVideoURL;
    std::optional<std::string> browseApiAppId;
    std::optional<std::string> googleAdwordsInstallConversionLabel;
    std::optional<std::string> device;
    std::optional<std::string> googleAnalyticsId;
    std::optional<std::string> googleTagManagerId;
    std::optional<std::string> googleAdwordsConversionId;
    std::optional<std::string> splashPortrait;

    static const KVTFieldTable<KVTSettings>& fields();
};
