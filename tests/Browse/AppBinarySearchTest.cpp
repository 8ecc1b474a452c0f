// The app binary driven by steps through the search screen: suggestions as
// the shopper types, a chosen suggestion's grid, a redirect, the alert of an
// empty answer, and the recent searches after a restart.
#include <gtest/gtest.h>

#include "Shell/AppBinaryFixture.h"

namespace {

class AppBinarySearchTest : public shelltest::AppBinaryTest {
protected:
    std::string runSteps(const std::string& steps) {
        auto script = dataRoot() / "steps.txt";
        std::ofstream(script) << steps;
        return runApp("--script " + script.string());
    }
    // The dump printed after the step, up to the next step's.
    static std::string after(const std::string& out, const std::string& step) {
        auto at = out.find("== " + step + " ==");
        if (at == std::string::npos) return {};
        auto next = out.find("\n== ", at + 1);
        return out.substr(at, next == std::string::npos ? std::string::npos : next - at);
    }
};

TEST_F(AppBinarySearchTest, TypingSuggestsAndSearchesOpenGridsPagesAndAlertsAndRecentSearchesStay) {
    std::string out = runSteps("tap search\ntype sil\ntap Silver Rings\n"
                               "tap search\ntype guide\nenter\n"
                               "tap search\ntype nothing\nenter\ntap OK\n"
                               // The search bar tapped again shows Cancel.
                               "tap Search\ntap Cancel\n");
    EXPECT_EQ(status_, 0) << out;
    std::string typed = after(out, "type sil");
    EXPECT_NE(typed.find("SearchHistoryViewController"), std::string::npos) << out;
    EXPECT_NE(typed.find("  Terms"), std::string::npos) << typed;
    EXPECT_NE(typed.find("Silver Rings"), std::string::npos) << typed;
    EXPECT_NE(typed.find("  Products"), std::string::npos) << typed;
    EXPECT_NE(after(out, "tap Silver Rings").find("ProductCollectionViewController"), std::string::npos) << out;
    EXPECT_NE(after(out, "enter").find("ProgramGuideViewController"), std::string::npos) << out;
    EXPECT_NE(out.find("No Product Found"), std::string::npos) << out;
    EXPECT_EQ(out.find("\n! "), std::string::npos) << "every step found its control\n" << out;

    // The same data folder after a restart: the three searches, newest first.
    out = runSteps("tap search\n");
    EXPECT_EQ(status_, 0) << out;
    std::string listed = after(out, "tap search");
    auto nothing = listed.find("nothing"), guide = listed.find("guide"), rings = listed.find("Silver Rings");
    EXPECT_NE(listed.find(" Recent Searches"), std::string::npos) << listed;
    ASSERT_NE(rings, std::string::npos) << listed;
    EXPECT_LT(nothing, guide) << listed;
    EXPECT_LT(guide, rings) << listed;
}

} // namespace
