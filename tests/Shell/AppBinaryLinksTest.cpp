// The app binary opened with a link: the product page of an app-scheme link
// and a universal link, against the in-process sample server.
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

} // namespace
} // namespace shelltest
