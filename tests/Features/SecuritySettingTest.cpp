/*
 * Checks the switch for fingerprint sign-in on the security setting screen. The switch reflects
 * two stored things, the preference and the saved password. Turning it off drops both but keeps
 * the email, while turning it on swaps the screen for a sign-in that saves the password and then
 * asks for the finger.
 */
#include <gtest/gtest.h>

#include "Features/Account/SecuritySetting/KVTSecuritySettingViewController.h"
#include "Platform/Security/Keychain.h"
#include "SignInFixture.h"

namespace {

class SecuritySettingTest : public accounttest::SignInTest {
protected:
    // Makes a new screen on each call, so that the switch is set from what is stored at that
    // moment.
    std::shared_ptr<KVTSecuritySettingViewController> openSetting() {
        auto screen = std::make_shared<KVTSecuritySettingViewController>();
        selected()->pushViewController(screen, false);
        loop().runUntilIdle();
        return screen;
    }
};

TEST_F(SecuritySettingTest, SwitchShowsASavedPasswordWithThePreference) {
    // Both halves are needed: a saved password without the preference shows off, and so does the
    // preference without a password. The stored "12345" shows off as well, so just any saved text
    // is not enough.
    struct Case {
        const char* saved;
        bool preference, on;
    } cases[] = {{"saved-pass", true, true}, {"12345", true, false}, {"saved-pass", false, false}, {nullptr, true, false}};
    KVTFacadeUser::setUserEmailWithEmail(kShopper);
    for (const auto& c : cases) {
        // Without the delete, the row that saves nothing would still see a password from an
        // earlier row.
        KVTFacadeUser::deleteUserCredentialsWithEmail(kShopper);
        if (c.saved) KVTFacadeUser::saveUserCredentialsWithEmail(kShopper, c.saved);
        KVTFacadeUser::setUserPreferenceTouchIDWithResponse(c.preference);
        EXPECT_EQ(openSetting()->enableTouchIDSwitchField()->isOn(), c.on) << (c.saved ? c.saved : "none");
    }
}

TEST_F(SecuritySettingTest, OffDeletesThePasswordAndKeepsTheEmail) {
    KVTFacadeUser::setUserEmailWithEmail(kShopper);
    KVTFacadeUser::saveUserCredentialsWithEmail(kShopper, "saved-pass");
    KVTFacadeUser::setUserPreferenceTouchIDWithResponse(true);
    auto screen = openSetting();
    screen->enableTouchIDSwitchField()->simulateToggle();
    EXPECT_FALSE(KVTFacadeUser::getUserPreferenceToTouchID());
    EXPECT_FALSE(KVTFacadeUser::userCredentials());
    EXPECT_EQ(KVTFacadeUser::userEmail(), kShopper);
    EXPECT_FALSE(openSetting()->enableTouchIDSwitchField()->isOn());
}

TEST_F(SecuritySettingTest, OnLeadsThroughASignInThatSavesAndAsksForTheFinger) {
    // No automatic answer is set, so the prompt stays open and can be checked at the end.
    fingerprintReader(true);
    auto screen = openSetting();
    // Counts the screens under the setting screen. Sign-in must end up directly on top of them:
    // with one below, the depth is 2 before and 2 after, not 3.
    const auto below = depth(AppDelegate::kAccountTab) - 1;
    screen->enableTouchIDSwitchField()->simulateToggle();
    EXPECT_TRUE(KVTFacadeUser::getUserPreferenceToTouchID());
    auto signIn = top<KVTLogInViewController>(AppDelegate::kAccountTab);
    ASSERT_TRUE(signIn);
    EXPECT_EQ(signIn->sourceLink(), "SecuritySetting");
    EXPECT_EQ(depth(AppDelegate::kAccountTab), below + 1) << "the setting screen left the stack";
    EXPECT_TRUE(signIn->savePasswordSwitch()->isHidden());

    type(signIn, kShopper, kPassword);
    // The local variable signIn hides the fixture's method of the same name, hence this->.
    this->signIn(signIn);
    EXPECT_EQ(signIn->sourceLink(), "") << "used";
    EXPECT_EQ(KVTFacadeUser::userCredentials(), kPassword) << "saved with the switch off";
    EXPECT_TRUE(platform::Biometrics::shared().isPrompting()) << "the finger is asked at once";
    EXPECT_EQ(top<KVTLogInViewController>(AppDelegate::kAccountTab), signIn) << "no routing yet";
}

} // namespace
