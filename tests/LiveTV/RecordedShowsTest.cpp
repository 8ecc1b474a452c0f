/*
 * Checks how the WATCH screen plays recorded shows and how it gets back to live television.
 * Selecting a department loads its list, starts the first show and swaps the live bottom bar for
 * one with a playlist; the end of each video moves the index on by one until the list is done.
 * Selecting a channel leaves that mode. The tests need the list's answer first, so they drain the
 * network after selecting, and they move the loop's clock to reach the end of a video. The player
 * manager is shared between tests and is reset after each.
 */
#include <gtest/gtest.h>

#include "Foundation/XMLReader.h"
#include "LiveTV/SimpleProduct.h"
#include "LiveTV/VideoPlayerManager.h"
#include "LiveTV/VideoPlayerViewController.h"
#include "LiveTV/WatchPageBottomBarViewController.h"
#include "LiveTV/WatchPageVOD.h"
#include "LiveTV/WatchViewController.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/UI/MediaPlayer.h"
#include "SampleServer/Catalogue.h"
#include "Shell/LaunchedAppFixture.h"

using platform::Rect;
using platform::Value;

namespace {

class RecordedShowsTest : public shelltest::LaunchedAppTest {
protected:
    // A player left in the shared manager could carry on into the next test, so it is reset before
    // the app goes.
    void TearDown() override {
        VideoPlayerManager::sharedManager().reset();
        LaunchedAppTest::TearDown();
    }
    std::shared_ptr<WatchViewController> watch() { return app->mWatchViewController(); }
    void showWatch() {
        tabs().simulateTabTap(AppDelegate::kWatchTab);
        drainNetwork();
    }
    // The sample shop's department of each recorded show listed.
    std::vector<int> departmentsShown() {
        std::vector<int> out;
        for (const auto& p : watch()->mSimpleProductList()) {
            // Each listed show is looked up in the server's own catalogue, so the check does not
            // depend on what the answer says about itself.
            const auto* product = sampleserver::catalogue::Catalogue::shared().productById(SimpleProduct(p).productId());
            // Integer division rounds the leaf down to its thousand: 1230 / 1000 * 1000 is 1000. A
            // product that is not in the catalogue gives 0, which matches no department.
            out.push_back(product ? product->leaf / 1000 * 1000 : 0);
        }
        return out;
    }
    std::string playing() { return watch()->mMPMoviePlayerController()->contentURL().value_or(""); }
    // Lets the current recorded video load and play to its end (8 s).
    void playToEnd() {
        drainNetwork();
        // A little over the 8 seconds, so the end of the video has been reported when this
        // returns. The drain has to come first, because the clock counts for a video only once it
        // is loaded.
        loop().advanceBy(8.1);
    }
};

} // namespace

TEST_F(RecordedShowsTest, ADepartmentPlaysItsShowsOneAfterTheOther) {
    // The server address is cut off so only the path is compared. The colon is escaped as %3A,
    // while the plus sign between the ids stays as it is.
    EXPECT_EQ(WatchViewController::recordedShowsURL("id:1000+7870").substr(URLManager::sharedInstance().browseserver()->size()),
              "/catalog/list/id%3A1000+7870/none/10/1/default_sort/?tmp=npb");
    showWatch();
    watch()->shouldSelectStoreNamed("Kitchen", "id:1000");
    EXPECT_EQ(watch()->mTitleLabel()->text(), "Kitchen");
    drainNetwork();
    ASSERT_EQ(watch()->mSimpleProductList().size(), 3u);
    EXPECT_EQ(departmentsShown(), (std::vector<int>{1000, 1000, 1000})) << "the department's own products";
    EXPECT_EQ(alertTitles().size(), 1u) << "the price disclaimer";
    EXPECT_NE(lastAlertMessage().find("previously recorded video"), std::string::npos);
    dismissAlerts();
    ASSERT_TRUE(watch()->mWatchPageVODBottomBarViewController());
    EXPECT_FALSE(watch()->mWatchPageBottomBarViewController());
    EXPECT_EQ(watch()->mWatchPageVODBottomBarViewController()->mYOffset(), 44 + 432);
    EXPECT_NE(playing().find("/video/"), std::string::npos);

    std::vector<long> indexes{watch()->mSimpleProductIndex()};
    // Three ends for three shows: the first two move the index to 1 and 2, and the third leaves it
    // at 2.
    for (int k = 0; k < 3; ++k) {
        playToEnd();
        indexes.push_back(watch()->mSimpleProductIndex());
    }
    EXPECT_EQ(indexes, (std::vector<long>{0, 1, 2, 2})) << "after the last one nothing starts";

    // A second department: no second disclaimer, one bar.
    auto firstBar = watch()->mWatchPageVODBottomBarViewController();
    watch()->shouldSelectStoreNamed("Home", "id:2000");
    drainNetwork();
    // Dismissed alerts still count in alertTitles(), so 1 means that no second disclaimer came up.
    EXPECT_EQ(alertTitles().size(), 1u);
    EXPECT_EQ(departmentsShown(), (std::vector<int>{2000, 2000, 2000}));
    EXPECT_NE(watch()->mWatchPageVODBottomBarViewController(), firstBar);
    EXPECT_FALSE(firstBar->view()->superview());
    // The index starts again with the new list; left at 2 it would begin with the last show.
    EXPECT_EQ(watch()->mSimpleProductIndex(), 0);

    watch()->loadVideoForSimpleProductAtIndex(7);
    EXPECT_EQ(watch()->mSimpleProductIndex(), 0) << "an index outside the list is ignored";

    // A rotation keeps the recorded mode and its title.
    platform::Device::current().setOrientation(platform::Orientation::LandscapeLeft);
    ASSERT_TRUE(watch()->mWatchPageVODBottomBarViewController());
    EXPECT_EQ(watch()->mTitleLabel()->text(), "Home");
    EXPECT_EQ(watch()->mWatchPageVODBottomBarViewController()->view()->frame().width, 1024);
    // The live bar may exist after a rotation, but it must not be visible beside the recorded one.
    EXPECT_TRUE(!watch()->mWatchPageBottomBarViewController() || watch()->mWatchPageBottomBarViewController()->view()->isHidden());

    // A live channel leaves the mode.
    watch()->shouldSelectChannelNamed("KVT");
    EXPECT_FALSE(watch()->mWatchPageVODBottomBarViewController());
    EXPECT_EQ(watch()->mTitleLabel()->text(), "KVT Live");
    EXPECT_NE(playing().find("/live/kvt1/"), std::string::npos);
    drainNetwork();
}

TEST_F(RecordedShowsTest, ThePlaylistOffersWatchAndShopToItsOwnPage) {
    showWatch();
    watch()->shouldSelectStoreNamed("Kitchen", "id:1000");
    drainNetwork();
    dismissAlerts();
    auto bar = watch()->mWatchPageVODBottomBarViewController();
    ASSERT_TRUE(bar->mOnAirNowViewController());
    EXPECT_EQ(bar->mOnAirNowViewController()->mNumProducts(), 1);
    // The two panes take turns: opening the playlist drops the on-air pane.
    bar->last15ButtonPressed();
    auto playlist = bar->mLast15ViewController();
    ASSERT_TRUE(playlist);
    EXPECT_FALSE(bar->mOnAirNowViewController());
    EXPECT_EQ(bar->mLast15Button()->frame().x, 112);
    // Three shows at 320 points each, 960 in all.
    EXPECT_EQ(playlist->mScrollView()->contentSize().width, 3 * 320);
    bar->guideButtonPressed();
    // The playlist label keeps its highlight colour, which shows that the mode did not change.
    EXPECT_EQ(bar->mLast15Label()->textColor(), platform::Color::rgba(0, 0.6392, 0.8784)) << "PROGRAM GUIDE does nothing";

    playlist->productTapped(2);
    ASSERT_TRUE(playlist->mPopoverController());
    auto menu = playlist->menu();
    // The view is loaded and the table filled by hand, so that the tap has a row to land on.
    menu->loadViewIfNeeded();
    menu->tableView()->reloadData();
    // Row 0 is WATCH and row 1, used further down, is SHOP. Choosing either acts on the entry
    // whose tap opened the menu.
    menu->tableView()->simulateTapOnRow({0, 0});
    EXPECT_FALSE(playlist->mPopoverController());
    EXPECT_EQ(watch()->mSimpleProductIndex(), 2) << "WATCH plays the entry";

    playlist->productTapped(1);
    playlist->menu()->loadViewIfNeeded();
    playlist->menu()->tableView()->reloadData();
    playlist->menu()->tableView()->simulateTapOnRow({0, 1});
    // The WATCH screen and the product page on top of it.
    EXPECT_EQ(nav(AppDelegate::kWatchTab)->viewControllers().size(), 2u) << "SHOP opens the product page";
    drainNetwork();
}

// The bar keeps its PLAYLIST mode through rotations, the tablet lying flat
// and returns to the WATCH tab; only its list is made again, at the new width.
TEST_F(RecordedShowsTest, ThePlaylistStaysThroughRotationsAndReturns) {
    showWatch();
    watch()->shouldSelectStoreNamed("Kitchen", "id:1000");
    drainNetwork();
    dismissAlerts();
    auto bar = watch()->mWatchPageVODBottomBarViewController();
    bar->last15ButtonPressed();
    // An ASSERT that fails in here ends only this lambda, not the test, so a later call may add
    // failures of its own. The list's width is the bar's less 336: 688 in landscape and 432 in
    // portrait.
    auto expectPlaylist = [&](double width, double y) {
        ASSERT_EQ(watch()->mWatchPageVODBottomBarViewController().get(), bar.get()) << "the same bar";
        EXPECT_TRUE(bar->view()->superview());
        EXPECT_EQ(bar->view()->frame(), (Rect{0, y, width, 84}));
        ASSERT_TRUE(bar->mLast15ViewController());
        EXPECT_FALSE(bar->mOnAirNowViewController());
        EXPECT_EQ(bar->mLast15Button()->frame().x, 112);
        EXPECT_EQ(bar->mLast15Label()->textColor(), platform::Color::rgba(0, 0.6392, 0.8784));
        EXPECT_EQ(bar->mLast15ViewController()->view()->frame().width, width - 336);
    };
    // The bar is 84 high, as in the frame checked above, and it rests on the tab bar, whose height
    // is therefore taken off too.
    const double landscapeY = 44 + 768 - 84 - WatchViewController::tabBarHeight();
    platform::Device::current().setOrientation(platform::Orientation::LandscapeLeft);
    expectPlaylist(1024, landscapeY);
    // FaceUp is neither portrait nor landscape, so the screen has to keep the layout it had.
    platform::Device::current().setOrientation(platform::Orientation::FaceUp);
    expectPlaylist(1024, landscapeY);
    platform::Device::current().setOrientation(platform::Orientation::Portrait);
    expectPlaylist(768, 44 + 432);

    // Rotated while another tab shows, then back.
    tabs().simulateTabTap(AppDelegate::kShopTab);
    // WATCH is not showing when this happens, so it has to take up the new width when it comes
    // back.
    platform::Device::current().setOrientation(platform::Orientation::LandscapeRight);
    showWatch();
    expectPlaylist(1024, landscapeY);
    // A second return with no rotation in between must leave everything as it was.
    tabs().simulateTabTap(AppDelegate::kShopTab);
    showWatch();
    expectPlaylist(1024, landscapeY);
    EXPECT_EQ(watch()->mTitleLabel()->text(), "Kitchen");
}

// The end of a video counts only from the player it was loaded in: not from
// a later player that happens to sit at a freed one's address.
TEST_F(RecordedShowsTest, TheEndOfAnotherPlayerDoesNotAdvance) {
    showWatch();
    watch()->shouldSelectStoreNamed("Kitchen", "id:1000");
    drainNetwork();
    dismissAlerts();
    // Held weakly, so that the test itself does not keep the player alive past the change of
    // channel.
    std::weak_ptr<platform::Player> recorded = watch()->mMPMoviePlayerController()->player();
    // The bare address is used only as the notification's sender further down and is not
    // dereferenced.
    const void* loadedIn = recorded.lock().get();
    watch()->shouldSelectChannelNamed("KVT");
    const std::string live = playing();
    drainNetwork();
    // The test means something only once the old player is gone, because only then can its address
    // belong to another one.
    ASSERT_TRUE(recorded.expired()) << "the live stream has a player of its own";
    // Posts an end of video under the freed player's address. A screen that compared bare
    // addresses would take it for its own show, move the index to 1 and replace the live stream.
    platform::NotificationCenter::defaultCenter().post(platform::kPlayerItemDidPlayToEndTimeNotification, Value(), Value(),
                                                       loadedIn);
    EXPECT_EQ(watch()->mSimpleProductIndex(), 0);
    EXPECT_EQ(playing(), live) << "the live channel keeps playing";
    drainNetwork();
}
