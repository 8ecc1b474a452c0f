// The app binary driven by steps: the product page with its gallery and video
// button, and the express checkout paid on the payment sheet.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Shell/AppBinaryFixture.h"

namespace {

class AppBinaryProductTest : public shelltest::AppBinaryTest {
protected:
    // The device's payment sheet is able to pay.
    void SetUp() override {
        AppBinaryTest::SetUp();
        configPatch["payments"]["deviceCanPay"] = true;
    }
};

TEST_F(AppBinaryProductTest, TheProductPageShowsItsGalleryAndVideoButton) {
    std::string out = runSteps("dump\n", "--url kvtapp://product/PDV3");
    EXPECT_EQ(status_, 0) << out;
    EXPECT_NE(out.find("PDPViewController screen=\"PDV3\""), std::string::npos) << out;
    EXPECT_NE(out.find("url=" + sampleServer().apiBase() + "/products/slug/PDV3?hide=vid-pdimg-share-more-expanddesc"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("PDPGalleryViewController screen=\"Front"), std::string::npos) << out;
    EXPECT_NE(out.find(" 1 of 3\""), std::string::npos) << out;
}

// The gallery turns with a swipe; a tap opens the zoom screen on the same
// photo, and a thumbnail of its strip picks another.
TEST_F(AppBinaryProductTest, TheGalleryTurnsAndItsTapOpensTheZoomWithThumbnails) {
    std::string out = runSteps("swipe left\ntap \"Product images\"\ntap Side\n", "--url kvtapp://product/PDV3");
    EXPECT_EQ(status_, 0) << out;
    EXPECT_EQ(out.find("\n! "), std::string::npos) << "no step failed\n" << out;
    expectScreens(out, {
        {"swipe left", {"PDPGalleryViewController screen=\"Back 2 of 3\""}},
        {"tap \"Product images\"", {"PDPAltZoomViewController screen=\"Back\"", "cell \"Back\" [selected]"}},
        {"tap Side", {"PDPAltZoomViewController screen=\"Side\"", "cell \"Side\" [selected]"}},
    });
}

// The zoom screen's thumbnail strip scrolls sideways: the dump says which
// way the rest lies, and a swipe on the strip (named by a thumbnail it shows)
// moves it, not the pager above it.
TEST_F(AppBinaryProductTest, TheZoomStripSaysWhichWayItsRestLiesAndTakesItsOwnSwipe) {
    std::string out = runSteps("tap \"Product images\"\nswipe left View1\ntap View12\n",
                               "--url kvtapp://product/PDI40");
    EXPECT_EQ(status_, 0) << out;
    EXPECT_EQ(out.find("\n! "), std::string::npos) << "no step failed\n" << out;
    expectScreens(out, {
        {"tap \"Product images\"", {"PDPAltZoomViewController screen=\"View1\"", "more cells out of sight to the right)"}},
        {"swipe left View1", {"PDPAltZoomViewController screen=\"View1\"", "more cells out of sight to the left, "}},
        {"tap View12", {"PDPAltZoomViewController screen=\"View12\"", "cell \"View12\" [selected]"}},
    });
}

// Taps land where a finger would: a product of the WATCH tab's list opens,
// Today's Special from the side menu follows its link, and the large default
// video of a product (its record's first, no quick-buy clip) plays.
TEST_F(AppBinaryProductTest, ListProductsTheSpecialsLinkAndTheDefaultVideoTakeTheTap) {
    const std::string steps =
        "tab WATCH\nwait \"On Air Now\"\ntap \"On Air Now\"\nmenu open\ntap \"Today's Special\"\nlink 0\n"
        "open kvtapp://product/K100002\ntap Videos\ntap \"About This Item\"\n";
    std::string out = runSteps(steps);
    EXPECT_EQ(status_, 0) << out;
    EXPECT_EQ(out.find("\n! "), std::string::npos) << "no step failed\n" << out;
    const std::string api = sampleServer().apiBase();
    expectScreens(out, {
        {"tap \"On Air Now\"", {"2. iPadOrientationContainerViewController\n            PDPViewController screen=\"K1"}},
        {"tap \"Today's Special\"", {"WebViewController url=" + api + "/todays-special\n"}},
        {"link 0", {"url=" + api + "/products/classic-sterling-band/K100003"}},
        {"tap Videos", {"card \" About This Item \"", "cell \"Live Presentation"}},
        {"tap \"About This Item\"", {"Video: playing, 2 playlist entries - " + api + "/media/K100002/1.m3u8"}},
    });
    EXPECT_FALSE(sampleServer().requestsTo("/media/K100002/1.m3u8").empty());
}

// Each step waits for the page or sheet it acts on, so a slow machine only makes it slower.
// The sheet checks out the bag: its subtotal is the bag's two lines.
TEST_F(AppBinaryProductTest, TheExpressCheckoutIsPaidOnThePaymentSheet) {
    const std::string steps =
        "tab bag\nwait \"Shopping Bag\"\ntap \"Express checkout\"\nwait \"Express Checkout\"\n"
        "tap \"Buy with the payment sheet\"\nwait PaymentAuthorizationViewController\npay contact ny\n"
        "wait \"[Tax $12.42]\"\npay authorize\npay close\nback\n";
    std::string out = runSteps(steps);
    EXPECT_EQ(status_, 0) << out;
    expectScreens(out, {
        {"wait \"Shopping Bag\"", {"text \"Garden Cotton Sheet $102.95\"", "text \"Heritage Cotton Pillow $36.95\"",
                                    "text \"Subtotal: $139.90\""}},
        {"wait \"Express Checkout\"", {"text \"Subtotal: $139.90\"", "text \"Shipping & Handling: $7.95\"",
                                        "text \"Estimated tax: $8.39\"", "text \"Total: $156.24\""}},
    });
    EXPECT_NE(out.find("Pay KVT $156.24: [Subtotal $139.90] [Shipping & Handling $7.95] [Tax $8.39]"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Pay KVT $160.27: [Subtotal $139.90] [Shipping & Handling $7.95] [Tax $12.42]"), std::string::npos)
        << "re-priced for New York\n" << out;
    EXPECT_NE(out.find("status=success"), std::string::npos) << out;
    EXPECT_NE(out.find("told the page: window.ApplePayComplete();"), std::string::npos) << out;
    // The payment goes to the address picked on the sheet, billed there too.
    auto paid = sampleServer().requestsTo("/api/applepay-complete");
    ASSERT_EQ(paid.size(), 1u);
    auto payment = nlohmann::json::parse(paid[0].value("body", ""), nullptr, false);
    for (const char* address : {"ShippingAddress", "BillingAddress"}) {
        ASSERT_TRUE(payment.contains(address)) << paid[0].dump();
        EXPECT_EQ(payment[address].value("State", ""), "NY") << address;
        EXPECT_EQ(payment[address].value("City", ""), "New York") << address;
    }
    // What was told to the checkout page is not said of the bag page after
    // it, which the order paid has emptied.
    auto screens = screensByStep(out);
    ASSERT_FALSE(screens.empty());
    EXPECT_EQ(screens.back().first, "back");
    EXPECT_NE(screens.back().second.find("WebViewController url=" + sampleServer().apiBase() + "/checkout/bag"), std::string::npos)
        << screens.back().second;
    EXPECT_NE(screens.back().second.find("text \"Your bag is empty.\""), std::string::npos) << screens.back().second;
    EXPECT_EQ(screens.back().second.find("told the page"), std::string::npos) << screens.back().second;
}

// The sheet covers the screen and pays only to an address the site has
// accepted: a refused contact is never paid for, and nothing behind the sheet
// (not the tab bar) takes a finger until it is closed. A deep link pushed over
// the checkout hides the sheet, which takes no step until its screen is back.
TEST_F(AppBinaryProductTest, TheSheetPaysOnlyToAnAcceptedContactAndCoversTheScreenUntilClosed) {
    const std::string steps =
        "tab bag\nwait \"Shopping Bag\"\ntap \"Express checkout\"\nwait \"Express Checkout\"\n"
        "tap \"Buy with the payment sheet\"\nwait PaymentAuthorizationViewController\n"
        "open kvtapp://shop/bestsellers\nwait \"(100 Products)\"\npay authorize\ntab BAG\npay contact canada\n"
        "pay authorize\ntab SHOP\ntap \"Express checkout\"\nback\nmenu open\nscroll\ndump\n"
        "pay contact ny\nwait \"[Tax $12.42]\"\npay authorize\npay close\ntab SHOP\n";
    std::string out = runSteps(steps);
    EXPECT_NE(WEXITSTATUS(status_), 0) << "refused steps fail the run\n" << out;
    std::vector<std::string> refused;
    for (auto at = out.find("\n! "); at != std::string::npos; at = out.find("\n! ", at + 1))
        refused.push_back(out.substr(at + 3, out.find('\n', at + 1) - at - 3));
    const std::string covered = " on the payment sheet (it takes pay contact, pay authorize and pay close)";
    EXPECT_EQ(refused, (std::vector<std::string>{"no payment sheet in front",
                                                 "the sheet takes no payment until a shipping contact is accepted",
                                                 "nothing to tab" + covered, "nothing to tap" + covered,
                                                 "nothing to back" + covered, "nothing to menu" + covered,
                                                 "nothing to scroll" + covered}))
        << out;
    expectScreens(out, {
        {"tab BAG", {"PaymentAuthorizationViewController screen=\"Pay KVT $156.24"}},
        {"pay contact canada", {"status=invalid shipping address"}},
        {"dump", {"Pay KVT $156.24: [Subtotal $139.90]", "status=invalid shipping address", "tab 3 \"BAG\" [selected]"}},
        {"pay authorize", {"status=success"}},
        {"pay close", {"told the page: window.ApplePayComplete();"}},
        {"tab SHOP", {"tab 0 \"SHOP\" [selected]"}},
    });
    // One payment, to the contact the site accepted.
    auto paid = sampleServer().requestsTo("/api/applepay-complete");
    ASSERT_EQ(paid.size(), 1u) << out;
    auto payment = nlohmann::json::parse(paid[0].value("body", ""), nullptr, false);
    EXPECT_EQ(payment["ShippingAddress"].value("State", ""), "NY") << paid[0].dump();
}

} // namespace
