/*
 * Checks how a launch settles the app's version, server addresses and browse credentials, then how
 * addresses are repaired, image servers picked and layout URLs built. The fixture's launch()
 * stands for one app start: the upgrade check, then the server update. State passes between
 * launches through the stored defaults and the keychain, while URLManager holds the values of the
 * running process. A test that needs a fresh process therefore resets URLManager before launching
 * again. Expected addresses are read from the configuration, so the tests follow its values.
 */
#include <gtest/gtest.h>

#include "Foundation/BrowsePasswordStore.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTEnvironment.h"
#include "Foundation/KVTFacadeAppSettings.h"
#include "Foundation/Settings.h"
#include "Foundation/URLManager.h"
#include "Platform/Core/Configuration.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/Paths.h"
#include "Platform/Security/Keychain.h"
#include "support/TestSupport.h"

using platform::UserDefaults;
using platform::Value;

namespace {
// Builds a dotted key, so env("QA4", "api") reads environments.QA4.api.
std::string env(const std::string& name, const char* which) {
    return platform::Configuration::shared().string("environments." + name + "." + which);
}
} // namespace

class EnvironmentTest : public kvttest::PlatformTest {
protected:
    // URLManager is a singleton, so values left by an earlier test would otherwise be seen here.
    // The in-memory keychain is chosen before a test can launch and store a password.
    void SetUp() override {
        PlatformTest::SetUp();
        platform::Keychain::setSharedInMemory(true);
        URLManager::sharedInstance().reset();
    }
    // The upgrade check has to run first: it may wipe the stored server choice, and the server
    // update then works from what is left.
    void launch() {
        Helpers::upgradeCheck();
        Helpers::updateKVTServers();
    }
    UserDefaults& defaults() { return UserDefaults::standard(); }
};

TEST_F(EnvironmentTest, FirstLaunchStoresVersionAndProductionDefaults) {
    launch();
    auto m = URLManager::sharedInstance().snapshot();
    auto credentials = KVTEnvironment::defaultCredentials();
    EXPECT_EQ(defaults().string("version").value(), platform::Bundle::version());
    EXPECT_EQ(m.apiserver.value(), env("PROD", "api"));
    EXPECT_EQ(m.browseserver.value(), env("PROD", "browse"));
    EXPECT_EQ(m.browseUsername.value(), credentials.username);
    EXPECT_EQ(m.browsePassword.value(), credentials.password);
    EXPECT_EQ(defaults().string("APIServer").value(), env("PROD", "api"));
    EXPECT_EQ(defaults().string("BrowseUserName").value(), credentials.username);
    // The password is kept in the keychain, never in the defaults.
    EXPECT_TRUE(defaults().object("BrowsePassword").isNil());
    EXPECT_EQ(BrowsePasswordStore::load().value(), credentials.password);
}

TEST_F(EnvironmentTest, UpgradeOverStoredQA1WipesDefaultsAndReturnsToProduction) {
    launch();
    KVTEnvironment::setServer("QA1");
    defaults().set("SearchHistory", Value::array({"lamp"}));
    defaults().set("RevewPromptEligible01232014", "yes");
    ASSERT_EQ(KVTEnvironment::getServer(), KVTEnvironment::QA1);

    // A changed version with the defaults kept is what marks an upgrade. Resetting URLManager
    // drops the QA1 addresses held in memory, so the values checked below come from the new
    // launch.
    platform::Bundle::overrideVersion("999999");
    URLManager::sharedInstance().reset();
    launch();
    auto m = URLManager::sharedInstance().snapshot();
    EXPECT_EQ(m.apiserver.value(), env("PROD", "api"));
    EXPECT_EQ(m.browseUsername.value(), KVTEnvironment::defaultCredentials().username);
    EXPECT_EQ(m.browsePassword.value(), KVTEnvironment::defaultCredentials().password);
    EXPECT_TRUE(defaults().object("SearchHistory").isNil());
    EXPECT_TRUE(defaults().object("RevewPromptEligible01232014").isNil());
    EXPECT_EQ(defaults().string("version").value(), "999999");
    EXPECT_EQ(KVTEnvironment::getServerString().value(), "PROD");
}

TEST_F(EnvironmentTest, LocalHttpBecomesHttpsAtTheNextLaunch) {
    launch();
    platform::NotificationRecorder recorder;
    KVTEnvironment::setServer("LOCAL");
    EXPECT_EQ(recorder.count("DidSelectHomeOnTabBar"), 1u);
    EXPECT_EQ(URLManager::sharedInstance().apiserver().value(), env("LOCAL", "api"));
    EXPECT_EQ(URLManager::sharedInstance().browseUsername().value(), KVTEnvironment::environmentCredentials().username);
    ASSERT_EQ(env("LOCAL", "api").rfind("http://", 0), 0u);

    // The version has not changed, so this launch keeps the LOCAL choice and rewrites just the
    // scheme.
    launch();
    std::string https = "https://" + env("LOCAL", "api").substr(7);
    EXPECT_EQ(URLManager::sharedInstance().apiserver().value(), https);
    EXPECT_EQ(KVTEnvironment::getServer(), KVTEnvironment::LOCAL);

    // An address without a scheme, set directly in the defaults, is picked up at launch and
    // completed with "https:", its path kept.
    defaults().set("APIServer", "//www.elsewhere.test/path");
    launch();
    EXPECT_EQ(URLManager::sharedInstance().apiserver().value(), "https://www.elsewhere.test/path");
}

TEST_F(EnvironmentTest, PlainBrowsePasswordInDefaultsMovesToKeychain) {
    defaults().set("BrowsePassword", "oldpw");
    launch();
    EXPECT_TRUE(defaults().object("BrowsePassword").isNil());
    EXPECT_EQ(URLManager::sharedInstance().browsePassword().value(), "oldpw");
}

TEST_F(EnvironmentTest, APlainBrowsePasswordTheKeychainDoesNotTakeStaysForTheNextLaunch) {
    // The password must go to the real store here, so that the simulated full disk can make the
    // save fail.
    platform::Keychain::setSharedInMemory(false);
    defaults().set("BrowsePassword", "oldpw");
    platform::ConsoleCapture console;
    platform::simulateFullDisk(true);
    launch();
    platform::simulateFullDisk(false);
    // The plain copy may be removed only after the keychain has accepted it; removing it earlier
    // would lose the user's password.
    EXPECT_EQ(defaults().string("BrowsePassword").value_or(""), "oldpw");
    EXPECT_GE(console.countContaining("Keychain save failed"), 1u);
    // This run still has a password to browse with.
    EXPECT_EQ(URLManager::sharedInstance().browsePassword().value_or(""), KVTEnvironment::defaultCredentials().password);

    // Drops the default password that the failed run fell back to, so the second launch has to
    // fetch the stored one.
    URLManager::sharedInstance().reset();
    launch();
    EXPECT_TRUE(defaults().object("BrowsePassword").isNil());
    EXPECT_EQ(URLManager::sharedInstance().browsePassword().value_or(""), "oldpw");
}

TEST_F(EnvironmentTest, ServerListsAndDetails) {
    launch();
    // The current server is left out of the list. PROD is missing while it is active and appears
    // at the end once LAB has been chosen below.
    EXPECT_EQ(KVTEnvironment::getAvailableServer(), (std::vector<std::string>{"QA1", "QA4", "ALPHA", "LOCAL", "LAB"}));
    // Empty, lower-case and unknown names all resolve to the production details instead of
    // failing.
    for (const char* name : {"PROD", "", "prod", "nonsense"}) {
        Value d = KVTEnvironment::getServerDetails(name);
        EXPECT_EQ(d.objectForKey("APIServer").asString(), env("PROD", "api")) << name;
        EXPECT_EQ(d.objectForKey("BrowseServer").asString(), env("PROD", "browse")) << name;
    }
    EXPECT_EQ(KVTEnvironment::getServerDetails("QA4").objectForKey("APIServer").asString(), env("QA4", "api"));
    // Type numbers end at 5, LAB; 6 is the first one past the end and gives an empty optional.
    EXPECT_FALSE(KVTEnvironment::typeDisplayName(6).has_value());
    EXPECT_EQ(KVTEnvironment::typeDisplayName(5).value(), "LAB");
    KVTEnvironment::setServer("LAB");
    EXPECT_EQ(KVTEnvironment::getServer(), KVTEnvironment::LAB);
    EXPECT_EQ(KVTEnvironment::getAvailableServer().back(), "PROD");
}

TEST_F(EnvironmentTest, SchemeFixAndRecipes) {
    // A leading "//" gains "https:", and so does a bare host, without slashes being added. Each
    // "http:" is replaced, including the one inside the query of the third case.
    const std::pair<const char*, const char*> prefix[] = {
        {"//host/path", "https://host/path"},
        {"host/path", "https:host/path"},
        {"http://a/b?u=http://c", "https://a/b?u=https://c"},
        {"https://a", "https://a"},
    };
    for (const auto& [in, out] : prefix) EXPECT_EQ(DecodeHelper::preFixURL(in), out);
    // Both placeholders are filled and the scheme is completed in one call. An address without a
    // placeholder, as in the next check, still gets its scheme changed.
    EXPECT_EQ(DecodeHelper::replaceRecipe("//img/#RECIPE#/x/#RECIPE#", "pd150"), "https://img/pd150/x/pd150");
    EXPECT_EQ(DecodeHelper::replaceRecipe("http://img/x.jpg", "pd150"), "https://img/x.jpg");
    EXPECT_EQ(DecodeHelper::decodeURLString("https://i/$size$.jpg", "$size$", "big").value(), "https://i/big.jpg");
    EXPECT_FALSE(DecodeHelper::decodeURLString("not a url", "x", "y").has_value());
}

TEST_F(EnvironmentTest, ImageServerChosenByLastDigitOfMD5) {
    Settings::sharedInstance().setImageServers("s1", "s2", "s3", "s4");
    // MD5("abc") = 900150983cd24fb0d6963f7d28e17f72: last digit 2 -> the third server.
    EXPECT_EQ(Helpers::imagePathForImageName("abc"), "https://s3/is/image/Tamberlyn/abc");
    // The name with a query lands on the same server as the bare name, and the query stays in the
    // address.
    EXPECT_EQ(Helpers::imagePathForImageName("abc?wid=300"), "https://s3/is/image/Tamberlyn/abc?wid=300");
    EXPECT_EQ(Helpers::imageWithUrl(std::string("//img/#RECIPE#"), "prodGrid"), "https://img/prodGrid");
    Settings::sharedInstance().reset();
}

TEST_F(EnvironmentTest, LayoutApiUrlCarriesPreviewDateAndABId) {
    EXPECT_EQ(LayoutApiBuilder::buildLayoutApiUrl("https://x/api/page-layout/home"), "https://x/api/page-layout/home");
    // The preview date is written in the machine's zone. Pinning that to UTC makes the 14:30 set
    // below, converted by timegm as UTC, come out as 14:30; tzset makes the C library take up the
    // new value.
    setenv("TZ", "UTC", 1);
    tzset();
    std::tm tm{};
    tm.tm_year = 2017 - 1900;
    // tm_mon counts from zero, so 2 is March.
    tm.tm_mon = 2;
    tm.tm_mday = 5;
    tm.tm_hour = 14;
    tm.tm_min = 30;
    KVTFacadeAppSettings::setPreviewDate(std::chrono::system_clock::from_time_t(timegm(&tm)));
    // The month has no leading zero, the day has two digits, and the space is escaped as %20 while
    // slashes and colon stay as they are.
    EXPECT_EQ(LayoutApiBuilder::buildLayoutApiUrl("https://x/p"), "https://x/p?preview_dt=3/05/2017%2014:30");
    KVTFacadeAppSettings::setABTestID("4");
    // The address already has a query, so the parameters join with "&" where the previous check
    // needed "?".
    EXPECT_EQ(LayoutApiBuilder::buildLayoutApiUrl("https://x/p?skip=0"),
              "https://x/p?skip=0&preview_dt=3/05/2017%2014:30&ab_cd=4");
    // An empty test ID counts as none: ab_cd disappears from the address along with the preview
    // date.
    KVTFacadeAppSettings::setABTestID("");
    KVTFacadeAppSettings::resetPreviewDate();
    EXPECT_EQ(LayoutApiBuilder::buildLayoutApiUrl("https://x/p"), "https://x/p");
    EXPECT_EQ(KVTFacadeAppSettings::versionLabel().back(), ' ');
    unsetenv("TZ");
    tzset();
}
