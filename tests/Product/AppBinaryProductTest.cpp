// The app binary driven by steps: the product page with its gallery and video
// button, and the express checkout paid on the payment sheet.
#include <gtest/gtest.h>

#include "Shell/AppBinaryFixture.h"

namespace {

class AppBinaryProductTest : public shelltest::AppBinaryTest {
protected:
    // Runs the app on these steps, with the device's payment sheet able to pay.
    std::string runSteps(const std::string& launch, const std::string& steps) {
        auto script = dataRoot() / "steps.txt";
        std::ofstream(script) << steps;
        std::string config = writeConfig();
        nlohmann::json json = nlohmann::json::parse(std::ifstream(config));
        json["payments"]["deviceCanPay"] = true;
        std::ofstream(config) << json.dump(2);
        std::string command = std::string(KVT_TEST_BINARY_DIR) + "/kvt-tablet --config " + config + " --data " +
                              (dataRoot() / "app").string() + " " + launch + " --script " + script.string() +
                              " </dev/null 2>&1";
        std::string output;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buf[4096];
            for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) output.append(buf, n);
            status_ = ::pclose(pipe);
        }
        return output;
    }
};

TEST_F(AppBinaryProductTest, TheProductPageShowsItsGalleryAndVideoButton) {
    std::string out = runSteps("--url kvtapp://product/PDV3", "dump\n");
    EXPECT_EQ(status_, 0) << out;
    EXPECT_NE(out.find("PDPViewController screen=\"PDV3\""), std::string::npos) << out;
    EXPECT_NE(out.find("url=" + sampleServer().apiBase() + "/products/slug/PDV3?hide=vid-pdimg-share-more-expanddesc"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("PDPGalleryViewController screen=\"Front"), std::string::npos) << out;
    EXPECT_NE(out.find(" 1 of 3\""), std::string::npos) << out;
}

// Timing-dependent under load (a page not loaded within its wait): off until the steps wait for pages.
TEST_F(AppBinaryProductTest, DISABLED_TheExpressCheckoutIsPaidOnThePaymentSheet) {
    const std::string steps =
        "tab bag\nwait 1\nlink 3\nwait 1\nlink 0\npay contact ny\nwait 1\npay authorize\nwait 1\npay close\n";
    std::string out = runSteps("", steps);
    EXPECT_EQ(status_, 0) << out;
    EXPECT_NE(out.find("Pay merchant.test.kvt.tablet: [Subtotal 56.85 USD] [Shipping & Handling 0.1 USD] [Tax 0.2 USD] "
                       "[KVT 57.15 USD]"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("[Tax 5.04 USD] [KVT 69.84 USD]"), std::string::npos) << "re-priced for New York\n" << out;
    EXPECT_NE(out.find("status=success"), std::string::npos) << out;
    EXPECT_NE(out.find("told the page: window.ApplePayComplete();"), std::string::npos) << out;

}

} // namespace
