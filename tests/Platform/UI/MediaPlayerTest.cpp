/*
 * Checks how playlist text is parsed and how a player gets from an address to a state text and a
 * failure reason. MediaPlayerTest answers fetches from its own map, so a test fills in an address
 * before it makes the player that asks for it; PlayerLoadTest fetches from the sample server
 * instead. After Player::make, a test drains the global queue and then runs the loop until idle,
 * and looks at the outcome after that. Playback time is the loop's clock, which tests move with
 * advanceBy.
 */
#include <gtest/gtest.h>

#include <map>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Queues.h"
#include "Platform/UI/MediaPlayer.h"
#include "support/SampleServer.h"
#include "support/TestSupport.h"

using namespace platform;

namespace {

// Without an end tag this reads as a live stream. Its three entries add up to 6 + 6 + 6 = 18
// seconds, and the last duration is written without a decimal point.
const char* kLive = "#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXTINF:6.0,\na.ts\n#EXTINF:6.0,\nb.ts\n#EXTINF:6,\nc.ts\n";
// Lines end in CR LF and one duration is followed by a title, and neither may leak into an entry.
// The end tag makes it a finite video of 4.0 + 3.5 = 7.5 seconds.
const char* kVideo = "#EXTM3U\r\n#EXTINF:4.0,first\r\na.ts\r\n#EXTINF:3.5,\r\nb.ts\r\n#EXT-X-ENDLIST\r\n";

class MediaPlayerTest : public kvttest::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The pair is an HTTP status and a body. An address that no test has filled in answers
        // 404, so a missing entry shows up as a failed load.
        Player::setFetcher([this](const std::string& url) -> std::pair<int, std::string> {
            auto it = answers.find(url);
            return it == answers.end() ? std::pair<int, std::string>{404, ""} : it->second;
        });
    }
    void TearDown() override {
        // The fetcher captures this fixture, so it has to go before the fixture does; otherwise a
        // later load would read a destroyed map.
        Player::setFetcher(nullptr);
        PlatformTest::TearDown();
    }
    // Returns a player whose load has settled, ready or failed. The queue is drained before the
    // loop runs, so whatever the queued work posts to the loop is handled too.
    std::shared_ptr<Player> loaded(const std::string& url) {
        auto player = Player::make(url);
        globalQueue().drain();
        loop().runUntilIdle();
        return player;
    }
    std::map<std::string, std::pair<int, std::string>> answers;
};

} // namespace

TEST(PlaylistTest, ReadsEntriesDurationsAndTheEnd) {
    // Parsing alone accepts a bare header with no entries; it is Player that later refuses it. A
    // byte order mark before the header is allowed, a variant address counts as an entry of no
    // duration, and one overlong line makes the whole text invalid.
    struct Case {
        std::string text;
        bool valid, hasEnd, master;
        std::size_t entries;
        double duration;
    } cases[] = {
        {kLive, true, false, false, 3, 18},
        {kVideo, true, true, false, 2, 7.5},
        {"\xEF\xBB\xBF#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nlow/index.m3u8\n", true, false, true, 1, 0},
        {"#EXTM3U\n", true, false, false, 0, 0},
        {"<html>not a playlist</html>", false, false, false, 0, 0},
        {"", false, false, false, 0, 0},
        // Hostile durations count for nothing.
        {"#EXTM3U\n#EXTINF:-5,\na.ts\n#EXTINF:nan,\nb.ts\n#EXTINF:1e300,\nc.ts\n", true, false, false, 3, 0},
        {"#EXTM3U\n" + std::string(5000, 'x') + "\n", false, false, false, 0, 0},
    };
    for (const auto& c : cases) {
        Playlist p = Playlist::parse(c.text);
        EXPECT_EQ(p.valid, c.valid) << c.text.substr(0, 40);
        EXPECT_EQ(p.hasEnd, c.hasEnd) << c.text.substr(0, 40);
        EXPECT_EQ(p.isMaster, c.master) << c.text.substr(0, 40);
        EXPECT_EQ(p.entries.size(), c.entries) << c.text.substr(0, 40);
        EXPECT_DOUBLE_EQ(p.totalDuration, c.duration) << c.text.substr(0, 40);
    }
}

TEST_F(MediaPlayerTest, LoadsThePlaylistAndPlaysOnTheLoopClock) {
    answers["https://v.test/live.m3u8"] = {200, kLive};
    auto player = Player::make("https://v.test/live.m3u8");
    EXPECT_EQ(player->stateText(), "loading");
    // Play is asked for while the playlist is still loading. The request is remembered, so the
    // player reads "playing" as soon as it is ready.
    player->play();
    globalQueue().drain();
    loop().runUntilIdle();
    EXPECT_EQ(player->status(), Player::Status::ReadyToPlay);
    EXPECT_EQ(player->stateText(), "playing");
    EXPECT_EQ(player->playlist().entries.size(), 3u);
    // This is far past the 18 seconds the entries add up to, so only the absent end tag keeps the
    // player going.
    loop().advanceBy(100);
    EXPECT_EQ(player->stateText(), "playing") << "a live stream has no end";
    player->pause();
    EXPECT_EQ(player->stateText(), "paused");
}

TEST_F(MediaPlayerTest, AVideoEndsAfterItsDurationAndSaysSo) {
    answers["https://v.test/v.m3u8"] = {200, kVideo};
    auto player = loaded("https://v.test/v.m3u8");
    NotificationRecorder recorder;
    player->play();
    // Of 7.5 seconds, 3.0 play here and the 10 paused ones add nothing. The next 4.4 reach 7.4,
    // just short of the end, and the last 0.2 cross it, so the notification must come in that step
    // and only once.
    loop().advanceBy(3.0);
    player->pause();
    loop().advanceBy(10.0);
    EXPECT_EQ(recorder.count(kPlayerItemDidPlayToEndTimeNotification), 0u) << "paused time does not count";
    player->play();
    loop().advanceBy(4.4);
    EXPECT_EQ(recorder.count(kPlayerItemDidPlayToEndTimeNotification), 0u);
    loop().advanceBy(0.2);
    auto ends = recorder.named(kPlayerItemDidPlayToEndTimeNotification);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].sender, player.get());
    EXPECT_EQ(player->stateText(), "ended");
    EXPECT_EQ(player->rate(), 0.0);
}

TEST_F(MediaPlayerTest, FailuresAndMasterPlaylists) {
    answers["https://v.test/master.m3u8"] = {200, "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nlow/index.m3u8\n"};
    answers["https://v.test/low/index.m3u8"] = {200, kVideo};
    answers["https://v.test/page"] = {200, "<html></html>"};
    EXPECT_EQ(loaded("https://v.test/master.m3u8")->playlist().entries.size(), 2u) << "the first variant plays";
    EXPECT_EQ(loaded("https://v.test/missing")->stateText(), "failed");
    EXPECT_EQ(loaded("https://v.test/page")->failureReason(), "not a playlist");
    EXPECT_EQ(loaded("file:///etc/passwd")->stateText(), "failed");
    EXPECT_EQ(Player::make(std::nullopt)->stateText(), "no video");

    // A player dropped while loading is never called back.
    answers["https://v.test/live.m3u8"] = {200, kLive};
    { auto gone = Player::make("https://v.test/live.m3u8"); }
    // The inner scope has released the test's only reference, so the load finishes with no player
    // left to receive it.
    globalQueue().drain();
    loop().runUntilIdle();
}

TEST_F(MediaPlayerTest, AVariantThatFailsSaysWhyAndAMasterLeadingToAMasterIsAnError) {
    answers["https://v.test/master.m3u8"] = {200, "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nlow/index.m3u8\n"};
    // Status 0 stands for a fetch that got no HTTP answer; the body then carries the reason, which
    // the player passes on word for word.
    answers["https://v.test/low/index.m3u8"] = {0, "The request timed out."};
    auto player = loaded("https://v.test/master.m3u8");
    EXPECT_EQ(player->stateText(), "failed");
    EXPECT_EQ(player->failureReason(), "The request timed out.");

    answers["https://v.test/low/index.m3u8"] = {200, "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nlower.m3u8\n"};
    // A playable video waits one level further down, so a player that followed a second master
    // would succeed here and fail the test.
    answers["https://v.test/low/lower.m3u8"] = {200, kVideo};
    player = loaded("https://v.test/master.m3u8");
    EXPECT_EQ(player->stateText(), "failed");
    EXPECT_EQ(player->failureReason(), "a master playlist whose first variant is another master");
    EXPECT_TRUE(player->playlist().entries.empty());
}

TEST_F(MediaPlayerTest, APlaylistWithNothingToPlayIsAFailedVideoThatSaysWhy) {
    // In the second text a duration has no address after it and so makes no entry; in the third
    // the same happens to a variant, which gets its own reason.
    const std::pair<std::string, std::string> cases[] = {
        {"#EXTM3U\n", "a playlist without a playable entry"},
        {"#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXTINF:6.0,\n#EXT-X-ENDLIST\n", "a playlist without a playable entry"},
        {"#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\n", "a master playlist without a stream address"},
    };
    for (const auto& [text, reason] : cases) {
        answers["https://v.test/empty.m3u8"] = {200, text};
        auto player = loaded("https://v.test/empty.m3u8");
        EXPECT_EQ(player->stateText(), "failed") << text;
        EXPECT_EQ(player->failureReason(), reason) << text;
    }
    // A master whose first variant has nothing to play fails the same way.
    answers["https://v.test/master.m3u8"] = {200, "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nlow/index.m3u8\n"};
    answers["https://v.test/low/index.m3u8"] = {200, "#EXTM3U\n"};
    EXPECT_EQ(loaded("https://v.test/master.m3u8")->failureReason(), "a playlist without a playable entry");
}

TEST_F(MediaPlayerTest, APlaylistPastABoundOrWithABadEntrySaysWhich) {
    std::string many = "#EXTM3U\n";
    // The loop includes 10000, which makes 10001 entries, one past the bound.
    for (int i = 0; i <= 10000; ++i) many += "#EXTINF:1,\n" + std::to_string(i) + ".ts\n";
    // Each bad text breaks one rule. The size row is the 8 bytes of the header line more than
    // kMaxBytes, and the NUL is joined on as a char because a plain literal would end there. An
    // empty reason marks the text that must load.
    const std::pair<std::string, std::string> cases[] = {
        {"<html>not a playlist</html>", "not a playlist"},
        {many, "a playlist of more than 10000 entries"},
        {"#EXTM3U\n#EXTINF:1," + std::string(5000, 'x') + "\na.ts\n", "a playlist line longer than 4096 bytes"},
        {"#EXTM3U\n" + std::string(Playlist::kMaxBytes, '\n'), "a playlist larger than 4194304 bytes (4 MB)"},
        {std::string("#EXTM3U\n#EXTINF:1,\na") + '\0' + "b.ts\n", "a playlist entry holding a NUL byte"},
        {"#EXTM3U\n#EXTINF:1,\nseg\xff\xfe.ts\n", "a playlist entry that is not UTF-8"},
        {"#EXTM3U\n#EXTINF:1,\ncaf\xc3\xa9.ts\n", ""}, // UTF-8 plays
    };
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(reason);
        answers["https://v.test/bad.m3u8"] = {200, text};
        auto player = loaded("https://v.test/bad.m3u8");
        EXPECT_EQ(player->failureReason(), reason);
        // A player that loaded but was never told to play reads "paused".
        EXPECT_EQ(player->stateText(), reason.empty() ? "paused" : "failed");
    }
}

class PlayerLoadTest : public kvttest::SampleServerTest {};

TEST_F(PlayerLoadTest, AnAnswerPastTheSizeBoundSaysSo) {
    // The 5 MB asked for is past the 4 MB bound, and the reason names the size even though the
    // body is no playlist either.
    auto player = Player::make(sampleServer().url("images1.kvt.test", "/test/hostile/not-a-picture?mb=5"));
    globalQueue().drain();
    loop().runUntilIdle();
    EXPECT_EQ(player->stateText(), "failed");
    EXPECT_EQ(player->failureReason(), "a playlist larger than 4194304 bytes (4 MB)");
}

TEST_F(PlayerLoadTest, CancellingLoadsEndsAStalledFetchAndSparesLaterOnes) {
    auto stalled = Player::make(sampleServer().url("www.kvt.test", "/test/slow?ms=60000"));
    // The order matters: the cancel comes after the stalled load is made and before the later one,
    // and ahead of the drain, which would otherwise wait on a minute-long answer.
    Player::cancelAllLoads();
    auto later = Player::make(sampleServer().url("www.kvt.test", "/test/slow?ms=0"));
    globalQueue().drain();
    loop().runUntilIdle();
    EXPECT_EQ(stalled->stateText(), "failed");
    // Finding the word at position 0 makes this a prefix check, so text may follow it.
    EXPECT_EQ(stalled->failureReason().rfind("cancelled", 0), 0u) << stalled->failureReason();
    EXPECT_EQ(later->failureReason(), "not a playlist") << "it got its answer";
}

TEST_F(MediaPlayerTest, ThePlayerScreenShowsWhatPlays) {
    answers["https://v.test/live.m3u8"] = {200, kLive};
    auto screen = std::make_shared<PlayerViewController>();
    screen->setPlayer(Player::make("https://v.test/live.m3u8"));
    EXPECT_EQ(screen->title(), "Video: loading - https://v.test/live.m3u8");
    globalQueue().drain();
    loop().runUntilIdle();
    // The entry count joins the title only after the load, and the label is read last to show that
    // it follows the title through both changes.
    screen->simulatePlayPauseButton();
    EXPECT_EQ(screen->title(), "Video: playing, 3 playlist entries - https://v.test/live.m3u8");
    auto label = std::dynamic_pointer_cast<Label>(screen->view()->subviews().at(0));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), screen->title());
}
