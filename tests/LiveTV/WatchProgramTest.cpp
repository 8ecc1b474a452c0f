#include <gtest/gtest.h>

#include <fstream>

#include "LiveTV/VideoPlayerManager.h"
#include "Shell/AppBinaryFixture.h"

namespace {

class WatchProgramTest : public shelltest::AppBinaryTest {};

} // namespace

TEST_F(WatchProgramTest, TheWatchTabPlaysTheFirstChannelFromTheSampleServer) {
    auto script = dataRoot() / "watch.txt";
    std::ofstream(script) << "tab WATCH\nwait 3\ndump\nquit\n";
    std::string screen = runApp("--script " + script.string());
    EXPECT_EQ(WEXITSTATUS(status_), 0) << screen;
    EXPECT_NE(screen.find("WatchViewController \"KVT Live\""), std::string::npos) << screen;
    EXPECT_NE(screen.find("Video: playing, 4 playlist entries"), std::string::npos) << screen;
    EXPECT_NE(screen.find("/live/kvt1/playlist.m3u8"), std::string::npos) << screen;
    EXPECT_FALSE(sampleServer().requestsTo("/live/kvt1/playlist.m3u8").empty());
    EXPECT_FALSE(sampleServer().requestsTo("/catalog/roa/1/16").empty()) << "the portrait list's feed";
}

// A shopper on the WATCH tab: the guide strip in landscape, a department's
// recorded shows and their playlist, then the program guide from the side menu
// with a reminder set and listed in the guide's channel menu.
TEST_F(WatchProgramTest, TheGuideStripRecordedShowsAndAReminderFromTheProgramGuide) {
    std::string out = runSteps(
        "tab WATCH\nwait \"KVT Live\"\nrotate landscape\ntap \"PROGRAM GUIDE\"\nwait \"with host\"\n"
        "tap CHANNEL\ntap Kitchen\ntap OK\ntap PLAYLIST\n"
        "rotate portrait\nmenu open\ntap WATCH\ntap \"Program Guide\"\nwait \"SHOW TIMES\"\n"
        "tap \"Remind me\" 1\ntap CHANNEL\n");
    EXPECT_EQ(WEXITSTATUS(status_), 0) << out;
    EXPECT_EQ(out.find("\n! "), std::string::npos) << "no step failed\n" << out;
    expectScreens(out, {
        {"rotate landscape", {"Window 1024x768", "WatchPageBottomBarViewController", "button \"PROGRAM GUIDE\""}},
        {"wait \"with host\"", {"WatchPageProgramGuideViewController", "card \"12 - 1 AM | Jewelry Showcase"}},
        {"tap CHANNEL", {"Popover:", "section \"Departments\"", "row \"Kitchen\""}},
        {"tap Kitchen", {"WatchViewController \"Kitchen\"", "Alert \"\" \"Prices and the availability of Pacelet"}},
        {"tap PLAYLIST", {"WatchPageVODBottomBarViewController", "WatchPageVODViewController", "/video/"}},
        {"tap \"Program Guide\"", {"2. ProgramGuideViewController screen=\"Program Guide\"", "button \"DAY\""}},
        {"wait \"SHOW TIMES\"", {"text \"PRODUCTS IN SHOW\"", "switch \"Remind me: "}},
        {"tap \"Remind me\" 1", {"\" on\n"}},
        {"tap CHANNEL", {"section \"Reminders\"", "switch \"Remind me: "}},
    });
    auto screens = screensByStep(out);
    ASSERT_FALSE(screens.empty());
    EXPECT_NE(screens.back().second.find("ProgramGuideChannelMenuViewController"), std::string::npos) << screens.back().second;
    EXPECT_FALSE(sampleServer().requestsUnder("/catalog/list/").empty()) << "the department's recorded shows";
}
