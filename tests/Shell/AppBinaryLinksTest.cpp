// The app binary opened with a link: the product page of an app-scheme link
// and a universal link, and a web page's command link, against the in-process
// sample server.
#include <gtest/gtest.h>

#include "AppBinaryFixture.h"

namespace shelltest {
namespace {

using AppBinaryLinksTest = AppBinaryTest;

TEST_F(AppBinaryLinksTest, AnAppSchemeLinkOpensTheProductPage) {
    std::string screen = runApp("--url kvtapp://product/K100012");
    EXPECT_EQ(status_, 0) << screen;
    EXPECT_NE(screen.find("PDPViewController screen=\"K100012\""), std::string::npos) << screen;
    EXPECT_NE(screen.find("WebViewController url=" + sampleServer().apiBase() +
                          "/products/slug/K100012?hide=vid-pdimg-share-more-expanddesc"),
              std::string::npos)
        << screen;
    EXPECT_FALSE(sampleServer().requestsTo("/products/slug/K100012").empty()) << "the page came from the server";
    EXPECT_FALSE(sampleServer().requestsTo("/api/product/detail/K100012").empty());
}

TEST_F(AppBinaryLinksTest, AUniversalLinkOpensTheSameWay) {
    std::string screen = runApp("--universal-link " + sampleServer().apiBase() + "/products/a-band/K100013");
    EXPECT_EQ(status_, 0) << screen;
    EXPECT_NE(screen.find("PDPViewController screen=\"K100013\""), std::string::npos) << screen;
}

// A blog's command link searches the Rings category by best sellers and lands
// on its grid, not on a page that could not be loaded.
TEST_F(AppBinaryLinksTest, TheBlogsBestSellingRingsLinkOpensTheRingsGrid) {
    std::string out = runSteps("menu open\ntap BLOGS\ntap \"Style Notes\"\nwait \"Best-selling rings\"\n"
                               "tap \"Best-selling rings\"\nwait ProductCollectionViewController\n");
    EXPECT_EQ(status_, 0) << out;
    EXPECT_EQ(out.find("\n! "), std::string::npos) << "no step failed\n" << out;
    expectScreens(out, {{"wait ProductCollectionViewController", {"ProductCollectionViewController \"Rings\""}}});
    EXPECT_EQ(out.find("failed: "), std::string::npos) << out;
    auto grids = sampleServer().requestsTo("/api/page-layout/1100");
    ASSERT_EQ(grids.size(), 1u);
    EXPECT_NE(grids[0].value("target", "").find("sort=best_sellers"), std::string::npos) << grids[0].dump();
}

} // namespace
} // namespace shelltest
