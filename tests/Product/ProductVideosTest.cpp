// The product videos: the default video rule, the videos screen and the
// video screen's player.
#include "LiveTV/VideoPlayerManager.h"
#include "LiveTV/VideoPlayerViewController.h"
#include "Model/KVTProductDetail.h"
#include "Platform/Core/Device.h"
#include "Platform/Services/TagManager.h"
#include "Product/KVTVideoFacade.h"
#include "Product/PDPApiClient.h"
#include "Product/ProductVideoViewController.h"
#include "Product/ProductVideosViewController.h"
#include "ProductFixture.h"
#include "Shell/PushController.h"

namespace {

// The name is built into both addresses, so a test can tell which video a screen opened or which
// thumbnail it asked for. Both addresses start with http, which lets the tests below see the
// change to https.
std::shared_ptr<KVTVideos> video(double type, std::string name) {
    auto v = std::make_shared<KVTVideos>();
    v->distTypeId = type;
    v->label = name;
    v->iosUrl = "http://www.kvt.test/media/" + name + ".m3u8";
    v->thumbNailUrl = "http://images.kvt.test/is/image/Tamberlyn/" + name + "_prodthum";
    v->analyticCat = "cat-" + name;
    // Computed last, once the fields it may draw on are set; a video of type 1 comes out as "Live
    // Presentation" in the grid test below.
    v->videoLabel = v->computeVideoLabel();
    return v;
}

// The first video of type 2 is the default; with none, the record's first is. The rest follow by
// falling type. For types {0, 2, 1}, v1 is the default, then come v2 (type 1) and v0 (type 0). Of
// two videos of type 2, the earlier is the default and the other leads the alternates.
TEST(VideoFacadeTest, DefaultAndAlternates) {
    struct Case {
        std::vector<double> types;
        std::string defaultName;
        std::vector<std::string> alternates;
    } cases[] = {
        {{0, 2, 1}, "v1", {"v2", "v0"}},
        {{1, 0}, "v0", {"v1"}},
        {{0, 1}, "v0", {"v1"}}, // no quick-buy clip: the record's first, not the sort's
        {{3, 0, 1}, "v0", {"v2", "v1"}},
        {{2, 2, 0}, "v0", {"v1", "v2"}},
        {{3}, "v0", {}},
    };
    KVTVideoFacade facade;
    for (const auto& c : cases) {
        std::vector<std::shared_ptr<KVTVideos>> list;
        // Each label carries the position in the record, so the expected names show where a video
        // stood before sorting.
        for (std::size_t i = 0; i < c.types.size(); ++i) list.push_back(video(c.types[i], "v" + std::to_string(i)));
        EXPECT_EQ(*facade.defaultVideos(list)->label, c.defaultName);
        std::vector<std::string> names;
        for (const auto& v : facade.alternateVideos(list)) names.push_back(*v->label);
        EXPECT_EQ(names, c.alternates);
    }
    // An empty list yields a null default, so a caller has to test it before reading a label.
    EXPECT_FALSE(facade.defaultVideos({}));
}

class ProductVideosTest : public producttest::ProductTest {
protected:
    // The launched app's SHOP navigation stack, where PushController opens screens.
    std::shared_ptr<platform::NavigationController> launchedShop() {
        auto app = launch();
        settleStartUp(app);
        // Drops the downloads held since launch, so that a later takeDownloads() returns only what
        // the test's own screens asked for.
        takeDownloads();
        return PushController::getNavigationController();
    }
    // Category, action and label of the last metric event in the data layer.
    std::string lastMetric() {
        // Waits for the tag manager first and then runs the main loop, so that an event still on
        // its way is in the data layer before it is read.
        platform::TagManager::shared().waitUntilIdle();
        loop().runUntilIdle();
        auto pushes = platform::TagManager::shared().dataLayer().pushes();
        // Walks back from the newest push and passes over those without a metrics category, since
        // the data layer can hold other pushes too. The three parts are joined by single spaces;
        // "(none)" means that no metric was found.
        for (auto it = pushes.rbegin(); it != pushes.rend(); ++it) {
            auto category = it->objectOrNilForKey("metrics_event_category");
            if (category.isNil()) continue;
            return category.asString() + " " + it->objectOrNilForKey("metrics_event_action").asString() + " " +
                   it->objectOrNilForKey("metrics_event_label").asString();
        }
        return "(none)";
    }
};

TEST_F(ProductVideosTest, TheVideosScreenLaysOutItsGridAndPlaysATappedVideo) {
    auto client = PDPApiClient::initWithproductType("Simple", "PDV3", "named-image-sample");
    auto screen = ProductVideosViewController::instantiateFromStoryboard();
    screen->setDefaultVideo(video(2, "quick"));
    screen->setAlternateVideos({video(1, "live"), video(0, "info")});
    screen->setPdpApiClient(client);
    auto shop = launchedShop();
    shop->pushViewController(screen, false);
    screen->loadViewIfNeeded();

    EXPECT_EQ(screen->defaultVideoImageView()->defaultDurationLabel()->text(), " quick ");
    auto grid = screen->uiCollectionView();
    // The grid holds the alternates only; the default video has its own large view above them.
    ASSERT_EQ(grid->numberOfItems(0), 2);
    auto cell = std::dynamic_pointer_cast<AlternateVideoCollectionViewCell>(grid->cellForItem(platform::IndexPath::forItem(0, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->videoLabel()->text(), "Live Presentation");
    EXPECT_EQ(cell->durationLabel()->text(), "live");
    EXPECT_TRUE(cell->shouldRasterize());
    // Thumbnails are fetched at full size over https.
    bool fullSize = false;
    // One match is enough, as other pictures may be among the downloads. The record's "_prodthum"
    // has become "_prodfull" and its http has become https.
    for (const auto& d : takeDownloads())
        fullSize |= d.url == "https://images.kvt.test/is/image/Tamberlyn/quick_prodfull";
    EXPECT_TRUE(fullSize);

    struct Size {
        double width, scale;
        platform::Orientation orientation;
        double itemWidth;
    } sizes[] = {{768, 2, platform::Orientation::Portrait, 347},
                 {1024, 2, platform::Orientation::LandscapeLeft, 987},
                 {768, 1, platform::Orientation::Portrait, 359}};
    for (const auto& s : sizes) {
        platform::Device::current().setScale(s.scale);
        platform::Device::current().setOrientation(s.orientation);
        // The frame is set before the size is asked for, because the item width follows the grid's
        // width.
        grid->setFrame({0, 0, s.width, 400});
        auto size = screen->sizeForItem(*grid, platform::IndexPath::forItem(0, 0));
        EXPECT_EQ(size->width, s.itemWidth);
        EXPECT_EQ(size->height, s.itemWidth * 0.5);
    }
    // The device object is shared, so it is left upright whichever case comes last.
    platform::Device::current().setOrientation(platform::Orientation::Portrait);

    // Item 1 is "info": the grid keeps the order in which the alternates were given.
    ASSERT_TRUE(grid->simulateTapOnItem(platform::IndexPath::forItem(1, 0)));
    auto player = std::dynamic_pointer_cast<ProductVideoViewController>(shop->topViewController());
    ASSERT_TRUE(player);
    EXPECT_EQ(player->videoURL(), "https://www.kvt.test/media/info.m3u8");

    // The large default video plays on a tap too.
    shop->popViewController(false);
    ASSERT_TRUE(screen->defaultVideoImageView()->tapRecognizer()->simulateTap());
    player = std::dynamic_pointer_cast<ProductVideoViewController>(shop->topViewController());
    ASSERT_TRUE(player);
    EXPECT_EQ(player->videoURL(), "https://www.kvt.test/media/quick.m3u8");
}

TEST_F(ProductVideosTest, TheVideoPlaysAfterATenthOfASecondAndPausesWhenLeft) {
    auto screen = std::make_shared<ProductVideoViewController>();
    screen->setVideoURL(sampleServer().apiBase() + "/media/PDV3/1.m3u8");
    auto root = std::make_shared<platform::ViewController>();
    nav_ = platform::NavigationController::withRoot(root);
    // No window shows this stack, so the test itself marks it as appeared before pushing the
    // screen whose playback depends on being shown.
    nav_->beginAppearanceTransition(true, false);
    nav_->endAppearanceTransition();
    nav_->pushViewController(screen, false);
    EXPECT_TRUE(screen->headerView()->isHidden()) << "a tablet has no header";
    auto player = screen->mMPMoviePlayerController();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->contentURL(), screen->videoURL());
    EXPECT_EQ(player->videoPlayer()->rate(), 0.0);
    // The steps straddle the delay: 0.05 s is too early, and 0.05 + 0.06 = 0.11 s is past the
    // tenth.
    loop().advanceBy(0.05);
    EXPECT_EQ(player->videoPlayer()->rate(), 0.0);
    loop().advanceBy(0.06);
    EXPECT_EQ(player->videoPlayer()->rate(), 1.0);
    EXPECT_EQ(VideoPlayerManager::sharedManager().currentlyPlayingVideoController(), player);

    nav_->popViewController(false);
    EXPECT_EQ(player->videoPlayer()->rate(), 0.0);
    // The test still owns the screen after the pop, so the same object returns with its player,
    // and the delay runs afresh before it plays.
    nav_->pushViewController(screen, false);
    EXPECT_EQ(screen->mMPMoviePlayerController(), player) << "no new player";
    loop().advanceBy(0.1);
    EXPECT_EQ(player->videoPlayer()->rate(), 1.0);
}

TEST_F(ProductVideosTest, TheVideoButtonOpensOneVideoAtOnceOrTheVideosScreen) {
    struct Case {
        const char* id;
        bool player, list;
    } cases[] = {{"PDV1", true, false}, {"PDV3", false, true}};
    auto shop = launchedShop();
    for (const auto& c : cases) {
        PushController::productDetail("Simple", c.id, "named-image-sample");
        // The pushed top screen is a container, and the product page is its first child.
        auto page = std::dynamic_pointer_cast<PDPViewController>(shop->topViewController()->childViewControllers().front());
        ASSERT_TRUE(page);
        // The footer, and the video button with it, exists only once the record has arrived.
        ASSERT_TRUE(waitFor([&] { return page->footer() != nullptr; }));
        page->footer()->videoUIButton()->simulateTap();
        auto top = shop->topViewController();
        EXPECT_EQ(std::dynamic_pointer_cast<ProductVideoViewController>(top) != nullptr, c.player) << c.id;
        // The single video's player is the top screen itself, while the videos screen sits inside
        // a container. The empty test must come first, as front() needs at least one child.
        EXPECT_EQ(!top->childViewControllers().empty() &&
                      std::dynamic_pointer_cast<ProductVideosViewController>(top->childViewControllers().front()) != nullptr,
                  c.list)
            << c.id;
    }
}

TEST_F(ProductVideosTest, TheProductPageTagsItsZoomAndVideoTaps) {
    auto shop = launchedShop();
    const struct {
        const char* id;
        const char* videoTag; // the video button's event
    } cases[] = {{"PDV1", "RE:video product "}, {"PDV3", "RE:productpage video multivideo"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        PushController::productDetail("Simple", c.id, "named-image-sample");
        auto page = std::dynamic_pointer_cast<PDPViewController>(shop->topViewController()->childViewControllers().front());
        ASSERT_TRUE(page);
        ASSERT_TRUE(waitFor([&] { return page->footer() != nullptr; }));
        ASSERT_TRUE(page->photosViewController()->singleTapGestureRecognizer()->simulateTap());
        EXPECT_EQ(lastMetric(), "RE:productpage alt zoom");
        // Leaves the zoom screen, so that the video button is tapped with the product page on top
        // again.
        shop->popViewController(false);
        page->footer()->videoUIButton()->simulateTap();
        // One video names the product's first category (or "NA") as its label.
        EXPECT_EQ(lastMetric().rfind(c.videoTag, 0), 0u) << lastMetric();
        takeDownloads();
    }
}

} // namespace
