/*
 * Defines the table that ties each key of a settings answer to its member and to the kind of value
 * expected there. Most rows use the plain field makers; three go through textOnly, which swaps in
 * a stricter reader. Keys must match the answer's spelling, case included: "versionMessageAndURL"
 * begins in lower case, unlike its neighbours.
 */
#include "Model/KVTSettings.h"

namespace {

// The splash URLs and the taxonomy ids are used as text only: a value of
// another type counts as absent.
KVTField<KVTSettings> textOnly(KVTField<KVTSettings> field, std::optional<std::string> KVTSettings::*m) {
    // The reader below keeps a view of the key, not its characters. The keys used here are string
    // literals, which last as long as the program.
    std::string_view key = field.key;
    // A textOnly row names its member twice, once in the field and once for this reader. Both must
    // be the same, or the value is read into the wrong member.
    return field.readWith([key, m](KVTSettings& o, const platform::Value& d) {
        o.*m = d.objectOrNilForKey(key).stringOrNil();
    });
}

} // namespace

const KVTFieldTable<KVTSettings>& KVTSettings::fields() {
    using S = KVTSettings;
    // Built once, on the first call, and kept for good, so the returned reference stays valid.
    static const KVTFieldTable<KVTSettings> table{
        textField("Environment", &S::environment),
        textOnly(textField("PellixTaxonomyIds", &S::pellixTaxonomyIds), &S::pellixTaxonomyIds),
        textField("versionMessageAndURL", &S::versionMessageAndURL),
        textField("CoreMetricsClientID", &S::coreMetricsClientID),
        textField("MinVersionMessage", &S::minVersionMessage),
        flagField("GoogleTagManagerEnabled", &S::googleTagManagerEnabled),
        textOnly(textField("SplashLandscape", &S::splashLandscape), &S::splashLandscape),
        flagField("PellixExperienceEnabled", &S::pellixExperienceEnabled),
        flagField("ShowSplash", &S::showSplash),
        flagField("GoogleAnalyticsEnabled", &S::googleAnalyticsEnabled),
        numberField("ImageCacheLifetimeMinutes", &S::imageCacheLifetimeMinutes),
        textField("ExternalBrowseApiAppId", &S::externalBrowseApiAppId),
        textField("KVT2VideoURL", &S::kVT2VideoURL),
        numberField("ImageCacheBuster", &S::imageCacheBuster),
        textField("KVTVideoURL", &S::kVTVideoURL),
        textField("BrowseApiAppId", &S::browseApiAppId),
        textField("GoogleAdwordsInstallConversionLabel", &S::googleAdwordsInstallConversionLabel),
        textField("Device", &S::device),
        textField("GoogleAnalyticsId", &S::googleAnalyticsId),
        textField("GoogleTagManagerId", &S::googleTagManagerId),
        textField("GoogleAdwordsConversionId", &S::googleAdwordsConversionId),
        textOnly(textField("SplashPortrait", &S::splashPortrait), &S::splashPortrait),
    };
    return table;
}
