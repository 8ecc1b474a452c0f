#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <fstream>

#include "Foundation/Helpers.h"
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

// What is hidden is not listed: the landscape bar's guide strip after a turn
// to portrait. A finger outside the channel menu closes it: on another tab a
// tap no longer reaches the WATCH page through it.
TEST_F(WatchProgramTest, AHiddenGuideStripIsNotListedAndAnotherTabClosesTheChannelMenu) {
    std::string out = runSteps(
        "tab WATCH\nwait \"KVT Live\"\nrotate landscape\ntap \"PROGRAM GUIDE\"\nwait \"with host\"\nrotate portrait\n"
        "tap CHANNEL\ntab SHOP\ntap \"Jewelry (169)\"\n");
    EXPECT_EQ(WEXITSTATUS(status_), 0) << out;
    expectScreens(out, {
        {"wait \"with host\"", {"WatchPageProgramGuideViewController", "card \"12 - 1 AM | "}},
        {"tap CHANNEL", {"Popover:", "row \"Kitchen\""}},
        {"tap \"Jewelry (169)\"", {"2. LayoutViewController \"Jewelry\"", "WatchViewController \"KVT Live\""}},
    });
    for (const auto& [step, screen] : screensByStep(out)) {
        if (step == "rotate portrait" || step == "tab SHOP") {
            EXPECT_EQ(screen.find("WatchPageBottomBarViewController"), std::string::npos) << step << "\n" << screen;
            EXPECT_EQ(screen.find("card \"12 - 1 AM"), std::string::npos) << step << "\n" << screen;
        }
        if (step == "tab SHOP") {
            EXPECT_EQ(screen.find("Popover:"), std::string::npos) << screen;
        }
    }
}

// A shopper on the WATCH tab: the guide strip in landscape, a department's
// recorded shows and their playlist (kept through a rotation), then the
// program guide from the side menu with a reminder set and listed in the
// guide's channel menu, another day picked, and the reminder turned off in
// the reminder list that the shop menu's header link opens.
TEST_F(WatchProgramTest, TheGuideStripRecordedShowsAndAReminderFromTheProgramGuide) {
    // The guide's days as the app shows them on the walks' fixed clock.
    const auto days = [] {
        auto upper = [](std::string s) {
            for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return s;
        };
        const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(kvttest::kFixedNow));
        const auto before = Helpers::dateByAddingDays(now, -1);
        return std::vector<std::string>{upper(Helpers::stringFromDate(now, "EEEE, MMMM d")),
                                        Helpers::stringFromDate(before, "MMMM d, yyyy"),
                                        upper(Helpers::stringFromDate(before, "EEEE, MMMM d"))};
    }();
    const std::string today = days[0], yesterdayRow = days[1], yesterday = days[2];
    std::string out = runSteps(
        "tab WATCH\nwait \"KVT Live\"\nrotate landscape\ntap \"PROGRAM GUIDE\"\nwait \"with host\"\n"
        "tap CHANNEL\ntap Kitchen\ntap OK\ntap PLAYLIST\n"
        "rotate portrait\nmenu open\ntap WATCH\ntap \"Program Guide\"\nwait \"SHOW TIMES\"\n"
        "tap \"Remind me\" 1\ntap CHANNEL\nback\n"
        "tap \"" + today + "\"\ntap \"" + yesterdayRow + "\"\nback\n"
        "menu open\ntap SHOP\ntap \"My Show Reminders\"\ntap \"Remind me\"\n");
    EXPECT_EQ(WEXITSTATUS(status_), 0) << out;
    EXPECT_EQ(out.find("\n! "), std::string::npos) << "no step failed\n" << out;
    expectScreens(out, {
        {"rotate landscape", {"Window 1024x768", "WatchPageBottomBarViewController", "button \"PROGRAM GUIDE\""}},
        {"wait \"with host\"", {"WatchPageProgramGuideViewController", "card \"12 - 1 AM | "}},
        {"tap CHANNEL", {"Popover:", "section \"Departments\"", "row \"Kitchen\""}},
        {"tap Kitchen", {"WatchViewController \"Kitchen\"", "Alert \"\" \"Prices and the availability of Pacelet"}},
        {"tap PLAYLIST", {"WatchPageVODBottomBarViewController", "WatchPageVODViewController", "/video/"}},
        {"rotate portrait", {"Window 768x1024", "card \"Harbor Linen Skillet", "card \"Essential Bamboo Sheet Pan"}},
        {"tap \"Program Guide\"", {"2. ProgramGuideViewController screen=\"Program Guide\"", "button \"" + today + "\""}},
        {"wait \"SHOW TIMES\"", {"text \"PRODUCTS IN SHOW\"", "switch \"Remind me: "}},
        {"tap \"Remind me\" 1", {"\" on\n"}},
        {"tap CHANNEL", {"ProgramGuideChannelMenuViewController", "section \"Reminders\"", "switch \"Remind me: "}},
        {"tap \"" + today + "\"", {"Popover:", "row \"" + yesterdayRow + "\"", " (Today)\" [selected]"}},
        {"tap \"" + yesterdayRow + "\"", {"row \"" + yesterdayRow + "\" [selected]"}},
        {"back", {"button \"" + yesterday + "\""}},
        {"tap \"My Show Reminders\"", {"ManageShowRemindersViewController", "My Show Reminders", "\" on\n"}},
        {"tap \"Remind me\"", {"ManageShowRemindersViewController", "switch \"Remind me: "}},
    });
    auto screens = screensByStep(out);
    ASSERT_FALSE(screens.empty());
    EXPECT_EQ(screens.back().second.find("\" on\n"), std::string::npos) << "turned off\n" << screens.back().second;
    EXPECT_FALSE(sampleServer().requestsUnder("/catalog/list/").empty()) << "the department's recorded shows";
}
