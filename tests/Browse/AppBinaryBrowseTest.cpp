// The app binary driven by steps through the SHOP tab's pages: the home page
// and a storefront read as their widgets, a carousel card opens its product,
// a bread box row opens its page, and a home page the server cannot give
// reads as the error popup; turning the tablet re-lays the strips.
#include <gtest/gtest.h>

#include "Shell/AppBinaryFixture.h"

namespace {

class AppBinaryBrowseTest : public shelltest::AppBinaryTest {
protected:
    static std::string after(const std::string& out, const std::string& heading) {
        auto at = out.find("== " + heading + " ==");
        return at == std::string::npos ? std::string() : out.substr(at);
    }
};

TEST_F(AppBinaryBrowseTest, TheHomePageOpensAProductAndAStorefront) {
    std::string out = runSteps("tap Signature Copper Pendant\nback\ntap Jewelry\n");
    EXPECT_EQ(status_, 0) << out;
    std::string start = after(out, "after start-up");
    for (const char* want : {"cell \"BreadBox at 576,0 192x384\"", "row \"Jewelry (",
                             "cell \"ProductCardCarouselRating at 0,384 768x192\"", "button \"SPOTLIGHT\"",
                             "card \"Signature Copper Pendant | $24.95 | 4 stars | (12)\""})
        EXPECT_NE(start.find(want), std::string::npos) << want << "\n" << out;
    std::string product = after(out, "tap Signature Copper Pendant");
    EXPECT_NE(product.substr(0, product.find("== back")).find("PDPViewController"), std::string::npos) << out;
    std::string storefront = after(out, "tap Jewelry");
    EXPECT_NE(storefront.find("2. LayoutViewController \"Jewelry\""), std::string::npos) << out;
    EXPECT_NE(storefront.find("cell \"BreadBox at "), std::string::npos) << out;
}

TEST_F(AppBinaryBrowseTest, AStorefrontRowOpensItsGridAndACardItsProduct) {
    std::string out = runSteps("tap Jewelry\ntap Rings\nback\nswipe left\ntap Studio Glass Band\n");
    EXPECT_EQ(status_, 0) << out;
    std::string storefront = after(out, "tap Jewelry");
    EXPECT_NE(storefront.find("cell \"ProductCardCarouselPrice at 192,0 576x192\""), std::string::npos) << out;
    std::string grid = after(out, "tap Rings");
    EXPECT_NE(grid.substr(0, grid.find("== back")).find("3. ProductCollectionViewController \"Rings\""), std::string::npos)
        << out;
    std::string swiped = after(out, "swipe left");
    EXPECT_NE(swiped.substr(0, swiped.find("== tap")).find("(8 more out of sight)"), std::string::npos) << out;
    std::string product = after(out, "tap Studio Glass Band");
    EXPECT_NE(product.find("PDPViewController"), std::string::npos) << out;
}

TEST_F(AppBinaryBrowseTest, TurningTheTabletRelaysTheStrips) {
    std::string out = runSteps("rotate landscape\nrotate portrait\n");
    EXPECT_EQ(status_, 0) << out;
    std::string landscape = after(out, "rotate landscape");
    landscape = landscape.substr(0, landscape.find("== rotate portrait"));
    for (const char* want : {"cell \"ProductCardCarouselRating at 0,512 1024x256\"",
                             "card \"Heritage Sterling Pendant Necklace", "(1 more out of sight)"})
        EXPECT_NE(landscape.find(want), std::string::npos) << want << "\n" << out;
    std::string portrait = after(out, "rotate portrait");
    for (const char* want : {"cell \"ProductCardCarouselRating at 0,384 768x192\"", "(2 more out of sight)"})
        EXPECT_NE(portrait.find(want), std::string::npos) << want << "\n" << out;
    EXPECT_EQ(portrait.find("card \"Heritage Sterling Pendant Necklace"), std::string::npos) << out;
}

TEST_F(AppBinaryBrowseTest, AHomePageTheServerCannotGiveShowsTheErrorPopup) {
    configChange = [](nlohmann::json& json) {
        for (auto& [name, env] : json["environments"].items()) env["api"] = "https://www.kvt.test:1";
        json["http"]["resolve"].push_back("www.kvt.test:1:127.0.0.1");
    };
    std::string out = runSteps("");
    EXPECT_EQ(status_, 0) << out;
    std::string start = after(out, "after start-up");
    EXPECT_NE(start.find("1. LayoutViewController\n      tab 1"), std::string::npos) << "no cells\n" << out;
    EXPECT_NE(start.find("Popup KVTErrorPopupView 768x1024\n  text \"We are unable to load the page right now."),
              std::string::npos)
        << out;
}

} // namespace
