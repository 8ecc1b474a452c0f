// The product page: its URLs, record, footer, image downloads and variants.
#include <algorithm>

#include "Foundation/KVTEnvironment.h"
#include "Foundation/KVTImageCache.h"
#include "Foundation/KVTImageView.h"
#include "Model/KVTFetchURLs.h"
#include "Model/KVTProductDetail.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/Device.h"
#include "Platform/UI/ImageMemoryCache.h"
#include "Platform/UI/Window.h"
#include "Platform/UI/WebView.h"
#include "Product/PDPAltViewController.h"
#include "Product/PDPApiClient.h"
#include "ProductFixture.h"
#include "SampleServer/HostileImages.h"
#include "SampleServer/LenientServer.h"
#include "Model/KVTFetch.h"
#include "Shell/WebViewController.h"

namespace {

using producttest::ProductTest;

TEST_F(ProductTest, PageAndRecordURLs) {
    const std::string api = sampleServer().apiBase();
    struct Case {
        const char* type;
        const char* term;
        const char* slug;
        std::string page;
    } cases[] = {
        {"Simple", "12345", "silk-blouse", api + "/products/silk-blouse/12345?hide=vid-pdimg-share-more-expanddesc"},
        {"Simple", "12345?src=mail", "silk-blouse",
         api + "/products/silk-blouse/12345?src=mail&hide=vid-pdimg-share-more-expanddesc"},
        // A link's own "hide" gives way to the app's.
        {"Simple", "12345?hide=&src=mail&HIDE=vid", "silk-blouse",
         api + "/products/silk-blouse/12345?src=mail&hide=vid-pdimg-share-more-expanddesc"},
        {"Default", "a/b c", "x", api + "/products/x/a%2Fb%20c?hide=vid-pdimg-share-more-expanddesc"},
        {"Ensemble", "7001", "weekend-linen-set", api + "/ensemble/weekend-linen-set/7001"},
        {"SpecialProduct", "todays-special", "", api + "/todays-special"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PDPApiClient::initWithproductType(c.type, c.term, c.slug)->productDetailURL(), c.page) << c.term;

    // A phone never hides parts of the page.
    platform::Device::current().setIdiom(platform::Idiom::Phone);
    EXPECT_EQ(PDPApiClient::initWithproductType("Simple", "12345", "silk-blouse")->productDetailURL(),
              api + "/products/silk-blouse/12345");
    platform::Device::current().setIdiom(platform::Idiom::Tablet);

    // The record: the id as one segment, the term's query kept, a deep link's
    // query joined with "&".
    EXPECT_EQ(*kvtfetch::productDetailURL("12345?src=mail"), api + "/api/product/detail/12345?src=mail");
    EXPECT_EQ(*kvtfetch::productDetailURL("a/b?src=mail"), api + "/api/product/detail/a%2Fb?src=mail");
    EXPECT_EQ(*kvtfetch::productDetailURL("1?a b#c%41"), api + "/api/product/detail/1?a%20b%23c%41");
    kvtfetch::setDeepLinkQuerySource([] { return std::string("cm_mmc=tv"); });
    EXPECT_EQ(*kvtfetch::productDetailURL("12345?src=mail"), api + "/api/product/detail/12345?src=mail&cm_mmc=tv");
    EXPECT_EQ(*kvtfetch::productDetailURL("12345"), api + "/api/product/detail/12345?cm_mmc=tv");
    kvtfetch::setDeepLinkQuerySource(nullptr);
}

TEST_F(ProductTest, TheWebPageLoadsAtOnceAndTheRecordFollows) {
    const auto& product = productWith(0);
    auto page = open("Simple", product.id, product.slug, false);
    ASSERT_TRUE(page->webViewController());
    EXPECT_EQ(page->webViewController()->mURL().value_or(""), page->pdpApiClient()->productDetailURL());
    EXPECT_EQ(page->webViewController()->parentViewController(), page);
    EXPECT_FALSE(page->footer()) << "the footer waits for the record";
    ASSERT_TRUE(waitFor([&] { return page->footer() != nullptr; }));
    EXPECT_EQ(sampleServer().requestsTo("/api/product/detail/" + product.id).size(), 1u);
}

TEST_F(ProductTest, VideoButtonFollowsTheNumberOfVideos) {
    EXPECT_EQ(PDPApiClient::videoTitleForCount(0), std::nullopt);
    EXPECT_EQ(PDPApiClient::videoTitleForCount(1), "Video");
    EXPECT_EQ(PDPApiClient::videoTitleForCount(2), "Videos");
    EXPECT_EQ(PDPApiClient::videoTitleForCount(3), "Videos");

    struct Case {
        const char* id;
        bool shown;
        const char* title;
    } cases[] = {{"PDV0", false, ""}, {"PDV1", true, "Video"}, {"PDV3", true, "Videos"}};
    for (const auto& c : cases) {
        auto page = open("Simple", c.id, "named-image-sample");
        auto button = page->footer()->videoUIButton();
        EXPECT_EQ(!button->isHidden(), c.shown) << c.id;
        if (c.shown) {
            EXPECT_EQ(button->title(), c.title);
        }
        EXPECT_EQ(page->footer()->pageNumberUILabel()->text(), "1 of 3");
    }
    takeDownloads();

    // An ensemble has no video button and one gallery page.
    auto ensemble = open("Ensemble", "7001", "weekend-linen-set");
    EXPECT_TRUE(ensemble->footer()->videoUIButton()->isHidden());
    EXPECT_EQ(ensemble->pdpApiClient()->videoTitle(), "");
    ASSERT_EQ(ensemble->photos()->size(), 1u);
    auto downloads = takeDownloads();
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_NE(downloads[0].url.find("E7001?$rocs1200$"), std::string::npos) << downloads[0].url;
    EXPECT_EQ(downloads[0].url.rfind("https:", 0), 0u);
}

TEST_F(ProductTest, DownloadsFinishingInAnyOrderFillTheirOwnPages) {
    const auto& product = productWith(0, 5);
    auto page = open("Simple", product.id, product.slug);
    ASSERT_EQ(page->photos()->size(), 5u);
    // Pictures load as their pages come into view: those of the first pages,
    // then those around each page shown.
    auto downloads = takeDownloads();
    ASSERT_LT(downloads.size(), 5u);
    page->photosViewController()->goToPage(4);
    for (auto& d : takeDownloads()) downloads.push_back(std::move(d));
    page->photosViewController()->goToPage(0);
    EXPECT_TRUE(takeDownloads().empty()) << "each picture is fetched once";
    ASSERT_EQ(downloads.size(), 5u);
    std::sort(downloads.begin(), downloads.end(), [](const auto& a, const auto& b) { return a.url < b.url; });
    for (std::size_t i = 0; i < downloads.size(); ++i) {
        EXPECT_NE(downloads[i].url.find(product.id + "_" + std::to_string(i + 1) + "?$rocs1200$"), std::string::npos);
        EXPECT_EQ(downloads[i].url.rfind("https:", 0), 0u) << downloads[i].url;
    }
    auto shown = page->photosViewController()->currentPhotoViewController();
    EXPECT_FALSE(shown->loadingView()->isHidden());

    // Reverse order, one failing, finishing on worker threads.
    std::vector<std::thread> workers;
    for (std::size_t i = downloads.size(); i-- > 0;)
        workers.emplace_back([&, i] { downloads[i].done(i == 3 ? nullptr : pixel(static_cast<int>(i) + 1)); });
    for (auto& w : workers) w.join();
    settleDownloads();
    for (std::size_t i = 0; i < 5; ++i) {
        auto image = (*page->photos())[i]->image();
        if (i == 3) {
            EXPECT_FALSE(image);
            continue;
        }
        ASSERT_TRUE(image) << i;
        EXPECT_EQ(image->pixels()[0], i + 1) << "photo " << i << " got another page's image";
    }
    EXPECT_TRUE(shown->loadingView()->isHidden()) << "the shown page reloads its image";
    EXPECT_EQ(shown->imageView()->image(), (*page->photos())[0]->image());
}

// A page left stops waiting for its photos' bodies: those on their way are
// cancelled once the loop's turn is over. A body that came whole before then is kept in the cache for the next
// page, one that failed or came after the cancel is not; the page left is
// let go of at once and hears of none of them.
TEST_F(ProductTest, APageLeftCancelsItsBodiesAtTheEndOfTheTurn) {
    const auto& product = productWith(0, 5);
    auto page = open("Simple", product.id, product.slug);
    page->photosViewController()->goToPage(3);
    const auto downloads = takeDownloads();
    ASSERT_EQ(downloads.size(), 5u);
    EXPECT_EQ(PDPViewController::bodiesAskedFor(), 5u);

    std::weak_ptr<PDPViewController> weak = page;
    page.reset();
    nav_.reset();
    EXPECT_TRUE(weak.expired()) << "no body holds a page left";
    downloads[0].done(pixel(1)); // came before the cancel
    downloads[1].done(nullptr);  // failed
    for (const auto& d : downloads) EXPECT_FALSE(d.cancelled()) << "not while the turn lasts: " << d.url;
    loop().runUntilIdle();
    for (std::size_t i = 2; i < downloads.size(); ++i) EXPECT_TRUE(downloads[i].cancelled()) << downloads[i].url;
    EXPECT_EQ(PDPViewController::bodiesAskedFor(), 0u);
    downloads[2].done(pixel(3)); // came all the same
    settleDownloads();
    EXPECT_TRUE(takeDownloads().empty()) << "nothing is sent for a page left";
    for (std::size_t i = 0; i < downloads.size(); ++i)
        EXPECT_EQ(KVTImageCache::imageWithUrlIsCached(downloads[i].url), i == 0) << downloads[i].url;
}

// Bodies a page left were asked for go on for a page that asks for them in
// the same turn: neither cancelled nor downloaded twice, they fill the page
// still open. Those no page asks for again are cancelled.
TEST_F(ProductTest, BodiesAPageLeftGoOnForAPageThatAsksForThemInTheSameTurn) {
    auto left = open("Simple", "PDI20", "many-images");
    std::shared_ptr<platform::NavigationController> otherNav;
    auto staying = open("Simple", "PDI20", "many-images", true, &otherNav);
    left->photosViewController()->goToPage(10);
    auto downloads = takeDownloads();
    auto find = [](const std::vector<Download>& list, std::size_t photo) -> const Download* {
        for (const auto& d : list)
            if (d.url.find("PDI_View" + std::to_string(photo + 1) + "?") != std::string::npos) return &d;
        return nullptr;
    };
    for (std::size_t photo : {0, 1, 9, 10, 11}) ASSERT_TRUE(find(downloads, photo)) << photo;

    // In one turn: one page goes, the other turns to photo 9 (asking for its
    // neighbours, 10 among them, but not for 12).
    left.reset();
    nav_.reset();
    staying->photosViewController()->goToPage(8);
    loop().runUntilIdle();
    for (std::size_t photo : {0, 1, 8, 9}) EXPECT_FALSE(find(downloads, photo)->cancelled()) << photo;
    for (std::size_t photo : {11, 12}) EXPECT_TRUE(find(downloads, photo)->cancelled()) << photo;
    const auto more = takeDownloads();
    for (const auto& d : more)
        for (const auto& before : downloads) EXPECT_NE(d.url, before.url) << "downloaded twice";
    find(downloads, 8)->done(pixel(9));
    find(downloads, 9)->done(pixel(10));
    settleDownloads();
    for (std::size_t photo : {8, 9}) {
        const auto image = (*staying->photos())[photo]->image();
        ASSERT_TRUE(image) << photo;
        EXPECT_EQ(image->pixels()[0], photo + 1);
    }
}

// On an image host that holds every answer, the bodies of a page left give
// their connections back at the end of the turn: the next picture the grid
// asks of that host reaches it then, rather than once they time out.
TEST_F(ProductTest, APageLeftGivesItsConnectionsToTheImageHostBack) {
    namespace hostile = sampleserver::hostile;
    struct HostHoldsAnswers {
        HostHoldsAnswers() { hostile::imageAnswerGap() = 0; }
        ~HostHoldsAnswers() { hostile::imageAnswerGap() = -1; }
    } holds;
    platform::ImageDownloader::setLoader(nullptr);
    const long heldBefore = sampleserver::answersHeld();
    const long givenUpBefore = sampleserver::answersGivenUp();
    const std::size_t arrivedBefore = hostile::releaseHeldImages(0).size();

    const auto& product = productWith(0, 5);
    auto page = open("Simple", product.id, product.slug);
    page->photosViewController()->goToPage(3);
    // Four bodies take every connection the transport opens to one host.
    ASSERT_TRUE(loop().runUntil([&] { return sampleserver::answersHeld() - heldBefore == 4; }, 30));
    const std::string firstPhoto = *page->pdpApiClient()->productDetail()->images.at(0)->url;
    const std::string host = firstPhoto.substr(0, firstPhoto.find("/is/image/"));
    page.reset();
    nav_.reset();

    auto window = std::make_shared<platform::Window>();
    window->makeKeyAndVisible();
    auto grid = std::make_shared<KVTImageView>(platform::Rect{0, 0, 100, 100});
    window->addSubview(grid);
    std::shared_ptr<platform::Image> shown;
    grid->setImageWithUrl(host + "/test/held-image/A10001?v=after-the-page",
                          [&](std::shared_ptr<platform::Image> image) { shown = image; });
    ASSERT_TRUE(loop().runUntil(
        [&] {
            return hostile::releaseHeldImages(0).size() > arrivedBefore &&
                   sampleserver::answersGivenUp() - givenUpBefore == 4;
        },
        30))
        << "the grid's picture reached the host: " << (hostile::releaseHeldImages(0).size() > arrivedBefore)
        << "; bodies given up: " << sampleserver::answersGivenUp() - givenUpBefore;
    EXPECT_EQ(PDPViewController::bodiesAskedFor(), 0u);
    ASSERT_TRUE(loop().runUntil(
        [&] {
            hostile::releaseHeldImages(static_cast<std::size_t>(-1));
            return KVTImageView::requestsInFlight() == 0;
        },
        30));
    ASSERT_TRUE(settleBackgroundWork());
    EXPECT_TRUE(shown);
}

TEST_F(ProductTest, FooterLabelAndVariants) {
    const auto& product = productWith(0, 4);
    auto page = open("Simple", product.id, product.slug);
    auto label = page->footer()->pageNumberUILabel();
    EXPECT_EQ(label->text(), "1 of 4");
    struct Case {
        std::string name;
        const char* label;
    } cases[] = {
        {product.id + "_3", "3 of 4"},
        {"k" + product.id.substr(1) + "_2", "2 of 4"}, // any case
        {"Top", "2 of 4"},                             // unknown: stays
        {"", "2 of 4"},
    };
    for (const auto& c : cases) {
        page->webViewController()->PDVariant({c.name});
        EXPECT_EQ(label->text(), c.label) << c.name;
    }
    EXPECT_FALSE(page->photosViewController()->pageViewController()->lastSetWasAnimated());
    EXPECT_EQ(page->indexFromImageName("nothing"), PDPViewController::kNotFound);

    page->photosViewController()->pageViewController()->simulateSwipe(platform::PageViewController::Direction::Forward);
    EXPECT_EQ(label->text(), "3 of 4");

    // Named images: Front, Back, Side.
    auto named = open("Simple", "PDV3", "named-image-sample");
    named->webViewController()->PDVariant({"back"});
    EXPECT_EQ(named->footer()->pageNumberUILabel()->text(), "2 of 3");
    named->webViewController()->PDVariant({"Top"});
    EXPECT_EQ(named->footer()->pageNumberUILabel()->text(), "2 of 3");
}

TEST_F(ProductTest, ARecordWithoutImagesShowsNoGalleryButTheFooter) {
    auto page = open("Simple", "NOSUCH1", "nothing-here");
    EXPECT_FALSE(page->photosViewController());
    EXPECT_TRUE(page->footer());
    EXPECT_TRUE(page->footer()->videoUIButton()->isHidden());
    EXPECT_EQ(page->footer()->pageNumberUILabel()->text(), "");
    page->webViewController()->PDVariant({"Front"}); // before any gallery: nothing
    EXPECT_TRUE(takeDownloads().empty());
}

TEST_F(ProductTest, ATapOpensTheZoomScreenWhichHearsLateImages) {
    auto page = open("Simple", "PDV0", "named-image-sample");
    auto downloads = takeDownloads();
    auto gallery = page->photosViewController();
    gallery->goToPage(2);
    for (auto& d : takeDownloads()) downloads.push_back(std::move(d));
    ASSERT_EQ(downloads.size(), 3u);
    downloads[0].done(pixel(1));
    // A double tap zooms and opens nothing.
    auto shown = gallery->currentPhotoViewController();
    shown->doubleTapGestureRecognizer()->simulateTap();
    EXPECT_GT(shown->scalingView()->zoomScale(), 1.0);
    EXPECT_EQ(nav_->viewControllers().size(), 1u);

    ASSERT_TRUE(gallery->singleTapGestureRecognizer()->simulateTap());
    auto alt = std::dynamic_pointer_cast<PDPAltViewController>(nav_->topViewController());
    ASSERT_TRUE(alt);
    EXPECT_EQ(page->pdpAltViewController(), alt);
    alt->loadViewIfNeeded(); // as it appears
    EXPECT_EQ(alt->photosViewController()->currentIndex(), 2u);
    EXPECT_EQ(alt->screenName(), "PDALTImages");

    // The strip's thumbnails are decoded from the pages' downloads: a body
    // that came before is read from the cache, a late one fills the page and
    // the thumbnail alike. Each photo is downloaded once.
    auto strip = alt->productThumbnailViewController()->thumbNailCollectionView();
    auto thumbnail = [&](long i) {
        auto cell = std::dynamic_pointer_cast<ThumbNailCollectionViewCell>(strip->cellForItem(platform::IndexPath::forItem(i, 0)));
        return cell ? cell->productImageView()->image() : nullptr;
    };
    settleDownloads();
    EXPECT_TRUE(takeDownloads().empty()) << "the strip downloads nothing of its own";
    ASSERT_TRUE(thumbnail(0));
    EXPECT_EQ(thumbnail(0)->pixels()[0], 1);
    EXPECT_FALSE(thumbnail(1));
    downloads[1].done(pixel(3)); // the late one
    downloads[2].done(pixel(4));
    settleDownloads();
    for (long i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(thumbnail(i));
        EXPECT_EQ(thumbnail(i)->pixels()[0], (*page->photos())[static_cast<std::size_t>(i)]->image()->pixels()[0]);
    }
    EXPECT_EQ((*page->photos())[1]->image()->pixels()[0], 3);
    EXPECT_TRUE(takeDownloads().empty());
}

TEST_F(ProductTest, AProductOfTwentyThousandImagesLoadsOnlyThoseInView) {
    auto page = open("Simple", "PDI20000", "many-images");
    ASSERT_EQ(page->photos()->size(), 20000u);
    EXPECT_LE(takeDownloads().size(), 3u) << "the first pages";
    auto gallery = page->photosViewController();
    gallery->goToPage(10000);
    EXPECT_LE(takeDownloads().size(), 5u) << "the page shown and its neighbours";

    ASSERT_TRUE(gallery->singleTapGestureRecognizer()->simulateTap());
    auto alt = std::dynamic_pointer_cast<PDPAltViewController>(nav_->topViewController());
    ASSERT_TRUE(alt);
    alt->loadViewIfNeeded();
    const auto strip = takeDownloads();
    EXPECT_GT(strip.size(), 0u) << "the thumbnails in view";
    EXPECT_LE(strip.size(), 20u) << "not all 20,000";

    // The step driver's idle test does not walk the thousands of thumbnails.
    std::size_t steps = 0;
    platform::WebView::anyLoadingWithin(*nav_->view(), &steps);
    EXPECT_LE(steps, 40u);
}

// A product of 200 pictures, each larger than the budget allows many of,
// walked on the zoom screen as a shopper would: pages turned, the strip
// scrolled. Pictures that nothing in sight shows give their share of the
// decoded budget back, so that the page and the thumbnails in sight draw.
TEST_F(ProductTest, PicturesOutOfSightMakeRoomForThoseInSightOnTheZoomScreen) {
    const auto png = sampleserver::hostile::flatInterlacedPng(600, 600);
    const platform::Bytes body(png->begin(), png->end());
    const std::size_t page = 600 * 600 * 4; // a page's picture: whole, as the screen is larger
    platform::ImageMemoryCache::shared().removeAll();
    const std::size_t base = platform::Image::decodedBytes();
    struct BudgetGuard {
        explicit BudgetGuard(std::size_t bytes) { platform::Image::setDecodedBudget(bytes); }
        ~BudgetGuard() { platform::Image::setDecodedBudget(0); }
    } budget(base + 3 * page + page / 2);
    platform::ConsoleCapture console;
    auto answerAll = [&] {
        for (int round = 0; round < 20; ++round) {
            // A decode that found no room runs again once the main loop has made some.
            settleDownloads();
            auto downloads = takeDownloads();
            if (downloads.empty()) break;
            for (auto& d : downloads) d.answer(body);
        }
        EXPECT_LE(platform::Image::decodedBytes(), platform::Image::decodedBudget());
    };

    auto pdp = open("Simple", "PDI200", "many-images");
    auto window = std::make_shared<platform::Window>();
    window->setRootViewController(nav_);
    window->makeKeyAndVisible();
    answerAll();
    ASSERT_TRUE(pdp->photosViewController()->singleTapGestureRecognizer()->simulateTap());
    auto alt = std::dynamic_pointer_cast<PDPAltViewController>(nav_->topViewController());
    ASSERT_TRUE(alt);
    answerAll();

    auto pager = alt->photosViewController();
    for (int turn = 0; turn < 6; ++turn) {
        ASSERT_TRUE(pager->pageViewController()->simulateSwipe(platform::PageViewController::Direction::Forward));
        answerAll();
        EXPECT_TRUE(pager->currentPhotoViewController()->imageView()->image()) << "page " << turn + 1;
    }
    auto strip = alt->productThumbnailViewController()->thumbNailCollectionView();
    for (int screenful = 0; screenful < 5; ++screenful) {
        strip->setContentOffset({strip->contentOffset().x + strip->bounds().width, 0});
        answerAll();
        const auto cells = strip->visibleCells();
        ASSERT_FALSE(cells.empty());
        for (const auto& cell : cells) {
            auto thumbnail = std::dynamic_pointer_cast<ThumbNailCollectionViewCell>(cell);
            ASSERT_TRUE(thumbnail);
            ASSERT_TRUE(thumbnail->productImageView()->image()) << thumbnail->productImageView()->accessibilityLabel();
            EXPECT_LE(thumbnail->productImageView()->image()->pixelWidth(), 400) << "a thumbnail's own picture";
        }
    }
    EXPECT_TRUE(pager->currentPhotoViewController()->imageView()->image());
    EXPECT_EQ(console.countContaining("not decoded"), 0u);
}

} // namespace
