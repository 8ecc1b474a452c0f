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
