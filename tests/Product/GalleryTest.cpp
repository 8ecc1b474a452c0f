// The gallery pager, its zoom-screen sibling with the thumbnail strip, and
// the copy menu.
#include "Platform/Core/Device.h"
#include "Platform/Core/Localization.h"
#include "Platform/UI/SystemServices.h"
#include "Product/PDPAltViewController.h"
#include "ProductFixture.h"

namespace {

using platform::PageViewController;
using producttest::namedPhotos;

// Keeps each delegate call in order, so a test can check the latest page label as well as the full
// list of taps.
class Recorder : public PDPGalleryViewControllerDelegate {
public:
    std::vector<std::optional<std::string>> labels;
    std::vector<std::size_t> taps;
    void updatePageNumber(const std::optional<std::string>& label) override { labels.push_back(label); }
    void onTapped(std::size_t index) override { taps.push_back(index); }
};

class GalleryTest : public kvttest::PlatformTest {
protected:
    // Builds a loaded gallery of photos named P1, P2 and so on; the flags say which of them
    // already have an image. The photos are kept in photos_ so a test can change them later, while
    // the recorder is shared by all galleries of one test.
    std::shared_ptr<PDPGalleryViewController> gallery(std::size_t count, std::vector<bool> images = {}) {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < count; ++i) names.push_back("P" + std::to_string(i + 1));
        photos_ = namedPhotos(names, std::move(images));
        auto g = PDPGalleryViewController::initWithPhotos(photos_, nullptr, recorder_);
        g->loadViewIfNeeded();
        return g;
    }
    // No value means either that nothing was reported yet or that the last report carried no
    // label.
    std::optional<std::string> label() const { return recorder_->labels.empty() ? std::nullopt : recorder_->labels.back(); }

    std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();
    SharedGalleryPhotos photos_;
};

TEST_F(GalleryTest, PageLabelFollowsSwipesAndJumps) {
    auto one = gallery(1);
    // A single photo gets no "1 of 1" label, and there is no page to swipe to in either direction.
    EXPECT_EQ(label(), std::nullopt);
    EXPECT_FALSE(one->pageViewController()->simulateSwipe(PageViewController::Direction::Forward));
    EXPECT_FALSE(one->pageViewController()->simulateSwipe(PageViewController::Direction::Reverse));

    auto g = gallery(3);
    auto pager = g->pageViewController();
    EXPECT_EQ(label(), "1 of 3");
    EXPECT_FALSE(pager->simulateSwipe(PageViewController::Direction::Reverse)) << "no wrap-around";
    // The swipe does begin, hence the true result, but it is let go before the page turns.
    ASSERT_TRUE(pager->simulateSwipe(PageViewController::Direction::Forward, /*complete=*/false));
    EXPECT_EQ(label(), "1 of 3") << "an abandoned swipe changes nothing";
    EXPECT_EQ(g->currentIndex(), 0u);
    ASSERT_TRUE(pager->simulateSwipe(PageViewController::Direction::Forward));
    EXPECT_EQ(label(), "2 of 3");
    EXPECT_EQ(pager->interPageSpacing(), 16.0);

    // A person's drag of the pager's scroll view a page on is a swipe; half a
    // page short of that springs back.
    auto scroll = std::dynamic_pointer_cast<platform::ScrollView>(pager->view());
    ASSERT_TRUE(scroll);
    const double width = scroll->bounds().width;
    // On the middle page both neighbors are laid out beside it, so the content is three pages wide
    // and the shown page sits at an offset of one width.
    EXPECT_EQ(scroll->contentSize().width, 3 * width);
    // A quarter page is less than half, so the offset returns to one width and the index stays 1.
    scroll->simulateScroll({scroll->contentOffset().x - width / 4, 0});
    EXPECT_EQ(g->currentIndex(), 1u);
    EXPECT_EQ(scroll->contentOffset().x, width);
    // A full page back lands on the first photo. With no page before it the content shrinks to two
    // widths and the shown page now starts at offset 0.
    scroll->simulateScroll({scroll->contentOffset().x - width, 0});
    EXPECT_EQ(label(), "1 of 3");
    EXPECT_EQ(scroll->contentSize().width, 2 * width) << "nothing before the first page";
    // From offset 0, one width is exactly one page forward.
    scroll->simulateScroll({width, 0});
    EXPECT_EQ(label(), "2 of 3");

    // The label's format comes from the strings table when it has one.
    platform::Localization::setTable("Localizable", {{"%lu of %lu", "%lu / %lu"}});
    // The table is read when the label is built, so the new format shows at the next page turn
    // without rebuilding the gallery.
    ASSERT_TRUE(pager->simulateSwipe(PageViewController::Direction::Forward));
    EXPECT_EQ(label(), "3 / 3");
}

TEST_F(GalleryTest, GoToPageRangeChecks) {
    auto g = gallery(5);
    struct Case {
        std::size_t index;
        std::size_t shown;
        const char* label;
    } cases[] = {
        {2, 2, "3 of 5"}, {5, 2, "3 of 5"}, {static_cast<std::size_t>(-1), 2, "3 of 5"}, {0, 0, "1 of 5"}, {4, 4, "5 of 5"},
    };
    // The cases run in order on one gallery. After the jump to 2, the indexes 5 (one past the end)
    // and -1 (the largest unsigned value) must leave page 2 showing, with its label unchanged.
    for (const auto& c : cases) {
        g->goToPage(c.index);
        EXPECT_EQ(g->currentIndex(), c.shown) << c.index;
        EXPECT_EQ(label(), c.label) << c.index;
        EXPECT_FALSE(g->pageViewController()->lastSetWasAnimated());
    }
    // A photo outside the list is not shown.
    g->displayPhoto(std::make_shared<ProductGalleryPhoto>(), false);
    // Still the last page reached by the loop above.
    EXPECT_EQ(g->currentIndex(), 4u);
}

TEST_F(GalleryTest, ASingleTapReportsTheShownIndex) {
    auto g = gallery(3);
    // Moves off the first page, so a tap that wrongly reported 0 would be noticed.
    g->goToPage(1);
    ASSERT_TRUE(g->singleTapGestureRecognizer()->simulateTap());
    EXPECT_EQ(recorder_->taps, std::vector<std::size_t>{1});
}

TEST_F(GalleryTest, CopyIsOfferedOnlyForAShownImage) {
    // The first photo has no image and the second has one, which covers both sides of the rule.
    auto g = gallery(2, {false, true});
    auto& menu = platform::EditMenu::shared();
    // No image yet: no item, so no menu.
    ASSERT_TRUE(g->currentPhotoViewController()->longPressGestureRecognizer()->simulateLongPress({5, 6}));
    // The press itself is recognized, but with the copy action refused there is no item left to
    // show.
    EXPECT_FALSE(menu.isMenuVisible());
    EXPECT_FALSE(g->canPerformAction("copy:"));

    g->goToPage(1);
    ASSERT_TRUE(g->currentPhotoViewController()->longPressGestureRecognizer()->simulateLongPress({5, 6}));
    ASSERT_TRUE(menu.isMenuVisible());
    EXPECT_EQ(menu.visibleItems(), std::vector<std::string>{"Copy"});
    // The menu points at the pressed spot, given as a rectangle without size.
    EXPECT_EQ(menu.targetRect(), (platform::Rect{5, 6, 0, 0}));
    EXPECT_FALSE(g->canPerformAction("paste:"));
    ASSERT_TRUE(menu.simulateChoose("Copy"));
    EXPECT_EQ(platform::Pasteboard::general().image(), (*photos_)[1]->image());
}

TEST_F(GalleryTest, ImageUpdatesReachOnlyThePageOfThatPhoto) {
    auto g = gallery(2);
    auto page = g->currentPhotoViewController();
    (*photos_)[1]->setImage(producttest::pixel(7));
    g->updateImageForPhoto((*photos_)[1]);
    // The update was for the second photo, so the page showing the first must go on waiting for
    // its own image.
    EXPECT_FALSE(page->loadingView()->isHidden());
    (*photos_)[0]->setImage(producttest::pixel(8));
    g->updateImageForPhoto((*photos_)[0]);
    // Once its own photo has an image and the update names that photo, the page hides the loading
    // view and shows the picture.
    EXPECT_TRUE(page->loadingView()->isHidden());
    EXPECT_EQ(page->imageView()->image(), (*photos_)[0]->image());
}

class ZoomScreenTest : public kvttest::PlatformTest {
protected:
    // Opens the zoom screen inside a navigation controller and then picks the starting photo. The
    // view is loaded first, so the pager and the strip exist when the index arrives.
    std::shared_ptr<PDPAltViewController> open(std::size_t count, long at) {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < count; ++i) names.push_back("P" + std::to_string(i + 1));
        photos_ = namedPhotos(names);
        auto alt = PDPAltViewController::initWithPhotos(photos_);
        nav_ = platform::NavigationController::withRoot(alt);
        alt->loadViewIfNeeded();
        alt->didTapAtIndex(at);
        return alt;
    }
    std::vector<platform::IndexPath> selected(const std::shared_ptr<PDPAltViewController>& alt) {
        return alt->productThumbnailViewController()->thumbNailCollectionView()->indexPathsForSelectedItems();
    }

    SharedGalleryPhotos photos_;
    std::shared_ptr<platform::NavigationController> nav_;
};

TEST_F(ZoomScreenTest, StripAndPagerStayInStep) {
    // Set before the screen opens, so that the cells are made with this scale.
    platform::Device::current().setScale(2);
    auto alt = open(8, 2);
    auto pager = alt->photosViewController();
    EXPECT_EQ(pager->currentIndex(), 2u);
    EXPECT_EQ(selected(alt), std::vector<platform::IndexPath>{platform::IndexPath::forItem(2, 0)});
    auto strip = alt->productThumbnailViewController()->thumbNailCollectionView();
    auto third = std::dynamic_pointer_cast<ThumbNailCollectionViewCell>(strip->cellForItem(platform::IndexPath::forItem(2, 0)));
    ASSERT_TRUE(third);
    EXPECT_FALSE(third->selectedBackgroundView()->isHidden()) << "the blue bar";
    EXPECT_TRUE(third->shouldRasterize());
    EXPECT_EQ(third->rasterizationScale(), 2.0) << "the screen's scale";
    EXPECT_EQ(strip->frameForItem(platform::IndexPath::forItem(1, 0)).width, 100);

    // Jumping to 3 and swiping once gives 4. The strip must follow the swipe as well as the jump,
    // or its selection would lag behind the pager.
    pager->goToPage(3);
    ASSERT_TRUE(pager->pageViewController()->simulateSwipe(PageViewController::Direction::Forward));
    EXPECT_EQ(pager->currentIndex(), 4u);
    EXPECT_EQ(selected(alt), std::vector<platform::IndexPath>{platform::IndexPath::forItem(4, 0)});

    // The other direction: a tap in the strip moves the pager, and does so without animation.
    ASSERT_TRUE(strip->simulateTapOnItem(platform::IndexPath::forItem(1, 0)));
    EXPECT_EQ(pager->currentIndex(), 1u);
    EXPECT_FALSE(pager->pageViewController()->lastSetWasAnimated());

    auto page = pager->currentPhotoViewController();
    // The zoom is capped, so a pinch to 25 ends at 10.
    page->simulatePinch(25);
    EXPECT_EQ(page->scalingView()->zoomScale(), 10.0);
}

TEST_F(ZoomScreenTest, TutorialHidesAtTheFirstTapTurnOrThreeSeconds) {
    enum class How { Tap, Turn, Time };
    // The tutorial stays hidden once dismissed, so each way of hiding it needs a newly opened
    // screen.
    for (How how : {How::Tap, How::Turn, How::Time}) {
        auto alt = open(3, 0);
        auto pager = alt->photosViewController();
        auto tutorial = pager->tutorialOverLay();
        ASSERT_TRUE(tutorial);
        EXPECT_FALSE(tutorial->isHidden());
        // Just short of the limit. In the timed case another 0.2 brings the total to 3.1 seconds,
        // past the three-second mark.
        loop().advanceBy(2.9);
        EXPECT_FALSE(tutorial->isHidden());
        switch (how) {
        case How::Tap: pager->singleTapGestureRecognizer()->simulateTap(); break;
        // Even an abandoned swipe hides the tutorial; the page need not turn.
        case How::Turn: pager->pageViewController()->simulateSwipe(PageViewController::Direction::Forward, false); break;
        case How::Time: loop().advanceBy(0.2); break;
        }
        EXPECT_TRUE(tutorial->isHidden()) << static_cast<int>(how);
        EXPECT_EQ(nav_->viewControllers().size(), 1u) << "a tap here opens nothing";
        // For the tap and the turn this runs past the three-second mark, which must not bring the
        // tutorial back.
        loop().advanceBy(5);
        EXPECT_TRUE(tutorial->isHidden());
    }
}

} // namespace
