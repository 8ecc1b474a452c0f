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

} // namespace
