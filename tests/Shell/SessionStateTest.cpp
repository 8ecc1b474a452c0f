// Session state, the account-status answer, the Pellix switch and the
// stateless start-up facade.
#include <gtest/gtest.h>

#include "Account/AccountStatus.h"
#include "Features/Account/KVTFacadeUser.h"
#include "Foundation/Settings.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Net/CookieStore.h"
#include "Platform/Security/Keychain.h"
#include "Platform/Services/CrashReporter.h"
#include "Platform/UI/SystemServices.h"
#include "Shell/KVTFacadeAppDelegate.h"
#include "Shell/PellixHelper.h"
#include "Shell/SharedManager.h"
#include "support/TestSupport.h"

namespace shelltest {
namespace {

using platform::Value;

// Drives process-wide session state through shared singletons and static facades, with a reset
// session, reset settings, an in-memory keychain and an empty cookie store before each body.
// Status answers, taxonomy terms and links go in through static calls, and the tests read the
// effect back from the shared manager, posted notifications, user defaults or stored credentials.
// That state outlives a test object, so set-up has to clear it first; the tear-down empties
// cookies and settings again for whatever runs next in the process.
class SessionStateTest : public kvttest::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        SharedManager::sharedInstance().reset();
        Settings::sharedInstance().reset();
        platform::Keychain::setSharedInMemory(true);
        platform::CookieStore::shared().deleteAll();
    }
    void TearDown() override {
        platform::CookieStore::shared().deleteAll();
        Settings::sharedInstance().reset();
        PlatformTest::TearDown();
    }
};

TEST_F(SessionStateTest, AFreshProcessStartsEmpty) {
    auto& shared = SharedManager::sharedInstance();
    EXPECT_EQ(shared.deeplinkFullUrl(), "");
    EXPECT_EQ(shared.deepLinkQuery(), "");
    EXPECT_FALSE(shared.storeTitle().has_value());
    EXPECT_FALSE(shared.showPellixMenu());
    EXPECT_FALSE(shared.isDeepLink());
    EXPECT_FALSE(shared.isSignedIn());
    EXPECT_EQ(shared.bagCount(), 0);
    EXPECT_TRUE(shared.localyticsPushAttributes().isNil());
    EXPECT_FALSE(KVTFacadePushSettings::getDeviceToken().has_value());
    KVTFacadePushSettings::setDeviceToken("a1b2");
    EXPECT_EQ(KVTFacadePushSettings::getDeviceToken(), "a1b2");
}

TEST_F(SessionStateTest, TheAccountStatusAnswerSetsSignInAndBagAndPostsTheBadge) {
    platform::NotificationRecorder notifications;
    AccountStatus::postResponse(Value::dictionary({{"custState", 2}, {"bagItems", 3}, {"custId", "1234"}}));
    EXPECT_TRUE(SharedManager::sharedInstance().isSignedIn());
    EXPECT_EQ(SharedManager::sharedInstance().bagCount(), 3);
    auto badges = notifications.named("updateBadge");
    ASSERT_EQ(badges.size(), 1u);
    EXPECT_EQ(badges[0].userInfo.objectOrNilForKey("updateBadge").asString(), "3");

    // The server says signed out while the cookie says signed in: the ACCOUNT tab refreshes.
    platform::Cookie signIn;
    signIn.name = ".A";
    signIn.value = "token";
    signIn.domain = ".kvt.test";
    signIn.path = "/";
    platform::CookieStore::shared().setCookie(signIn);
    AccountStatus::postResponse(Value::dictionary({{"custState", 1}}));
    EXPECT_FALSE(SharedManager::sharedInstance().isSignedIn());
    // The second answer has no bagItems, and the count falls from 3 to 0 instead of keeping the
    // old number.
    EXPECT_EQ(SharedManager::sharedInstance().bagCount(), 0);
    // The recorder has been counting since before the first answer, so the two answers together
    // posted exactly one refresh.
    EXPECT_EQ(notifications.count("RefreshTableView"), 1u);
    EXPECT_EQ(notifications.named("updateBadge").back().userInfo.objectOrNilForKey("updateBadge").asString(), "0");

    AccountStatus::postResponse(Value("not a dictionary"));
    EXPECT_FALSE(SharedManager::sharedInstance().isSignedIn());
}

TEST_F(SessionStateTest, ThePellixSwitchFollowsTheTaxonomyIdsOfTheSettings) {
    Settings::sharedInstance().setPellixExperienceEnabled(true);
    Settings::sharedInstance().setPellixTaxonomyIds(std::vector<std::string>{"4101", "HF0035"});
    // Ids match without regard to case, and a term may go on after the id, as in "4101-shoes". The
    // id has to be whole and stand at the start: "41" is too short and "x-4101" has it too late.
    const std::vector<std::pair<std::optional<std::string>, bool>> cases = {
        {"4101", true}, {"hf0035?view=all", true}, {"4101-shoes", true}, {"41", false},
        {"x-4101", false}, {"", false}, {std::nullopt, false}};
    for (const auto& [term, on] : cases) {
        // The switch is first set to the opposite of the expected value, so a call that changed
        // nothing would fail its row.
        PellixHelper::setPellixSharedGlobal(!on);
        PellixHelper::shouldShowPellixExperience(term);
        EXPECT_EQ(PellixHelper::showPellix(), on) << term.value_or("(none)");
    }
    // The last row left the switch off, so this shows that even a listed id cannot turn it on
    // while the experience is disabled.
    Settings::sharedInstance().setPellixExperienceEnabled(false);
    PellixHelper::shouldShowPellixExperience("4101");
    EXPECT_FALSE(PellixHelper::showPellix());
}

TEST_F(SessionStateTest, TheFirstRunIsToldOnceAndTheKeychainIsWipedOnce) {
    // Asking changes the answer: the first call uses up the first run, so a caller that needs the
    // result twice has to keep it.
    EXPECT_TRUE(KVTFacadeAppDelegate::isFirstTimeAppRun());
    EXPECT_FALSE(KVTFacadeAppDelegate::isFirstTimeAppRun());

    KVTFacadeUser::setUserEmailWithEmail("shopper@example.test");
    KVTFacadeUser::saveUserCredentialsWithEmail("shopper@example.test", "first");
    // The wipe still happens although isFirstTimeAppRun() has already given its one true answer,
    // so the two do not share that state. Credentials saved between the first and second wipe
    // survive.
    KVTFacadeAppDelegate::deleteKeyChain();
    EXPECT_FALSE(KVTFacadeUser::userCredentials());
    EXPECT_EQ(platform::UserDefaults::standard().string("FirstRun"), "1strun");
    KVTFacadeUser::saveUserCredentialsWithEmail("shopper@example.test", "second");
    KVTFacadeAppDelegate::deleteKeyChain();
    EXPECT_EQ(KVTFacadeUser::userCredentials(), "second") << "a later start removes nothing";
}

TEST_F(SessionStateTest, AnAudioSessionFailureIsLoggedAndTheDebugFlagsAreRead) {
    platform::ConsoleCapture console;
    platform::AudioSession::shared().injectFailure("busy");
    KVTFacadeAppDelegate::pictureInPicture();
    EXPECT_EQ(console.countContaining("Audio session setCategory failed"), 1u);
    // The audio session is shared by the process, so the injected failure is taken out before
    // anything else uses it.
    platform::AudioSession::shared().injectFailure(std::nullopt);

    KVTFacadeAppDelegate::showDebugPanel();
    EXPECT_TRUE(platform::UserDefaults::standard().object("ShouldShowDebugPanel").isNil()) << "not a debug build";
}

TEST_F(SessionStateTest, OnlyLinksOfTwoCharactersOrMoreAreRouted) {
    KVTFacadeAppDelegate::readDeepLinkUrl("x");
    // Running the loop rules out a link that was merely queued: the address is still empty
    // afterwards.
    loop().runUntilIdle();
    EXPECT_EQ(SharedManager::sharedInstance().deeplinkFullUrl(), "");
    // "xy" would open the home page, whose tag empties the address; a product link keeps it.
    KVTFacadeAppDelegate::readDeepLinkUrl("kvtapp://product/1");
    EXPECT_EQ(SharedManager::sharedInstance().deeplinkFullUrl(), "") << "on the main queue, after the caller";
    loop().runUntilIdle();
    EXPECT_EQ(SharedManager::sharedInstance().deeplinkFullUrl(), "kvtapp://product/1");
}

} // namespace
} // namespace shelltest
