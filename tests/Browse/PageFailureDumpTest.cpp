// A page screen whose layout did not come says so in the screen dump, with
// the page it asked for; a later answer takes the note away.
#include <gtest/gtest.h>

#include "BrowseFixture.h"
#include "Platform/UI/ScreenDump.h"

namespace {

using PageFailureDumpTest = browsetest::BrowseTest;

TEST_F(PageFailureDumpTest, AFailedLayoutReadsAsFailedWithItsTerm) {
    auto page = std::make_shared<LayoutViewController>();
    nav(0)->pushViewController(page, false);
    page->loadViewIfNeeded();
    page->callPageLayoutWithTerm("id:9999");
    settlePages();
    ASSERT_FALSE(sampleServer().requestsTo("/api/page-layout/id.9999").empty());
    EXPECT_NE(platform::describeScreen().find("failed: id.9999"), std::string::npos) << platform::describeScreen();

    page->callPageLayoutWithTerm("Home");
    settlePages();
    EXPECT_EQ(platform::describeScreen().find("failed:"), std::string::npos) << platform::describeScreen();
}

} // namespace
