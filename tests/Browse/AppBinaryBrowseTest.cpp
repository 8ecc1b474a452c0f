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

// The middle of the home page comes a screen at a time, and the browse box's
// own list scrolls under a finger on it: its lower rows come into sight.
TEST_F(AppBinaryBrowseTest, ScrollDownReachesTheMiddleOfThePageAndTheRowsOfTheBrowseBox) {
    std::string out = runSteps("scroll down Departments\ntap \"Under $25\"\nback\nscroll down\nscroll down\nscroll down\nscroll up\n");
    EXPECT_EQ(WEXITSTATUS(status_), 1) << out;
    auto screens = screensByStep(out);
    auto screen = [&](std::size_t i) { return i < screens.size() ? screens[i].second : std::string(); };
    const std::string start = screen(0);
    EXPECT_NE(start.find("(4 more rows out of sight below)"), std::string::npos) << start;
    EXPECT_EQ(start.find("row \"Under $25"), std::string::npos) << start;
    // The browse box's list moved; the page did not.
    const std::string box = screen(1);
    for (const char* want : {"cell \"BreadBox at 576,0 192x384\"", "row \"Under $25 (", "(5 more rows out of sight above)"})
        EXPECT_NE(box.find(want), std::string::npos) << want << "\n" << box;
    EXPECT_NE(screen(2).find("ProductCollectionViewController"), std::string::npos) << screen(2);
    // One screen down: the four tall strips, each drawn.
    const std::string middle = screen(4);
    EXPECT_EQ(screens[4].first, "scroll down") << out;
    for (const char* want : {"cell \"ProductCardCarouselPriceVert at 0,1152 192x576\"", "text \"DEALS OF THE DAY\"",
                             "text \"FRESH FINDS\"", "text \"SHOPPER FAVORITES\"", "text \"GIFT IDEAS\"",
                             "(5 more cells out of sight above, 3 below)"})
        EXPECT_NE(middle.find(want), std::string::npos) << want << "\n" << middle;
    EXPECT_EQ(middle.find("BreadBox"), std::string::npos) << middle;
    EXPECT_NE(screen(5).find("(10 more cells out of sight above)"), std::string::npos) << screen(5);
    // At the end a swipe moves nothing, and says so; scroll up is the top again.
    EXPECT_NE(out.find("\n! the list on LayoutViewController is already at its end\n"), std::string::npos) << out;
    EXPECT_EQ(screens.back().first, "scroll up");
    EXPECT_NE(screens.back().second.find("cell \"BreadBox at 576,0 192x384\""), std::string::npos) << screens.back().second;
    EXPECT_NE(screens.back().second.find("(9 more cells out of sight below)"), std::string::npos) << screens.back().second;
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
