/*
 * Checks what the app keeps on the device for an account: the e-mail and the touch flags in the
 * user defaults, the password in the keychain. The stored e-mail is the key to the password, so
 * reading or deleting one works only once an e-mail is set. The tests write through the facade or
 * directly to the store, then read back from the other side to see what was really kept.
 */
#include <gtest/gtest.h>

#include "Features/Account/KVTFacadeUser.h"
#include "Foundation/Helpers.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Security/Keychain.h"
#include "Shell/KVTFacadeAppDelegate.h"
#include "support/TestSupport.h"

using platform::UserDefaults;
using platform::Value;

namespace {

// Needs no server. The keychain is switched to memory so that the tests stay out of the real one.
class CredentialStoreTest : public kvttest::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        platform::Keychain::setSharedInMemory(true);
    }
    UserDefaults& defaults() { return UserDefaults::standard(); }
};

// An e-mail under the older key is decoded, moved to "kEmail" and its old entry removed, even if
// "kEmail" already holds another.
TEST_F(CredentialStoreTest, OlderEmailMigratesOnceAndWins) {
    // Text that can't be decoded is neither used nor removed: this holds for the empty text, for
    // "not base64!" and for the two bytes that aren't valid UTF-8. The newer key then decides, if
    // it is set.
    struct Case {
        std::optional<std::string> kvtLogin; // raw stored text
        std::optional<std::string> kEmail;
        std::optional<std::string> expected;
        bool kvtLoginStays;
    } cases[] = {
        {Helpers::encodeAString("old@kvt.test"), std::nullopt, "old@kvt.test", false},
        {Helpers::encodeAString("old@kvt.test"), "new@kvt.test", "old@kvt.test", false},
        {"", "new@kvt.test", "new@kvt.test", true},
        {"not base64!", "new@kvt.test", "new@kvt.test", true},
        {Helpers::encodeAString("\xff\xfe"), std::nullopt, std::nullopt, true},
        {std::nullopt, std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kvtLogin.value_or("(none)"));
        // Both keys must go, because a migration in an earlier case has written "kEmail".
        defaults().remove("KVTLogin");
        defaults().remove("kEmail");
        if (c.kvtLogin) defaults().set("KVTLogin", Value(*c.kvtLogin));
        if (c.kEmail) defaults().set("kEmail", Value(*c.kEmail));
        EXPECT_EQ(KVTFacadeUser::userEmail(), c.expected);
        EXPECT_EQ(!defaults().object("KVTLogin").isNil(), c.kvtLoginStays);
        if (c.expected) {
            // Reading is what triggers the move, so the result must now also be found under the
            // newer key.
            EXPECT_EQ(defaults().string("kEmail"), c.expected);
        }
    }
}

TEST_F(CredentialStoreTest, SavedPasswordNeedsSixGraphemes) {
    KVTFacadeUser::setUserEmailWithEmail("a@kvt.test");
    // Length is counted in visible characters. Five accented letters are ten code points but still
    // five characters, so they fail; six emoji pass.
    struct Case {
        const char* password;
        bool saved;
    } cases[] = {
        {"123456", true},
        {"12345", false},
        {"", false},
        {"e\xCC\x81" "e\xCC\x81" "e\xCC\x81" "e\xCC\x81" "e\xCC\x81", false}, // five letters with accents: ten code points
        {"\xF0\x9F\x91\x8D\xF0\x9F\x91\x8D\xF0\x9F\x91\x8D\xF0\x9F\x91\x8D\xF0\x9F\x91\x8D\xF0\x9F\x91\x8D", true},
    };
    for (const auto& c : cases) {
        KVTFacadeUser::saveUserCredentialsWithEmail("a@kvt.test", c.password);
        // The cases share one account, so "12345" after "123456" also shows that a short password
        // doesn't leave the earlier one counting as saved.
        EXPECT_EQ(KVTFacadeUser::isCredentialsSaved(), c.saved) << c.password;
    }
    KVTFacadeUser::saveUserCredentialsWithEmail("a@kvt.test", "second-pass");
    EXPECT_EQ(KVTFacadeUser::userCredentials(), "second-pass");
    // Saving again replaced the entry instead of adding another for the same address.
    EXPECT_EQ(platform::Keychain::shared().accounts(KVTFacadeUser::kCredentialService).size(), 1u);
}

TEST_F(CredentialStoreTest, WithoutAnEmailNothingIsReadOrRemoved) {
    KVTFacadeUser::saveUserCredentialsWithEmail("someone@kvt.test", "password-1");
    EXPECT_FALSE(KVTFacadeUser::userCredentials());
    KVTFacadeUser::deleteKeychain();
    // The password does exist, but with no e-mail stored there is no account to look it up or
    // delete it under.
    EXPECT_EQ(platform::Keychain::shared().accounts(KVTFacadeUser::kCredentialService).size(), 1u);

    KVTFacadeUser::setUserEmailWithEmail("someone@kvt.test");
    KVTFacadeUser::deleteKeychain();
    EXPECT_FALSE(KVTFacadeUser::userCredentials());
    EXPECT_EQ(defaults().string("kEmail"), "someone@kvt.test") << "the e-mail stays";
}

// Clears the passwords of all addresses, not just the current one, and then leaves a mark so that
// it happens once.
TEST_F(CredentialStoreTest, FirstStartRemovesEveryEarlierPassword) {
    KVTFacadeUser::setUserEmailWithEmail("current@kvt.test");
    KVTFacadeUser::saveUserCredentialsWithEmail("current@kvt.test", "password-1");
    KVTFacadeUser::saveUserCredentialsWithEmail("earlier@kvt.test", "password-2");
    KVTFacadeAppDelegate::deleteKeyChain();
    EXPECT_TRUE(platform::Keychain::shared().accounts(KVTFacadeUser::kCredentialService).empty());
    EXPECT_EQ(defaults().string("FirstRun"), "1strun");

    KVTFacadeUser::saveUserCredentialsWithEmail("current@kvt.test", "password-3");
    // The mark from the first call is now set, so this call must leave the new password alone.
    KVTFacadeAppDelegate::deleteKeyChain();
    EXPECT_EQ(KVTFacadeUser::userCredentials(), "password-3") << "only on the first start";
}

TEST_F(CredentialStoreTest, TouchIdFlagsStartOffAndPersist) {
    EXPECT_FALSE(KVTFacadeUser::getUserPromptedForTouchID());
    EXPECT_FALSE(KVTFacadeUser::getUserPreferenceToTouchID());
    KVTFacadeUser::setUserPromptedForTouchID();
    KVTFacadeUser::setUserPreferenceTouchIDWithResponse(true);
    // Read straight from the defaults, because renaming these keys would lose the answers users
    // have already given.
    EXPECT_TRUE(defaults().boolValue("DidPromptForTouch"));
    EXPECT_TRUE(defaults().boolValue("UserResponseToTouchPrompt"));
    // Answering no must overwrite an earlier yes.
    KVTFacadeUser::setUserPreferenceTouchIDWithResponse(false);
    EXPECT_FALSE(KVTFacadeUser::getUserPreferenceToTouchID());
}

} // namespace
