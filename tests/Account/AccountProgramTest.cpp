#include <gtest/gtest.h>

#include <fstream>

#include "Shell/AppBinaryFixture.h"

namespace {

class AccountProgramTest : public shelltest::AppBinaryTest {
protected:
    std::string passwordFile(const std::string& password) {
        auto file = dataRoot() / "password.txt";
        std::ofstream(file) << password << "\n";
        return file.string();
    }
};

TEST_F(AccountProgramTest, SignInModePrintsTheRecordWithoutThePassword) {
    platform::HTTPRequest reset;
    reset.method = "POST";
    reset.url = sampleServer().apiBase() + "/test/accounts/reset";
    platform::HTTPTransport::perform(reset);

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

// A shopper on the ACCOUNT tab of a device with a fingerprint reader: signs in,
// takes the fingerprint offer, changes the password and signs out.
TEST_F(AccountProgramTest, SignInTakeTheFingerprintOfferChangeThePasswordSignOut) {
    platform::HTTPRequest reset;
    reset.method = "POST";
    reset.url = sampleServer().apiBase() + "/test/accounts/reset";
    platform::HTTPTransport::perform(reset);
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

// The older sign-in screen, which no tablet screen leads to, through its opener's step.
TEST_F(AccountProgramTest, TheOlderSignInOpensThroughItsOpenerAndSignsIn) {
    platform::HTTPRequest reset;
    reset.method = "POST";
    reset.url = sampleServer().apiBase() + "/test/accounts/reset";
    platform::HTTPTransport::perform(reset);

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

} // namespace
