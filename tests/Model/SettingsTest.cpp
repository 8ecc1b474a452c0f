/*
 * Follows a settings answer, fetched from the sample server or written inline as JSON, into the
 * shared Settings store and checks the fields, the fallbacks and the side effects on the image
 * cache, the icon badge and the user defaults. KVTFacadeSettings::parseSettings applies an answer
 * and runs the two apply hooks before it returns; fetchSettings does so later on the run loop.
 * Tests that fetch successfully therefore register the recording hooks first and then wait for
 * both calls. Settings and URLManager are process-wide, so the fixture resets them before each
 * test. The last tests cover reads from another thread and the KVTSettings model on its own.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "Foundation/Helpers.h"
#include "Foundation/KVTImageCache.h"
#include "Foundation/KVTNetworkingManager.h"
#include "Foundation/Settings.h"
#include "Foundation/URLManager.h"
#include "Model/KVTFacadeSettings.h"
#include "Model/KVTSettings.h"
#include "Platform/Core/Configuration.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Core/ValueJson.h"
#include "Platform/UI/Application.h"
#include "support/SampleServer.h"

namespace fs = std::filesystem;
using platform::Value;

namespace {

// Malformed text throws from the parser, so a typing mistake in a test's JSON fails that test
// instead of passing as an empty answer.
Value json(const char* text) { return platform::fromJson(nlohmann::json::parse(text)); }

std::size_t cacheEntries() {
    std::size_t n = 0;
    std::error_code ec;
    // With the error_code forms a missing or unreadable folder ends the loop instead of throwing,
    // so a cache folder that does not exist counts as 0 entries.
    for (fs::directory_iterator it(KVTImageCache::cacheFolder(), ec), end; !ec && it != end; it.increment(ec)) ++n;
    return n;
}

// A picture the image cache keeps.
platform::Bytes picture() { return platform::Image::fromPixels(1, 1, {1, 2, 3, 255})->pngData(); }

// The two playlists expected on a tablet when the answer names no video.
const char* kIPadPlaylist1 = "http://video.kvt.test/kvt-live01/_definst_/smil:KVT1_ipad.smil/playlist.m3u8";
const char* kIPadPlaylist2 = "http://video.kvt.test/kvt-live01/_definst_/smil:KVT2_ipad.smil/playlist.m3u8";

} // namespace

class SettingsTest : public kvttest::SampleServerTest {
protected:
    void SetUp() override {
        SampleServerTest::SetUp();
        // Both singletons outlive a test: without these resets, fields filled by one test, or a
        // server address it redirected, would leak into the next.
        Settings::sharedInstance().reset();
        URLManager::sharedInstance().reset();
        Helpers::upgradeCheck();
        Helpers::updateKVTServers();
        KVTFacadeSettings::setApplyHooks({});
    }
    void TearDown() override {
        // The recording hooks capture this fixture, so they have to be gone before it is
        // destroyed; a later apply would otherwise call into a dead object.
        KVTFacadeSettings::setApplyHooks({});
        Settings::sharedInstance().reset();
        SampleServerTest::TearDown();
    }

    // Records the hooks in the order they run, with what each one saw.
    std::vector<std::string> registerRecordingHooks() {
        // fetchAndWait counts from zero, so calls left from an earlier apply must not remain.
        calls_.clear();
        KVTFacadeSettings::setApplyHooks({
            [this] {
                // The text is built while the hook runs and so freezes the state at that moment:
                // "cache=0" proves that the cache was emptied before this step and not merely by
                // the end of the test.
                calls_.push_back("saveSplashImages cache=" + std::to_string(cacheEntries()) +
                                 " portrait=" + Settings::sharedInstance().splashPortrait().value_or("nil"));
            },
            [this] { calls_.push_back("startTagManager id=" + Settings::sharedInstance().googleTagManagerId().value_or("nil")); },
        });
        return calls_;
    }
    void fetchAndWait() {
        KVTFacadeSettings::fetchSettings();
        // Two is the number of recording hooks. Without registerRecordingHooks the count never
        // gets there and the wait times out. A failed assertion leaves only this helper, not the
        // test that called it.
        ASSERT_TRUE(loop().runUntil([&] { return calls_.size() == 2; }, 30));
        // Lets work that is still queued finish, so that the checks see a settled state.
        loop().runUntilIdle();
    }

    std::vector<std::string> calls_;
};

TEST_F(SettingsTest, EverythingIsEmptyBeforeAnyAnswer) {
    SettingsValues v = Settings::sharedInstance().snapshot();
    EXPECT_FALSE(v.showSplash || v.pellixExperienceEnabled || v.googleTagManagerEnabled || v.googleAnalyticsEnabled);
    // Pointers avoid copying the optionals; of the image servers only the first and the last slot
    // are looked at.
    for (const auto* s : {&v.splashPortrait, &v.splashLandscape, &v.coreMetricsClientID, &v.minVersionMessage,
                          &v.versionMessageAndURL, &v.kVTVideoURL, &v.kVT2VideoURL, &v.externalBrowseApiAppId,
                          &v.browseApiAppId, &v.googleAdwordsInstallConversionLabel, &v.googleAnalyticsId,
                          &v.googleTagManagerId, &v.googleAdwordsConversionId, &v.theDescription,
                          &v.theDictDescription, &v.imageServers[0], &v.imageServers[3]})
        EXPECT_FALSE(*s);
    EXPECT_FALSE(v.pellixTaxonomyIds);
    EXPECT_EQ(v.imageCacheLifetimeMinutes, 0);
    EXPECT_EQ(v.imageCacheBuster, 0);
    EXPECT_TRUE(v.theNewVersionDict.isNil() && v.theMinVersionDict.isNil());
    EXPECT_FALSE(Settings::sharedInstance().browseApiAppId());
}

TEST_F(SettingsTest, FetchAppliesTheAnswerInOrder) {
    // A badge other than zero, so that the zero found later can only come from the apply.
    platform::Application::shared().setApplicationIconBadgeNumber(4);
    KVTImageCache::saveImageNamed("A10001", picture());
    KVTImageCache::saveImageWithURL("https://images1.kvt.test/x", picture());
    // One picture is stored by name and one by address. Both have to be there first, or an empty
    // cache afterwards would prove nothing.
    ASSERT_EQ(cacheEntries(), 2u);
    registerRecordingHooks();
    fetchAndWait();

    // Settings filled and the cache emptied before the splash save; the tag
    // manager starts last, from the new values.
    ASSERT_EQ(calls_.size(), 2u);
    // The port is taken from the running server, so the expected addresses hold whichever port it
    // uses.
    const std::string images = "https://images1.kvt.test:" + std::to_string(sampleServer().port());
    EXPECT_EQ(calls_[0], "saveSplashImages cache=0 portrait=" + images + "/is/image/Tamberlyn/splash-portrait");
    EXPECT_EQ(calls_[1], "startTagManager id=GTM-KVT0001");
    EXPECT_EQ(platform::Application::shared().applicationIconBadgeNumber(), 0);
    // The apply empties the cache but leaves a folder in place for later saves.
    EXPECT_TRUE(fs::is_directory(KVTImageCache::cacheFolder()));

    auto& s = Settings::sharedInstance();
    EXPECT_EQ(s.browseApiAppId(), "kvt-tablet-sample");
    EXPECT_EQ(s.externalBrowseApiAppId(), "kvt-partner-sample");
    EXPECT_EQ(s.pellixTaxonomyIds(), (std::vector<std::string>{"4101", "4107", "4123"}));
    EXPECT_TRUE(s.pellixExperienceEnabled() && s.googleTagManagerEnabled() && s.googleAnalyticsEnabled());
    EXPECT_FALSE(s.showSplash());
    EXPECT_EQ(s.coreMetricsClientID(), "90410000");
    EXPECT_EQ(s.googleAnalyticsId(), "UA-0000001-7");
    EXPECT_EQ(s.googleAdwordsConversionId(), "900000017");
    EXPECT_EQ(s.googleAdwordsInstallConversionLabel(), "kvtSampleInstall");
    EXPECT_EQ(s.imageCacheLifetimeMinutes(), 1440);
    EXPECT_EQ(s.imageCacheBuster(), 3);
    EXPECT_EQ(s.kVTVideoURL(), sampleServer().apiBase() + "/live/kvt1/playlist.m3u8");
    EXPECT_EQ(s.kVT2VideoURL(), sampleServer().apiBase() + "/live/kvt2/playlist.m3u8");
    EXPECT_EQ(s.splashLandscape(), images + "/is/image/Tamberlyn/splash-landscape");
    // The image servers come from the configuration, not from the answer. The first two hosts fill
    // four slots in turn: 01 and 03 share one, 02 and 04 the other.
    Value hosts = platform::Configuration::shared().value("imageServers");
    EXPECT_EQ(s.imageServer01(), hosts.objectAtIndex(0).asString());
    EXPECT_EQ(s.imageServer02(), hosts.objectAtIndex(1).asString());
    EXPECT_EQ(s.imageServer03(), s.imageServer01());
    EXPECT_EQ(s.imageServer04(), s.imageServer02());
    Value newVersion = s.theNewVersionDict();
    // IsEnabled stays text, so "false" has to be compared as a string; a check for mere presence
    // would take it as on.
    EXPECT_EQ(newVersion.objectForKey("IsEnabled").asString(), "false");
    EXPECT_EQ(newVersion.objectForKey("Version").asString(), "4.3.0");
    EXPECT_EQ(newVersion.objectForKey("Url").asString(), sampleServer().apiBase() + "/content/app");
    EXPECT_EQ(s.theMinVersionDict().objectForKey("Version").asString(), "4.0.0");
    EXPECT_NE(s.theDescription()->find("GoogleTagManagerId"), std::string::npos);
    EXPECT_NE(s.theDictDescription()->find("kvt-partner-sample"), std::string::npos);
    // showSplash is false here, so the stored kind is checked: a false that was written must
    // differ from a key that was never set.
    EXPECT_TRUE(platform::UserDefaults::standard().object("showSplash").isBool());
}

TEST_F(SettingsTest, MissingKeysFallBackAndALaterAnswerEmptiesFields) {
    // Fills fields that the next answer lacks, so that finding them empty later shows they were
    // cleared.
    KVTFacadeSettings::parseSettings(json(R"({"BrowseApiAppId": "first", "GoogleAnalyticsId": "UA-1",
                                              "PellixTaxonomyIds": "1,2"})"));
    ASSERT_EQ(Settings::sharedInstance().browseApiAppId(), "first");

    URLManager::sharedInstance().setApiserver(sampleServer().apiBase() + "/test/partial-api");
    // Registered after the first apply on purpose: parseSettings runs the hooks too, and two calls
    // already recorded would end the wait before the fetched answer arrives.
    registerRecordingHooks();
    fetchAndWait();
    auto& s = Settings::sharedInstance();
    EXPECT_EQ(s.browseApiAppId(), "kvt-tablet-partial");
    EXPECT_FALSE(s.externalBrowseApiAppId());
    // These three fields hold the literal text "(null)" when their key is missing, so has_value()
    // is true for them; browseApiAppId and its like become empty instead.
    EXPECT_EQ(s.googleAnalyticsId(), "(null)"); // "%@" of a missing value
    EXPECT_EQ(s.googleTagManagerId(), "(null)");
    EXPECT_EQ(s.coreMetricsClientID(), "(null)");
    EXPECT_FALSE(s.pellixTaxonomyIds());
    EXPECT_FALSE(s.splashPortrait());
    EXPECT_EQ(s.kVTVideoURL(), kIPadPlaylist1);
    EXPECT_EQ(s.kVT2VideoURL(), kIPadPlaylist2);
    // The raw text is kept even when it cannot be split: "true", "4.3.0" and "Update now" make
    // three parts, and the dictionary needs four.
    EXPECT_EQ(s.versionMessageAndURL(), "true|4.3.0|Update now");
    EXPECT_TRUE(s.theNewVersionDict().isNil()); // three parts only
    EXPECT_TRUE(s.showSplash());
    EXPECT_TRUE(platform::UserDefaults::standard().boolValue("showSplash"));
    EXPECT_EQ(calls_[1], "startTagManager id=(null)");

    // An answer without the key empties the field again.
    KVTFacadeSettings::parseSettings(json(R"({"GoogleAnalyticsId": "UA-2"})"));
    EXPECT_FALSE(s.browseApiAppId());
    EXPECT_FALSE(s.showSplash());
    // The copy in the user defaults follows the field back to false; it does not keep the last
    // true.
    EXPECT_FALSE(platform::UserDefaults::standard().boolValue("showSplash"));

    // A phone gets the phone playlists.
    platform::Device::current().setIdiom(platform::Idiom::Phone);
    // With no video key in the answer the fallback follows the idiom: only "_ipad" turns into
    // "_iphone" in the names.
    KVTFacadeSettings::parseSettings(json("{}"));
    EXPECT_EQ(s.kVTVideoURL(), "http://video.kvt.test/kvt-live01/_definst_/smil:KVT1_iphone.smil/playlist.m3u8");
    EXPECT_EQ(s.kVT2VideoURL(), "http://video.kvt.test/kvt-live01/_definst_/smil:KVT2_iphone.smil/playlist.m3u8");
}

TEST_F(SettingsTest, AFailedFetchChangesNothing) {
    // A field, a badge and a cached picture are set up, three things that a successful apply would
    // change.
    KVTFacadeSettings::parseSettings(json(R"({"BrowseApiAppId": "kept"})"));
    platform::Application::shared().setApplicationIconBadgeNumber(3);
    KVTImageCache::saveImageNamed("A10001", picture());
    registerRecordingHooks();
    URLManager::sharedInstance().setApiserver(sampleServer().apiBase() + "/test/broken-api");
    // Capturing has to start before the fetch. No hook runs on failure, so the error line is the
    // only sign that the request has ended, and fetchAndWait would time out here.
    platform::ConsoleCapture console;
    KVTFacadeSettings::fetchSettings();
    ASSERT_TRUE(loop().runUntil([&] { return console.countContaining("Error: api/settings") > 0; }, 30));
    // Draining the loop before counting would expose a second report or a late hook.
    loop().runUntilIdle();
    EXPECT_EQ(console.countContaining("Error: api/settings"), 1u);
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(Settings::sharedInstance().browseApiAppId(), "kept");
    EXPECT_EQ(platform::Application::shared().applicationIconBadgeNumber(), 3);
    EXPECT_EQ(cacheEntries(), 1u);
}

TEST_F(SettingsTest, AnAnswerThatIsNoDictionaryStillApplies) {
    KVTFacadeSettings::parseSettings(json(R"({"BrowseApiAppId": "old", "ShowSplash": true})"));
    KVTImageCache::saveImageNamed("A10001", picture());
    registerRecordingHooks();
    // An array is treated as an answer without keys: "BrowseApiAppId" followed by "new" is not
    // read as a pair. The old values are cleared, the fallbacks set in and both hooks run.
    KVTFacadeSettings::parseSettings(json(R"(["BrowseApiAppId", "new"])"));
    EXPECT_EQ(calls_.size(), 2u);
    SettingsValues v = Settings::sharedInstance().snapshot();
    EXPECT_FALSE(v.browseApiAppId);
    EXPECT_FALSE(v.showSplash);
    EXPECT_EQ(v.googleAnalyticsId, "(null)");
    EXPECT_EQ(v.imageServers[0], platform::Configuration::shared().value("imageServers").objectAtIndex(0).asString());
    EXPECT_EQ(v.kVTVideoURL, kIPadPlaylist1);
    EXPECT_EQ(cacheEntries(), 0u);
    // The description of an array opens with a parenthesis, which shows that the raw answer's text
    // was kept and not that of an empty dictionary.
    EXPECT_EQ(v.theDictDescription->front(), '(');
}

TEST_F(SettingsTest, ValuesAreReadLikeTheServerMeansThem) {
    // Switches accept text and numbers: "yes" and "1" are true, "false" and 0 are false. "90" is
    // read as 90, and 2.5 keeps its fraction. Spaces and tabs around an address are trimmed.
    KVTFacadeSettings::parseSettings(json(R"({
        "ShowSplash": "yes", "PellixExperienceEnabled": 0, "GoogleAnalyticsEnabled": "1",
        "GoogleTagManagerEnabled": "false", "ImageCacheLifetimeMinutes": "90", "ImageCacheBuster": 2.5,
        "SplashPortrait": " \thttps://img/p.png\t ", "SplashLandscape": 42, "PellixTaxonomyIds": "a,,b",
        "CoreMetricsClientID": 90410000, "GoogleAnalyticsId": null, "KVTVideoURL": null})"));
    SettingsValues v = Settings::sharedInstance().snapshot();
    EXPECT_TRUE(v.showSplash);
    EXPECT_FALSE(v.pellixExperienceEnabled);
    EXPECT_TRUE(v.googleAnalyticsEnabled);
    EXPECT_FALSE(v.googleTagManagerEnabled);
    EXPECT_EQ(v.imageCacheLifetimeMinutes, 90);
    EXPECT_EQ(v.imageCacheBuster, 2.5);
    EXPECT_EQ(v.splashPortrait, "https://img/p.png");
    EXPECT_FALSE(v.splashLandscape); // not text: absent
    // Splitting keeps empty parts, so "a,,b" gives three entries with a blank one in the middle.
    EXPECT_EQ(v.pellixTaxonomyIds, (std::vector<std::string>{"a", "", "b"}));
    // A number becomes text in this field, whereas the number 42 given for SplashLandscape counts
    // as absent.
    EXPECT_EQ(v.coreMetricsClientID, "90410000");
    EXPECT_EQ(v.googleAnalyticsId, "(null)");
    // An explicit null gets the same fallback as a missing key.
    EXPECT_EQ(v.kVTVideoURL, kIPadPlaylist1);

    struct Case {
        std::optional<std::string> text;
        // Whether a dictionary is expected: it takes at least four parts, so "1|2|3" gives none.
        bool gives;
    } cases[] = {{std::nullopt, false}, {"", false}, {"1|2|3", false}, {"1|2|3|4", true}, {"t|4.5|msg|url|extra", true}};
    for (const auto& c : cases) {
        Value d = Settings::convertStringToDictionary(c.text);
        EXPECT_EQ(d.isDictionary(), c.gives) << c.text.value_or("nil");
        if (c.gives) {
            EXPECT_EQ(d.count(), 4u);
        }
    }
    // Parts after the fourth are dropped: "url" is still the Url and "extra" appears nowhere,
    // which is why the count above stays at 4.
    Value five = Settings::convertStringToDictionary("t|4.5|msg|url|extra");
    EXPECT_EQ(five.objectForKey("Url").asString(), "url");
}

TEST_F(SettingsTest, ReadersOnOtherThreadsNeverSeeHalfAnAnswer) {
    // All three fields of an answer carry the same letter, so a mix of the two answers, such as
    // "a" with "UA-b", can be recognised.
    Value a = json(R"({"BrowseApiAppId": "a", "GoogleAnalyticsId": "UA-a", "KVTVideoURL": "a.m3u8"})");
    Value b = json(R"({"BrowseApiAppId": "b", "GoogleAnalyticsId": "UA-b", "KVTVideoURL": "b.m3u8"})");
    // Applied before the reader starts: a snapshot of the empty store would otherwise be counted
    // as torn.
    Settings::sharedInstance().parseSettingsWithDict(a);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0}, reads{0};
    std::thread reader([&] {
        while (!stop) {
            // One snapshot has to supply all three fields; three separate getters could fall on
            // either side of a write.
            SettingsValues v = Settings::sharedInstance().snapshot();
            std::string id = v.browseApiAppId.value_or("?");
            // A missing id becomes "?", which matches neither answer, so a store caught half
            // emptied counts as torn as well.
            if (v.googleAnalyticsId != "UA-" + id || v.kVTVideoURL != id + ".m3u8") ++torn;
            Settings::sharedInstance().browseApiAppId(); // single reads while writing
            ++reads;
        }
    });
    // Even turns write b and odd turns a, so each write changes all three fields. Waiting for 50
    // reads afterwards keeps a reader that started late from passing with nothing checked.
    for (int i = 0; i < 40; ++i) Settings::sharedInstance().parseSettingsWithDict(i % 2 ? a : b);
    while (reads < 50) std::this_thread::yield();
    // Must come before the join, since the reader loops until it sees the flag.
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}

TEST_F(SettingsTest, ModelWritesBackArchivesAndCopiesUnderTheSameKeys) {
    auto model = KVTSettings::modelObjectWithDictionary(
        json(R"({"Environment": "Production", "ShowSplash": true, "ImageCacheBuster": 3, "Device": "iPad"})"));
    Value rep = model->dictionaryRepresentation();
    EXPECT_EQ(rep.count(), 8u); // the four switches, the two numbers and the two texts given
    EXPECT_EQ(rep.objectForKey("Environment").asString(), "Production");
    EXPECT_TRUE(rep.objectForKey("ShowSplash").boolValue());
    auto restored = KVTSettings::unarchiveObject(model->archive());
    // Equal descriptions stand in for comparing field by field, for the archive and the copy
    // alike.
    EXPECT_EQ(restored->description(), model->description());
    EXPECT_EQ(model->copy()->description(), model->description());
    // Input that is no dictionary still gives a model, equal to a default-built one, and not null.
    EXPECT_EQ(KVTSettings::modelObjectWithDictionary(Value("text"))->description(),
              KVTSettings().description());

    // The model form of the apply keeps the raw answer's text.
    Settings::sharedInstance().parseSettingsWithDict(json(R"({"BrowseApiAppId": "x"})"));
    // Taken after an answer in dictionary form, so there is a raw text for the model form to
    // preserve.
    auto before = Settings::sharedInstance().theDictDescription();
    Settings::sharedInstance().parseSettingsWithModel(*model);
    EXPECT_EQ(Settings::sharedInstance().theDictDescription(), before);
    // Everything else is still replaced: the model has no BrowseApiAppId, so "x" is cleared, while
    // its ShowSplash comes through.
    EXPECT_FALSE(Settings::sharedInstance().browseApiAppId());
    EXPECT_TRUE(Settings::sharedInstance().showSplash());
}
