#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Shell/AppBinaryFixture.h"

namespace {

class AccountProgramTest : public shelltest::AppBinaryTest {
protected:
    void resetAccounts() {
        sampleServer().post("/test/accounts/reset");
    }

    std::string passwordFile(const std::string& password) {
        auto file = dataRoot() / "password.txt";
        std::ofstream(file) << password << "\n";
        return file.string();
    }
};

TEST_F(AccountProgramTest, SignInModePrintsTheRecordWithoutThePassword) {
    sampleServer().post("/test/accounts/reset");

    std::string out = runApp("account signin shopper@kvt.test", passwordFile("wrong-password"));
    EXPECT_NE(status_, 0);
    EXPECT_NE(out.find("success      NO"), std::string::npos) << out;
    EXPECT_NE(out.find("signed in: NO"), std::string::npos) << out;

    out = runApp("account signin shopper@kvt.test", passwordFile("Sample-Pass-2024"));
    EXPECT_EQ(status_, 0) << out;
    EXPECT_NE(out.find("success      YES"), std::string::npos) << out;
    EXPECT_NE(out.find("email        shopper@kvt.test"), std::string::npos) << out;
    EXPECT_NE(out.find("signed in: YES"), std::string::npos) << out;
    EXPECT_EQ(out.find("Sample-Pass-2024"), std::string::npos) << "the password is never printed";
}

// A field being edited on a page that leaves the screen stops being edited:
// the keyboard goes down with the page, `type` finds no field behind it, and
// the field is edited again only once tapped.
TEST_F(AccountProgramTest, LeavingTheSignInFormPutsTheKeyboardAway) {
    const std::string out = runSteps(
        "tab ACCOUNT\ntap \"Email Address\"\ntype shopper@kvt.test\ntab SHOP\ntype more\ntab ACCOUNT\n"
        "tap \"Email Address\"\nopen kvtapp://product/K100012\n");
    EXPECT_NE(out.find("\n! no field is being edited on LayoutViewController"), std::string::npos) << out;
    const std::pair<std::string, bool> keyboardAfter[] = {
        {"tap \"Email Address\"", true}, {"type shopper@kvt.test", true}, {"tab SHOP", false}, {"tab ACCOUNT", false},
        {"tap \"Email Address\"", true}, {"open kvtapp://product/K100012", false}};
    auto screens = screensByStep(out);
    std::size_t at = 1; // after start-up and the first "tab ACCOUNT"
    for (const auto& [step, up] : keyboardAfter) {
        while (at < screens.size() && screens[at].first != platform::escapeText(step)) ++at;
        ASSERT_LT(at, screens.size()) << "no screen after " << step << "\n" << out;
        EXPECT_EQ(screens[at].second.find("\nKeyboard up\n") != std::string::npos, up) << step << "\n" << screens[at].second;
        if (step == "tab ACCOUNT") {
            EXPECT_NE(screens[at].second.find("field \"Email Address\"\n"), std::string::npos) << "not edited\n" << screens[at].second;
        }
        ++at;
    }
}

// A shopper on the ACCOUNT tab of a device with a fingerprint reader: signs in,
// takes the fingerprint offer, changes the password and signs out.
TEST_F(AccountProgramTest, SignInTakeTheFingerprintOfferChangeThePasswordSignOut) {
    sampleServer().post("/test/accounts/reset");
    configPatch["biometrics"] = {{"available", true}, {"enrolled", true}, {"passcode", true}, {"answer", "success"}};

    const std::string out = runSteps(
        "tab ACCOUNT\n"
        "tap \"Email Address\"\ntype shopper@kvt.test\ntap Password\ntype Sample-Pass-2024\ntap \"Secure Sign In\"\n"
        "wait \"Would you like to use your fingerprint\"\ntap YES\n"
        "tab ACCOUNT\ntap \"Security Settings\"\n"
        "tap \"Change Password\"\ntap \"Current Password\"\ntype Sample-Pass-2024\n"
        "tap \"New Password\"\ntype Fresh-Pass-2025!\ntap \"Repeat New Password\"\ntype Fresh-Pass-2025!\n"
        "tap \"Save Changes\"\nwait \"Your Password has been updated!\"\ntap CONTINUE\n"
        "tab ACCOUNT\ntap \"Change Email\"\ntap \"Sign Out\"\ntab ACCOUNT\n");
    EXPECT_EQ(WEXITSTATUS(status_), 0) << out;
    EXPECT_EQ(out.find("\n! "), std::string::npos) << "no step failed\n" << out;
    expectScreens(out, {
        {"tab ACCOUNT", {"row \"Sign In\" [selected]", "KVTLogInViewController \"Sign In\"", "field \"Email Address\""}},
        // What is typed into a password field is masked in the step's heading too.
        {"type ****************", {"field \"shopper@kvt.test\"", "field \"****************\" [selected]"}},
        {"tap \"Secure Sign In\"", {"AlertController \"Secure Account Sign In\" \"Would you like to use your fingerprint"}},
        {"tap YES", {"tab 0 \"SHOP\" [selected]"}},
        {"tab ACCOUNT", {"button \"Sign Out\"", "row \"Security Settings\"", "row \"Change Password\""}},
        // The offer's YES saved the password: fingerprint sign-in is on.
        {"tap \"Security Settings\"", {"switch \"Touch ID Sign In\" on"}},
        {"tap \"Change Password\"", {"KVTChangePasswordViewController", "field \"Current Password\"", "text \"Password Strength:"}},
        {"tap \"Save Changes\"", {"\"Your Password has been updated!\" [0:CONTINUE]"}},
        {"tab ACCOUNT", {"button \"Sign Out\""}},
        {"tap \"Change Email\"", {"field \"New Email Address\"", "field \"Repeat New Email Address\""}},
        {"tab ACCOUNT", {"row \"Sign In\"", "row \"My Alerts\""}},
    });
    EXPECT_FALSE(sampleServer().requestsTo("/signin").empty());
    for (const char* secret : {"Sample-Pass-2024", "Fresh-Pass-2025!"})
        EXPECT_EQ(out.find(secret), std::string::npos) << secret << " shown in the output";
}

// Signed in, the account's pages agree with its status: "My Alerts | 2" lists
// two alerts, Order Status greets the shopper instead of offering the sign-in,
// and the bag holds the items its badge counts.
TEST_F(AccountProgramTest, SignedInTheAlertsOrdersAndBagAgreeWithTheAccount) {
    resetAccounts();
    const std::string out = runSteps(
        "tab ACCOUNT\n"
        "tap \"Email Address\"\ntype shopper@kvt.test\ntap Password\ntype Sample-Pass-2024\ntap \"Secure Sign In\"\n"
        "tab ACCOUNT\ntap \"My Alerts\"\nwait \"You have\"\ntap \"Order Status\"\nwait \"Your orders\"\n"
        "tab BAG\nwait \"items in your bag\"\n");
    EXPECT_EQ(WEXITSTATUS(status_), 0) << out;
    EXPECT_EQ(out.find("\n! "), std::string::npos) << "no step failed\n" << out;
    expectScreens(out, {
        {"tab ACCOUNT", {"row \"Sign In\""}},
        {"tab ACCOUNT", {"row \"My Alerts | 2\""}},
        {"wait \"You have\"", {"You have 2 alerts.", "text \"Back in stock: Harbor Walnut Serum\"",
                                "text \"Price drop: Luxe Satin Moisturizer, now $168.95 (was $184.00)\""}},
        {"wait \"Your orders\"", {"url=" + sampleServer().apiBase() + "/account/orders", "Signed in as Alex."}},
        {"wait \"items in your bag\"", {"tab 3 \"BAG\" [selected] badge=3", "3 items in your bag.", "Subtotal: $212.85"}},
    });
    for (const auto& [step, screen] : screensByStep(out))
        if (step == platform::escapeText("wait \"Your orders\"") || step == platform::escapeText("wait \"items in your bag\"")) {
            EXPECT_EQ(screen.find("Sign in to check out"), std::string::npos) << "signed in already\n" << screen;
        }
}

// The older sign-in screen, which no tablet screen leads to, through its opener's step.
TEST_F(AccountProgramTest, TheOlderSignInOpensThroughItsOpenerAndSignsIn) {
    sampleServer().post("/test/accounts/reset");

    const std::string out = runSteps(
        "older signin\ntap \"Email Address or Phone Number\"\ntype shopper@kvt.test\ntap Password\n"
        "type Sample-Pass-2024\ntap \"Sign In Now\"\n");
    EXPECT_EQ(WEXITSTATUS(status_), 0) << out;
    EXPECT_EQ(out.find("\n! "), std::string::npos) << "no step failed\n" << out;
    expectScreens(out, {
        {"older signin", {"tab 4 \"ACCOUNT\" [selected]", "LoginViewController \"Sign In\"", "button \"Sign In Now\"",
                          "button \"New Customer? Create Account\""}},
        {"type shopper@kvt.test", {"field \"shopper@kvt.test\""}},
        {"tap \"Sign In Now\"", {"tab 0 \"SHOP\" [selected]"}},
    });
    EXPECT_FALSE(sampleServer().requestsTo("/signin").empty());
}

// On a device with a fingerprint reader: a new account on the older form
// (the fingerprint question answered No), then the older sign-in offers
// Touch ID (Yes), and the older security settings show it on and turn it off.
TEST_F(AccountProgramTest, OlderCreateAccountThenTheSignInOfferThenSecuritySettings) {
    resetAccounts();
    configPatch["biometrics"] = {{"available", true}, {"enrolled", true}, {"passcode", true}};
    const std::string out = runSteps(
        "older signin\ntap \"New Customer? Create Account\"\n"
        "tap \"First Name\"\ntype Pat\ntap \"Last Name\"\ntype Lee\ntap \"Email Address\"\ntype pat@kvt.test\n"
        "tap \"Phone Number\"\ntype 5550100123\ntap outside\ntap Password\ntype New-Pass-2025\n"
        "tap \"Confirm Password\"\ntype New-Pass-2025\ntap \"Create Account\"\n"
        "wait Congratulations\ntap Ok\nwait \"Would you like to use your fingerprint\"\ntap No\n"
        "older signin\ntap \"Email Address or Phone Number\"\ntype pat@kvt.test\ntap Password\ntype New-Pass-2025\n"
        "tap \"Sign In Now\"\nwait \"Would you like to use your fingerprint\"\ntap Yes\n"
        "older security\ntap \"Enable Touch ID\"\nolder security\n");
    EXPECT_EQ(WEXITSTATUS(status_), 0) << out;
    EXPECT_EQ(out.find("\n! "), std::string::npos) << "no step failed\n" << out;
    expectScreens(out, {
        {"tap \"New Customer? Create Account\"", {"CreateAccountViewController", "field \"First Name\""}},
        {"type 5550100123", {"field \"(555)010-0123\" [selected]", "Keyboard up"}},
        {"tap outside", {"field \"(555)010-0123\"\n"}},
        {"type *************", {"progress "}},
        {"wait Congratulations", {"Congratulations! You have successfully created your KVT account."}},
        {"tap No", {"tab 0 \"SHOP\" [selected]"}},
        {"tap \"Sign In Now\"", {"Would you like to use your fingerprint"}},
        {"tap Yes", {"tab 0 \"SHOP\" [selected]"}},
        {"older security", {"SecuritySettingsViewController", "switch \"Enable Touch ID\" on"}},
        {"older security", {"switch \"Enable Touch ID\" off"}},
    });
    EXPECT_EQ(sampleServer().requestsTo("/account/register").size(), 1u);
    for (const auto& [step, screen] : screensByStep(out)) {
        if (step == "tap outside") {
            EXPECT_EQ(screen.find("Keyboard up"), std::string::npos) << screen;
        }
    }
}

// Touch ID turned on from the older security settings with the save switch
// off: the sign-in keeps the password (sealed), so the fingerprint that
// follows signs in again instead of asking to set Touch ID up.
TEST_F(AccountProgramTest, OlderSecuritySettingsTurnTouchIdOnWithTheSaveSwitchOff) {
    resetAccounts();
    configPatch["biometrics"] = {{"available", true}, {"enrolled", true}, {"passcode", true}, {"answer", "success"}};
    const std::string out = runSteps(
        "older security\ntap \"Enable Touch ID\"\n"
        "tap \"Email Address or Phone Number\"\ntype shopper@kvt.test\ntap Password\ntype Sample-Pass-2024\n"
        "tap \"Sign In Now\"\nolder security\n");
    EXPECT_EQ(WEXITSTATUS(status_), 0) << out;
    EXPECT_EQ(out.find("\n! "), std::string::npos) << "no step failed\n" << out;
    expectScreens(out, {
        // The save switch is off (as on every first sign-in) and hidden here.
        {"tap \"Enable Touch ID\"", {"LoginViewController \"Sign In\""}},
        {"tap \"Sign In Now\"", {"tab 0 \"SHOP\" [selected]"}},
        {"older security", {"switch \"Enable Touch ID\" on"}},
    });
    EXPECT_EQ(out.find("to enable Touch ID for easy sign-in"), std::string::npos) << "no set-up question\n" << out;
    EXPECT_EQ(sampleServer().requestsTo("/signin").size(), 2u) << "typed, then by fingerprint";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dataRoot() / "app")) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find("Sample-Pass-2024"), std::string::npos) << entry.path() << " holds the password";
    }
}

// After a restart the pane's sign-in screen asks for the finger at once and
// signs in with the password kept by the last run; like every sign-in from
// the pane it then goes home, and the next visit shows the signed-in rows.
TEST_F(AccountProgramTest, FingerprintSignInAfterARestart) {
    resetAccounts();
    configPatch["biometrics"] = {{"available", true}, {"enrolled", true}, {"passcode", true}, {"answer", "success"}};
    std::string out = runSteps(
        "tab ACCOUNT\n"
        "tap \"Email Address\"\ntype shopper@kvt.test\ntap Password\ntype Sample-Pass-2024\ntap \"Secure Sign In\"\n"
        "wait \"Would you like to use your fingerprint\"\ntap YES\n");
    ASSERT_EQ(WEXITSTATUS(status_), 0) << out;
    ASSERT_EQ(sampleServer().requestsTo("/signin").size(), 1u);

    out = runSteps("tab ACCOUNT\ntab ACCOUNT\n");
    EXPECT_EQ(WEXITSTATUS(status_), 0) << out;
    EXPECT_EQ(out.find("\n! "), std::string::npos) << "no step failed\n" << out;
    expectScreens(out, {
        {"after start-up", {"tab 4 \"ACCOUNT\"\n"}},
        {"tab ACCOUNT", {"tab 0 \"SHOP\" [selected]"}},
        {"tab ACCOUNT", {"tab 4 \"ACCOUNT\" [selected]", "button \"Sign Out\"", "switch \"Touch ID Sign In\" on"}},
    });
    EXPECT_EQ(sampleServer().requestsTo("/signin").size(), 2u) << "the fingerprint's sign-in";
}

// The hint road: a forgotten password shows the hint, and the new password
// goes out by e-mail to the account the request named.
TEST_F(AccountProgramTest, OlderHintRoadToAReset) {
    resetAccounts();
    const std::string out = runSteps(
        "older signin\ntap \"Email Address or Phone Number\"\ntype shopper@kvt.test\ntap \"Forgot Password?\"\n"
        "wait \"the color of the sky\"\ntap \"Create New Password\"\nwait \"Your new password will be emailed to\"\n"
        "tap OK\n");
    EXPECT_EQ(WEXITSTATUS(status_), 0) << out;
    EXPECT_EQ(out.find("\n! "), std::string::npos) << "no step failed\n" << out;
    expectScreens(out, {
        {"wait \"the color of the sky\"", {"ShowHintViewController", "We'll email you at shopper@kvt.test"}},
        {"wait \"Your new password will be emailed to\"", {"Your new password will be emailed to: shopper@kvt.test"}},
        {"tap OK", {"ShowHintViewController"}},
    });
    EXPECT_EQ(sampleServer().requestsTo("/account/email-password").size(), 1u);
}

// Changes on the older forms, each after its own sign-in: the password
// (its form becomes the stack's only screen), then the e-mail with the
// remembered account; each success ends on SHOP.
TEST_F(AccountProgramTest, OlderChangePasswordThenChangeEmail) {
    resetAccounts();
    const std::string out = runSteps(
        "older password\ntap \"Email Address or Phone Number\"\ntype shopper@kvt.test\ntap Password\n"
        "type Sample-Pass-2024\ntap \"Sign In Now\"\nwait \"Current Password\"\n"
        "tap \"Current Password\"\ntype Sample-Pass-2024\ntap \"New Password\"\ntype Fresh-Pass-2025\n"
        "tap \"Confirm New Password\"\ntype Fresh-Pass-2025\ntap Save\n"
        "wait \"Your password has been successfully updated.\"\ntap Ok\n"
        "older email\ntap Password\ntype Fresh-Pass-2025\ntap \"Sign In Now\"\nwait \"New Email Address\"\n"
        "tap \"New Email Address\"\ntype alex@kvt.test\ntap \"Confirm New Email Address\"\ntype alex@kvt.test\n"
        "tap Save\nwait \"Email successfully updated.\"\ntap OK\n");
    EXPECT_EQ(WEXITSTATUS(status_), 0) << out;
    EXPECT_EQ(out.find("\n! "), std::string::npos) << "no step failed\n" << out;
    expectScreens(out, {
        {"wait \"Current Password\"", {"1. ChangePasswordViewController", "Your privacy and security are important to us."}},
        {"tap Ok", {"tab 0 \"SHOP\" [selected]"}},
        {"older email", {"field \"shopper@kvt.test\""}},
        {"wait \"New Email Address\"", {"ChangeEmailViewController"}},
        {"tap OK", {"tab 0 \"SHOP\" [selected]"}},
    });
    for (const char* secret : {"Sample-Pass-2024", "Fresh-Pass-2025"})
        EXPECT_EQ(out.find(secret), std::string::npos) << secret << " shown in the output";
}

} // namespace
