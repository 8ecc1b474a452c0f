/*
 * Drives the launched app's WATCH page with taps and orientation changes, then checks its frames,
 * stream, channel menu and collector tags. The fixture starts the app and loads the init page; a
 * test then selects the tab through showWatch and, where it needs the menu, goes through openMenu.
 * Orientation, settings, the player manager and the sample server's request log are shared state,
 * so the steps inside a test build on each other and their order matters. Several checks follow a
 * tap or a turn directly, which holds the page to updating within that call.
 */
#include <gtest/gtest.h>

#include "LiveTV/ChannelIdentity.h"
#include "LiveTV/VideoPlayerManager.h"
#include "LiveTV/VideoPlayerViewController.h"
#include "LiveTV/WatchPageBottomBarViewController.h"
#include "LiveTV/WatchPageChannelMenuViewController.h"
#include "LiveTV/WatchPageChatPortraitViewController.h"
#include "LiveTV/WatchViewController.h"
#include "Platform/UI/MediaPlayer.h"
#include "Platform/UI/SystemServices.h"
#include "Shell/LaunchedAppFixture.h"

using platform::Rect;

namespace {

class WatchPageTest : public shelltest::LaunchedAppTest {
protected:
    void SetUp() override {
        LaunchedAppTest::SetUp();
        loadInitPage(); // the collector's tags need the visitor cookie
    }
    void TearDown() override {
        // The manager is shared by the whole process, so it is cleared while the app still exists
        // and the next test does not start with this test's player.
        VideoPlayerManager::sharedManager().reset();
        LaunchedAppTest::TearDown();
    }
    std::shared_ptr<WatchViewController> watch() { return app->mWatchViewController(); }
    // Draining after the tap lets the requests started by the page finish, so callers can read
    // loaded content straight away.
    void showWatch() {
        tabs().simulateTabTap(AppDelegate::kWatchTab);
        drainNetwork();
    }
    // Opens the CHANNEL menu and returns it.
    std::shared_ptr<WatchPageChannelMenuViewController> openMenu() {
        // ASSERT macros need a void function, so a failed tap is only recorded here and a missing
        // popover comes back as nullptr for the caller to check.
        EXPECT_TRUE(watch()->channelButton()->simulateTap());
        auto popover = watch()->mChannelMenuPopoverController();
        if (!popover) return nullptr;
        auto nav = std::dynamic_pointer_cast<platform::NavigationController>(popover->contentViewController());
        auto menu = std::dynamic_pointer_cast<WatchPageChannelMenuViewController>(nav->topViewController());
        // The view has to be loaded before its table is used, and the reload makes the row counts
        // current without waiting for a layout pass.
        menu->loadViewIfNeeded();
        menu->tableView()->reloadData();
        return menu;
    }
    // Collector tags of the page id (not of a longer id that starts with it).
    std::size_t pageTags(const std::string& tagId) {
        std::size_t n = 0;
        for (const auto& tag : collectorTags()) {
            auto at = tag.find(tagId);
            // The id must end the tag or be followed by '&'. For "WatchKVT", a tag ending in
            // "WatchKVT" or containing "WatchKVT&" counts, while "WatchKVT2" does not because the
            // next character is '2'. A tag adds at most one.
            if (at != std::string::npos && (at + tagId.size() == tag.size() || tag[at + tagId.size()] == '&')) ++n;
        }
        return n;
    }
};

} // namespace

// Only the exact name "KVT" gives the main channel. The match is case-sensitive, so "kvt" falls
// through to the second channel, just as a missing name does.
TEST(ChannelIdentityTest, TheMainChannelAndEveryOtherName) {
    struct Case {
        std::optional<std::string> name;
        const char *title, *number, *screen, *tag;
    } cases[] = {
        {"KVT", "KVT Live", "1", "KVT Watch", "WatchKVT"},
        {"KVT2", "KVT2 Live", "4", "KVT 2 Watch", "WatchKVT2"},
        {"kvt", "KVT2 Live", "4", "KVT 2 Watch", "WatchKVT2"},
        {std::nullopt, "KVT2 Live", "4", "KVT 2 Watch", "WatchKVT2"},
    };
    for (const auto& c : cases) {
        const auto& id = ChannelIdentity::of(c.name);
        // EXPECT_STREQ compares the characters; EXPECT_EQ on C strings would compare their
        // addresses.
        EXPECT_STREQ(id.title, c.title);
        EXPECT_STREQ(id.browseNumber, c.number);
        EXPECT_STREQ(id.screenName, c.screen);
        EXPECT_STREQ(id.tagId, c.tag);
    }
}

TEST_F(WatchPageTest, PortraitAndLandscapeFrames) {
    showWatch();
    auto page = watch();
    EXPECT_EQ(page->mTitleLabel()->text(), "KVT Live");
    EXPECT_EQ(page->navigationItem().title(), "KVT Live");
    auto player = page->mMPMoviePlayerController();
    ASSERT_TRUE(player);
    // The picture is 16:9 across the full width: 768 * 9 / 16 = 432. It starts under the 44-point
    // bar and ends at 44 + 432 = 476, where the list begins.
    EXPECT_EQ(player->view()->frame(), (Rect{0, 44, 768, 432}));
    auto list = page->mWatchPageChatPortraitViewController();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->view()->frame(), (Rect{0, 476, 768, 1024 - 476 - 100}));
    EXPECT_EQ(page->mNavigationBar()->frame(), (Rect{0, 0, 768, 44}));

    platform::Device::current().setOrientation(platform::Orientation::LandscapeLeft);
    EXPECT_FALSE(page->mIsPortrait());
    // The height is 768 - 84 - 49 = 635, so the player ends at 44 + 635 = 679, exactly the top of
    // the bottom bar checked below.
    EXPECT_EQ(player->view()->frame(), (Rect{0, 44, 1024, 768 - 84 - 49}));
    auto bar = page->mWatchPageBottomBarViewController();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->view()->frame(), (Rect{0, 679, 1024, 84}));
    EXPECT_TRUE(list->view()->isHidden()) << "the list stays, hidden";
    EXPECT_EQ(page->mMPMoviePlayerController(), player) << "one player for the life of the page";

    platform::Device::current().setOrientation(platform::Orientation::Portrait);
    EXPECT_TRUE(bar->view()->isHidden());
    // The old list is still held by this pointer, so a new one cannot reuse its address and pass
    // for the same object.
    EXPECT_NE(page->mWatchPageChatPortraitViewController(), list) << "a new list at each portrait layout";

    // Lying the tablet flat turns nothing on screen: no new bar, list or feed request.
    list = page->mWatchPageChatPortraitViewController();
    auto ownBar = page->mNavigationBar();
    // Requests left over from the last portrait layout must finish before the log is cleared, or
    // they would look like requests caused by laying the tablet flat.
    drainNetwork();
    sampleServer().clearRequestLog();
    for (auto flat : {platform::Orientation::FaceUp, platform::Orientation::FaceDown, platform::Orientation::Unknown})
        platform::Device::current().setOrientation(flat);
    drainNetwork();
    EXPECT_TRUE(page->mIsPortrait());
    EXPECT_EQ(page->mNavigationBar().get(), ownBar.get());
    EXPECT_EQ(page->mWatchPageChatPortraitViewController().get(), list.get());
    EXPECT_TRUE(sampleServer().requestLog().empty()) << sampleServer().requestLog().size();

    // A rotation on another tab waits for the next appearance.
    tabs().simulateTabTap(AppDelegate::kShopTab);
    platform::Device::current().setOrientation(platform::Orientation::LandscapeRight);
    EXPECT_EQ(player->view()->frame().width, 768);
    showWatch();
    EXPECT_EQ(player->view()->frame().width, 1024);
}

TEST_F(WatchPageTest, PlaysTheChannelsStreamFromTheSettings) {
    showWatch();
    auto player = watch()->mMPMoviePlayerController();
    // The playlist loads asynchronously, so the state text and the entries are read only after the
    // player reports that it is ready.
    ASSERT_TRUE(waitFor([&] { return player->player()->status() == platform::Player::Status::ReadyToPlay; }));
    EXPECT_EQ(player->contentURL(), ChannelIdentity::of("KVT").streamURL());
    EXPECT_NE(player->contentURL()->find("/live/kvt1/playlist.m3u8"), std::string::npos);
    EXPECT_EQ(player->player()->stateText(), "playing");
    EXPECT_EQ(player->player()->playlist().entries.size(), 4u);
    EXPECT_EQ(VideoPlayerManager::sharedManager().currentlyPlayingVideoController(), player);
    EXPECT_FALSE(sampleServer().requestsTo("/live/kvt1/playlist.m3u8").empty());
    EXPECT_EQ(platform::AudioSession::shared().category(), "AVAudioSessionCategoryPlayback");

    tabs().simulateTabTap(AppDelegate::kShopTab);
    EXPECT_EQ(player->player()->rate(), 0.0) << "paused when the page goes away";
}

TEST_F(WatchPageTest, TheStreamArrivesWithLateSettings) {
    // The URL is saved before the setting is cleared, because the same value is put back later.
    const std::string stream = ChannelIdentity::of("KVT").streamURL();
    auto values = Settings::sharedInstance().snapshot();
    values.kVTVideoURL.reset();
    Settings::sharedInstance().replaceValues(values);
    showWatch();
    auto player = watch()->mMPMoviePlayerController();
    EXPECT_FALSE(player->contentURL());
    // Leaving and reopening the tab gives the page a new appearance, and with it the existing
    // player takes up the new URL and starts.
    tabs().simulateTabTap(AppDelegate::kShopTab);
    values.kVTVideoURL = stream;
    Settings::sharedInstance().replaceValues(values);
    showWatch();
    EXPECT_EQ(player->contentURL(), stream);
    EXPECT_EQ(player->player()->rate(), 1.0);
}

TEST_F(WatchPageTest, TheChannelMenuSwitchesTitleTagAndStream) {
    showWatch();
    auto page = watch();
    auto menu = openMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(page->mChannelMenuPopoverController()->popoverContentSize().width, 320);
    auto table = menu->tableView();
    ASSERT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(table->numberOfRows(0), 2);
    auto label = [&](long row, long section) {
        // The index path is {section, row}, the reverse of this lambda's parameters. The taps
        // below use the same order, so {0, 1} is the second channel.
        auto cell = table->cellForRow({section, row});
        return std::dynamic_pointer_cast<platform::Label>(cell->contentView()->viewWithTag(1))->text();
    };
    EXPECT_EQ(label(0, 0), "KVT Live");
    EXPECT_EQ(label(1, 0), "KVT2 Live");
    EXPECT_GT(table->numberOfRows(1), 0) << "the shop's departments";

    // The channel already shown: the menu closes, nothing else happens.
    auto firstPlayer = page->mMPMoviePlayerController()->player();
    // Opening the page may already have sent this tag, so the check compares against a count taken
    // just before the tap.
    const std::size_t tags = pageTags("WatchKVT");
    table->simulateTapOnRow({0, 0});
    EXPECT_FALSE(page->mChannelMenuPopoverController());
    EXPECT_TRUE(platform::PopoverController::visiblePopovers().empty());
    // The inner player is compared, since a restarted stream could sit behind an unchanged
    // controller.
    EXPECT_EQ(page->mMPMoviePlayerController()->player(), firstPlayer);
    EXPECT_EQ(pageTags("WatchKVT"), tags);

    const auto firstChannelOnAir = page->mWatchPageChatPortraitViewController()->mWebPid();
    // Without a value here, the later check that the product on air differs would pass for any
    // product.
    ASSERT_TRUE(firstChannelOnAir);
    menu = openMenu();
    menu->tableView()->simulateTapOnRow({0, 1});
    EXPECT_EQ(page->mChannelName(), "KVT2");
    EXPECT_EQ(page->mTitleLabel()->text(), "KVT2 Live");
    // No step before this one shows the second channel, so the count is absolute: the switch sends
    // one tag, no more.
    EXPECT_EQ(pageTags("WatchKVT2"), 1u);
    EXPECT_NE(page->mMPMoviePlayerController()->contentURL()->find("/live/kvt2/"), std::string::npos);
    EXPECT_EQ(page->mMPMoviePlayerController()->player()->rate(), 1.0);

    // The list under the player follows the channel at once: the second
    // channel's products, not the first one's until the next rotation.
    auto list = page->mWatchPageChatPortraitViewController();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->mChannelName(), "KVT2");
    EXPECT_FALSE(list->view()->isHidden());
    EXPECT_EQ(list->view()->frame(), (Rect{0, 476, 768, 1024 - 476 - 100}));
    EXPECT_EQ(list->view()->superview(), page->view());
    drainNetwork();
    // The 4 in the path is the second channel's browse number from ChannelIdentity; the first
    // channel's feed uses 1.
    EXPECT_FALSE(sampleServer().requestsTo("/catalog/roa/4/16").empty());
    ASSERT_FALSE(list->mProductList().empty());
    EXPECT_NE(list->mWebPid(), firstChannelOnAir) << "the second channel's product on air heads the list";
    std::size_t listsInView = 0;
    // A leftover list would have the same frame as the new one and bring the sum to 2, since each
    // match adds 1.
    for (const auto& v : page->view()->subviews()) listsInView += v->frame() == list->view()->frame();
    EXPECT_EQ(listsInView, 1u) << "the first channel's list is gone";

    // In landscape the hidden list follows too and stays hidden.
    platform::Device::current().setOrientation(platform::Orientation::LandscapeLeft);
    menu = openMenu();
    menu->tableView()->simulateTapOnRow({0, 0});
    EXPECT_EQ(page->mWatchPageChatPortraitViewController()->mChannelName(), "KVT");
    EXPECT_TRUE(page->mWatchPageChatPortraitViewController()->view()->isHidden());
    EXPECT_EQ(page->mWatchPageBottomBarViewController()->mChannelName(), "KVT");
}

TEST_F(WatchPageTest, ReminderWithoutAChannelLeavesThePageAsItIs) {
    showWatch();
    tabs().simulateTabTap(AppDelegate::kShopTab);
    // ChannelIdentity::of turns a missing name into the second channel, so the page must keep its
    // own channel here and not look the missing name up.
    app->loadWatchViewForChannelNamed(std::nullopt);
    EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kWatchTab);
    EXPECT_EQ(watch()->mChannelName(), "KVT");
}
