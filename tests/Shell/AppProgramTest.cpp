// The app binary as the run command starts it: it walks the start-up against
// the sample server and prints the screen.
#include <gtest/gtest.h>

#include "Shell/AppMode.h"
#include "AppBinaryFixture.h"

namespace shelltest {
namespace {

using AppProgramTest = AppBinaryTest;

TEST_F(AppProgramTest, WalksTheStartUpAndShowsTheHomePageOnShop) {
    std::string screen = runApp("");
    EXPECT_EQ(status_, 0) << screen;
    EXPECT_NE(screen.find("== after start-up =="), std::string::npos) << screen;
    for (const char* tab : {"tab 0 \"SHOP\" [selected]", "tab 1 \"WATCH\"", "tab 2 \"ARCADE\"", "tab 3 \"BAG\"",
                            "tab 4 \"ACCOUNT\""})
        EXPECT_NE(screen.find(tab), std::string::npos) << tab << "\n" << screen;
    EXPECT_NE(screen.find("1. LayoutViewController screen=\"Home\""), std::string::npos) << screen;
    EXPECT_FALSE(sampleServer().requestsTo("/api/page-layout/Home").empty()) << "the home page came from the server";
}

TEST_F(AppProgramTest, FollowsAScriptAndLaunchesFromAReminder) {
    auto script = dataRoot() / "walk.txt";
    std::ofstream(script) << "tab ARCADE\n# a comment\nmenu open\ntab 9\nquit\ntab BAG\n";
    std::string screen = runApp("--notification '{\"ChannelName\":\"KVT2\"}' --script " + script.string());
    EXPECT_NE(WEXITSTATUS(status_), 0) << "a step that is not one fails the run";
    EXPECT_NE(screen.find("WatchViewController \"KVT2 Live\""), std::string::npos) << screen;
    EXPECT_NE(screen.find("== tab ARCADE ==\n"), std::string::npos);
    EXPECT_NE(screen.find("/Arcade"), std::string::npos);
    EXPECT_NE(screen.find("RevealViewController front=LeftSide"), std::string::npos) << "the menu opened";
    EXPECT_EQ(screen.find("== tab BAG =="), std::string::npos) << "nothing after quit";
}

TEST_F(AppProgramTest, StepsOfAScript) {
    auto app = launch();
    settleStartUp(app);
    const std::vector<std::tuple<std::string, bool, bool>> steps = {
        // line, accepted, quits
        {"tab watch", true, false}, {"tab 7", false, false},   {"menu sideways", false, false},
        {"row 0", false, false},    {"fly away", false, false}, {"   # nothing", true, false},
        {"quit", true, true}};
    for (const auto& [line, ok, quits] : steps) {
        auto result = appmode::runStep(line);
        EXPECT_EQ(result.ok, ok) << line;
        EXPECT_EQ(result.quit, quits) << line;
    }
    EXPECT_EQ(app->mTabBarController()->selectedIndex(), AppDelegate::kWatchTab);
}

} // namespace
} // namespace shelltest
