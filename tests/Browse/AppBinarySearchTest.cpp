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
                               // Typed faster than the answers come: the list follows the field.
                               "tap search\ntype silk\ntap Cancel\n"
                               // Two letters ask nothing: the recent searches stay, and delete.
                               "tap search\ntype zz\ntap Delete\ntap Cancel\n"
                               "tap search\ntype nothing\nenter\ntap OK\n"
                               // The screen keeps its Cancel after the alert.
                               "tap Cancel\n");
    EXPECT_EQ(status_, 0) << out;
    std::string typed = after(out, "type sil");
    EXPECT_NE(typed.find("SearchHistoryViewController"), std::string::npos) << out;
    EXPECT_NE(typed.find("  Terms"), std::string::npos) << typed;
    EXPECT_NE(typed.find("Silver Rings"), std::string::npos) << typed;
    EXPECT_NE(typed.find("  Products"), std::string::npos) << typed;
    const std::string silverRings = after(out, "tap Silver Rings");
    EXPECT_NE(silverRings.find("ProductCollectionViewController"), std::string::npos) << out;
    // Rings only: bands, solitaires and stackables, no earrings or pendants.
    std::size_t cards = 0;
    for (std::size_t at = silverRings.find("cell \""); at != std::string::npos; at = silverRings.find("cell \"", at + 1)) {
        const std::string line = silverRings.substr(at, silverRings.find('\n', at) - at);
        if (line.find(" | $") == std::string::npos) continue;
        ++cards;
        EXPECT_TRUE(line.find(" Band |") != std::string::npos || line.find(" Solitaire |") != std::string::npos ||
                    line.find(" Stackable |") != std::string::npos)
            << line;
    }
    EXPECT_GT(cards, 0u) << silverRings;
    EXPECT_NE(after(out, "enter").find("ProgramGuideViewController"), std::string::npos) << out;
    std::string silk = after(out, "type silk");
    EXPECT_NE(silk.find("Silk Blouses"), std::string::npos) << silk;
    EXPECT_EQ(silk.find("Silver Rings"), std::string::npos) << "no suggestion for \"sil\" is left\n" << silk;
    std::string two = after(out, "type zz");
    EXPECT_NE(two.find(" Recent Searches"), std::string::npos) << two;
    EXPECT_NE(two.find("guide"), std::string::npos) << two;
    std::string deleted = after(out, "tap Delete");
    EXPECT_EQ(deleted.find("guide"), std::string::npos) << deleted;
    EXPECT_NE(deleted.find("Silver Rings"), std::string::npos) << deleted;
    EXPECT_NE(out.find("No Product Found"), std::string::npos) << out;
    EXPECT_EQ(out.find("\n! "), std::string::npos) << "every step found its control\n" << out;
    EXPECT_EQ(after(out, "tap Cancel").find("SearchHistoryViewController"), std::string::npos) << out;

    // The same data folder after a restart: the searches left, newest first.
    out = runSteps("tap search\n");
    EXPECT_EQ(status_, 0) << out;
    std::string listed = after(out, "tap search");
    auto nothing = listed.find("nothing"), rings = listed.find("Silver Rings");
    EXPECT_NE(listed.find(" Recent Searches"), std::string::npos) << listed;
    ASSERT_NE(rings, std::string::npos) << listed;
    EXPECT_LT(nothing, rings) << listed;
    EXPECT_EQ(listed.find("guide"), std::string::npos) << listed;
}

} // namespace
