/*
 * Checks how a login is kept between runs: the account goes base64-encoded into the user defaults,
 * the password into the keychain. The first test saves both, reloads the defaults from their file
 * to stand for a later run, reads both back, then replaces and deletes the password. The second
 * writes raw values under the account's defaults key and checks which of them decode.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Foundation/Helpers.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Security/Keychain.h"
#include "support/TestSupport.h"

using platform::UserDefaults;
using platform::Value;
namespace fs = std::filesystem;

class HelpersLoginTest : public kvttest::PlatformTest {};

TEST_F(HelpersLoginTest, SavedLoginRoundTripsThroughDefaultsAndKeychain) {
    // Before any save the account still holds a value while the password is nullopt, so callers
    // cannot test both the same way.
    EXPECT_EQ(Helpers::retrieveAccount(), std::optional<std::string>(""));
    EXPECT_FALSE(Helpers::retrievePassword());

    Helpers::saveAccount("jos\u00e9@kvt.test");
    Helpers::savePassword("Pass word 1!");
    EXPECT_EQ(UserDefaults::standard().string("KVTLogin"), std::optional<std::string>("am9zw6lAa3Z0LnRlc3Q="));

    // A later run: defaults read back from their file, keychain from its store.
    UserDefaults::resetStandard(UserDefaults::standard().file());
    EXPECT_EQ(Helpers::retrieveAccount(), std::optional<std::string>("jos\u00e9@kvt.test"));
    EXPECT_EQ(Helpers::retrievePassword(), std::optional<std::string>("Pass word 1!"));
    EXPECT_EQ(platform::Keychain::shared().accounts("KVTLogin"), std::vector<std::string>{"password"});

    // The password is nowhere on disk in the clear.
    for (const auto& entry : fs::recursive_directory_iterator(dataRoot())) {
        if (!entry.is_regular_file()) continue;
        EXPECT_EQ(platform::readFile(entry.path()).value_or("").find("Pass word 1!"), std::string::npos)
            << entry.path();
    }

    // Saving again replaces the stored password; no delete is needed in between.
    Helpers::savePassword("second");
    EXPECT_EQ(Helpers::retrievePassword(), std::optional<std::string>("second"));
    Helpers::deletePassword();
    EXPECT_FALSE(Helpers::retrievePassword());
    Helpers::deletePassword(); // nothing left: still fine
}

TEST_F(HelpersLoginTest, StoredAccountThatDoesNotDecodeGivesNil) {
    struct Case {
        Value stored;
        std::optional<std::string> account;
    };
    // A value must pass two checks, base64 and then UTF-8. "c2hvcHBlcg" has 10 characters, not a
    // multiple of four, and fails the first; "/w==" decodes to the single byte 0xFF, which UTF-8
    // never uses, and fails the second.
    const Case cases[] = {
        {Value("not base64!"), std::nullopt},
        {Value("c2hvcHBlcg"), std::nullopt},    // not whole groups of four
        {Value("c2hv=HBlcg=="), std::nullopt},  // padding in the middle
        {Value("/w=="), std::nullopt},          // decodes, but not UTF-8
        {Value(""), std::string()},
        {Value("c2hvcHBlcg=="), std::string("shopper")},
    };
    for (const auto& c : cases) {
        UserDefaults::standard().set("KVTLogin", c.stored);
        EXPECT_EQ(Helpers::retrieveAccount(), c.account) << c.stored.description();
    }
    EXPECT_EQ(Helpers::encodeAString(""), "");
    EXPECT_EQ(Helpers::decodeAString(Helpers::encodeAString("a\nb")), std::optional<std::string>("a\nb"));
}
