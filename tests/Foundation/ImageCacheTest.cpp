#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <latch>
#include <map>
#include <set>
#include <thread>

#include "Foundation/Helpers.h"
#include "Foundation/KVTImageCache.h"
#include "Foundation/KVTFileManager.h"
#include "Foundation/KVTImageView.h"
#include "Foundation/KVTNetworkingManager.h"
#include "Foundation/NSString+Helpers.h"
#include "Foundation/Settings.h"
#include "Foundation/URLConnection.h"
#include "Foundation/URLManager.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/Queues.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/ImageMemoryCache.h"
#include "Platform/UI/PictureSight.h"
#include "Platform/UI/Window.h"
#include "SampleServer/HostileImages.h"
#include "support/SampleServer.h"

namespace fs = std::filesystem;
using platform::Value;

class ImageCacheTest : public kvttest::SampleServerTest {
protected:
    void SetUp() override {
        SampleServerTest::SetUp();
        Settings::sharedInstance().reset();
        std::optional<std::string> hosts[4];
        Settings::builtInImageServers(hosts);
        Settings::sharedInstance().setImageServers(hosts[0], hosts[1], hosts[2], hosts[3]);
    }

    std::string imageURL(const std::string& name) {
        return sampleServer().url("images1.kvt.test", "/is/image/Tamberlyn/" + name);
    }
    // The "?v=" tags of the held pictures the host has been asked for, past
    // the first `before` of them.
    static std::vector<std::string> heldImageTagsSince(std::size_t before) {
        auto all = sampleserver::hostile::releaseHeldImages(0);
        std::vector<std::string> tags;
        for (std::size_t i = before; i < all.size(); ++i) tags.push_back(all[i].substr(all[i].find("?v=") + 3));
        return tags;
    }
    std::string slowImageURL(int ms, const std::string& name) {
        return sampleServer().url("images1.kvt.test", "/test/slow-image/" + std::to_string(ms) + "/" + name);
    }
    static std::size_t entries() {
        std::size_t n = 0;
        std::error_code ec;
        for (fs::directory_iterator it(KVTImageCache::cacheFolder(), ec), end; !ec && it != end; it.increment(ec)) ++n;
        return n;
    }
    // Until the requests and the decodes under way have finished and shown:
    // an answer shown may start a decode, or send a request that waited its turn.
    void settle() {
        for (int round = 0; round < 100; ++round) {
            ASSERT_TRUE(settleBackgroundWork(1));
            if (platform::WorkQueue::outstandingEverywhere() == 0) return;
        }
        FAIL() << "image work goes on and on";
    }
    // Red on top: A10001; blue on top: A10002.
    static int topRed(const std::shared_ptr<platform::Image>& image) { return image ? image->pixels()[0] : -1; }
    // A picture the cache keeps: a PNG of `side` x `side` pixels of noise (about 4 bytes a pixel).
    static platform::Bytes picture(int side = 1, std::uint32_t seed = 1) {
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(side) * side * 4);
        for (auto& b : rgba) b = static_cast<std::uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
        return platform::Image::fromPixels(side, side, std::move(rgba))->pngData();
    }
    // A smaller folder cap or decoded budget for one test.
    struct CapGuard {
        explicit CapGuard(std::uintmax_t bytes) { KVTImageCache::setMaxFolderBytes(bytes); }
        ~CapGuard() { KVTImageCache::setMaxFolderBytes(0); }
    };
    struct BudgetGuard {
        explicit BudgetGuard(std::size_t bytes) { platform::Image::setDecodedBudget(bytes); }
        ~BudgetGuard() { platform::Image::setDecodedBudget(0); }
    };
    // Both decode workers held until it goes.
    struct HeldDecodes {
        HeldDecodes() {
            std::latch started(2);
            for (int i = 0; i < 2; ++i)
                KVTImageView::decodeQueue().async([&started, go = go] {
                    started.count_down();
                    go.wait();
                });
            started.wait();
        }
        ~HeldDecodes() { release.set_value(); }
        std::promise<void> release;
        std::shared_future<void> go = release.get_future().share();
    };
    // A PNG whose header reads but whose data does not decode.
    static platform::Bytes undecodable() {
        platform::Bytes bytes = picture(16, 3);
        const std::string text(bytes.begin(), bytes.end());
        const auto data = text.find("IDAT");
        if (data == std::string::npos) return {};
        for (std::size_t i = data + 4; i + 16 < bytes.size(); ++i) bytes[i] = 0x5a; // the pixels' data

        return bytes;
    }
    static std::uintmax_t folderBytes() {
        std::uintmax_t total = 0;
        std::error_code ec;
        for (fs::directory_iterator it(KVTImageCache::cacheFolder(), ec), end; !ec && it != end; it.increment(ec))
            total += it->file_size();
        return total;
    }
};

TEST_F(ImageCacheTest, EntriesAreNamedByPlainNameOrByMD5) {
    const std::string url = imageURL("A10001");
    EXPECT_EQ(KVTImageCache::keyForURL(url), MD5(url));
    EXPECT_EQ(KVTImageCache::keyForName("A10001"), "A10001");
    EXPECT_EQ(KVTImageCache::keyForName("A10001?$pdp$"), "A10001?$pdp$");
    const std::string hostile[] = {"../../Preferences/evil", "a/b", ".", "..", "", std::string("a\0b", 3),
                                   std::string(300, 'x'), "/etc/passwd"};
    for (const auto& name : hostile) {
        EXPECT_EQ(KVTImageCache::keyForName(name), MD5(name)) << name;
        KVTImageCache::imageIsCached(name);
        KVTImageCache::saveImageNamed(name, picture());
        fs::path stored = KVTImageCache::pathForKey(KVTImageCache::keyForName(name));
        EXPECT_EQ(stored.parent_path(), KVTImageCache::cacheFolder());
        EXPECT_TRUE(fs::exists(stored)) << name;
    }
    // Nothing was written beside the folder.
    std::size_t outside = 0;
    for (const auto& e : fs::directory_iterator(platform::Paths::caches()))
        if (e.path() != KVTImageCache::cacheFolder()) ++outside;
    EXPECT_EQ(outside, 0u);
    EXPECT_FALSE(fs::exists(platform::Paths::preferences() / "evil"));
}

TEST_F(ImageCacheTest, FetchDownloadsOnceThenReadsTheFile) {
    EXPECT_FALSE(fs::exists(KVTImageCache::cacheFolder()));
    const std::string url = imageURL("A10002");
    auto first = KVTImageCache::sharedInstance().fetchImageWithURL(url);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), (platform::Size{64, 64}));
    EXPECT_TRUE(fs::exists(KVTImageCache::cacheFolder() / MD5(url)));
    auto again = KVTImageCache::sharedInstance().fetchImageWithURL(url);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->pixels(), first->pixels());
    EXPECT_EQ(sampleServer().requestsTo("/is/image/Tamberlyn/A10002").size(), 1u);

    auto named = KVTImageCache::sharedInstance().fetchImageNamed("A10001");
    EXPECT_EQ(topRed(named), 200);
    EXPECT_TRUE(fs::exists(KVTImageCache::cacheFolder() / "A10001"));

    // An error page is neither an image nor stored.
    const std::string missing = sampleServer().url("www.kvt.test", "/test/status/404");
    EXPECT_FALSE(KVTImageCache::sharedInstance().fetchImageWithURL(missing));
    EXPECT_FALSE(KVTImageCache::imageWithUrlIsCached(missing));
}

TEST_F(ImageCacheTest, BustEmptiesTheFolderButKeepsIt) {
    KVTImageCache::saveImageNamed("one", picture());
    KVTImageCache::saveImageWithURL("https://x/two", picture());
    ASSERT_EQ(entries(), 2u);
    KVTImageCache::bustImageCache();
    EXPECT_TRUE(fs::is_directory(KVTImageCache::cacheFolder()));
    EXPECT_EQ(entries(), 0u);
    // A removed folder is recreated by the next test, which says "not cached".
    fs::remove_all(KVTImageCache::cacheFolder());
    EXPECT_FALSE(KVTImageCache::imageIsCached("one"));
    EXPECT_TRUE(fs::is_directory(KVTImageCache::cacheFolder()));
}

TEST_F(ImageCacheTest, TryBustFollowsTheGenerationNumber) {
    Settings::sharedInstance().setImageCacheValues(60, 3);
    KVTImageCache::saveImageNamed("kept", picture());
    KVTImageCache::tryBustImageCache(); // first run: stores "3", keeps fresh entries
    EXPECT_EQ(entries(), 1u);
    EXPECT_EQ(platform::UserDefaults::standard().string("ImageCacheBuster"), "3");
    Settings::sharedInstance().setImageCacheValues(60, 4.9);
    KVTImageCache::tryBustImageCache();
    EXPECT_EQ(entries(), 0u);
    EXPECT_EQ(platform::UserDefaults::standard().string("ImageCacheBuster"), "4");
}

// ---- The image view --------------------------------------------------------

TEST_F(ImageCacheTest, ViewShowsPlaceholderUntilTheImageArrives) {
    auto view = std::make_shared<KVTImageView>(platform::Rect{0, 0, 300, 100});
    int completions = 0;
    std::shared_ptr<platform::Image> completed;
    view->setImageWithUrl("//images1.kvt.test:" + std::to_string(sampleServer().port()) +
                              "/is/image/Tamberlyn/A10001",
                          [&](std::shared_ptr<platform::Image> image) {
                              ++completions;
                              completed = image;
                          });
    const std::string fixed = "https://images1.kvt.test:" + std::to_string(sampleServer().port()) +
                              "/is/image/Tamberlyn/A10001";
    EXPECT_EQ(view->mImageUrl(), fixed);
    auto placeholder = view->comingSoonImageView();
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->frame(), (platform::Rect{100, 0, 100, 100}));
    EXPECT_EQ(placeholder->image()->name(), "imageComingSoon1");
    EXPECT_EQ(view->backgroundColor(), platform::Color::white());
    EXPECT_FALSE(view->image());

    ASSERT_TRUE(loop().runUntil([&] { return completions > 0; }, 30));
    loop().runUntilIdle();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(topRed(completed), 200);
    EXPECT_EQ(topRed(view->image()), 200);
    EXPECT_FALSE(view->comingSoonImageView());
    EXPECT_TRUE(view->subviews().empty());
    EXPECT_FALSE(view->mImageUrl());
    EXPECT_TRUE(fs::exists(KVTImageCache::cacheFolder() / MD5(fixed)));

    // Cached now: shown at once, no request; the completion runs once with it.
    auto square = std::make_shared<KVTImageView>(platform::Rect{0, 0, 100, 100});
    sampleServer().clearRequestLog();
    square->setImageWithUrl(fixed, [&](std::shared_ptr<platform::Image> image) {
        ++completions;
        completed = image;
    });
    EXPECT_EQ(topRed(square->image()), 200);
    loop().runUntilIdle();
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(completed, square->image());
    EXPECT_TRUE(sampleServer().requestLog().empty());

    // A nil URL shows the other placeholder and sends nothing.
    square->setImageWithUrl(std::nullopt, [&](auto) { ++completions; });
    EXPECT_EQ(square->image()->name(), "imageComingSoon");
    loop().runUntilIdle();
    EXPECT_TRUE(sampleServer().requestLog().empty());
}

// A view given other content stops waiting: the request nobody waits for any
// more ends, and no late answer shows, runs a completion or is kept.
TEST_F(ImageCacheTest, StaleAnswersGoToNobody) {
    auto view = std::make_shared<KVTImageView>(platform::Rect{0, 0, 100, 100});
    int staleCompletions = 0, currentCompletions = 0;
    const std::string slowA = slowImageURL(400, "A10001");
    const std::string fastB = imageURL("A10002");
    view->setImageWithUrl(slowA, [&](auto) { ++staleCompletions; });
    EXPECT_EQ(view->image()->name(), "imageComingSoon1"); // square: the view's own image
    EXPECT_TRUE(view->subviews().empty());
    view->setImageWithUrl(fastB, [&](auto) { ++currentCompletions; });
    settle();
    EXPECT_EQ(currentCompletions, 1);
    EXPECT_EQ(staleCompletions, 0);
    EXPECT_EQ(topRed(view->image()), 30); // B's blue top, not A's red
    EXPECT_FALSE(KVTImageCache::imageWithUrlIsCached(slowA));

    // The same test by name: the late answer for the first name never shows.
    auto row = std::make_shared<KVTImageView>(platform::Rect{0, 0, 100, 100});
    row->setImageNamed("A10003", slowImageURL(400, "A10003"));
    EXPECT_EQ(row->mImageName(), "A10003");
    EXPECT_EQ(row->image()->name(), "imageComingSoon");
    row->setImageNamed("A10004");
    settle();
    ASSERT_TRUE(row->image());
    EXPECT_EQ(row->image()->pixels()[0], 120); // A10004's purple
    EXPECT_FALSE(row->mImageName());
    EXPECT_FALSE(KVTImageCache::imageIsCached("A10003"));

    // A reused view given a cached URL loses the placeholder of its earlier request.
    auto wide = std::make_shared<KVTImageView>(platform::Rect{0, 0, 200, 100});
    wide->setImageWithUrl(slowImageURL(300, "A10004"));
    ASSERT_TRUE(wide->comingSoonImageView());
    wide->setImageWithUrl(fastB);
    EXPECT_FALSE(wide->comingSoonImageView());
    EXPECT_TRUE(wide->subviews().empty());
    EXPECT_EQ(topRed(wide->image()), 30);
    // ... and a pending request no longer paints over a view given no URL.
    wide->setImageWithUrl(slowImageURL(200, "A10001"));
    wide->setImageWithUrl(std::nullopt);
    settle();
    EXPECT_EQ(wide->image()->name(), "imageComingSoon");
    EXPECT_FALSE(KVTImageCache::imageWithUrlIsCached(slowImageURL(200, "A10001")));
    EXPECT_EQ(KVTImageView::requestPlacesTaken(), 0u);
}

TEST_F(ImageCacheTest, BigPicturesAreDecodedOnceAtTheSizeTheViewShows) {
    const std::string url = sampleServer().url("images1.kvt.test", "/test/hostile/big-png?px=4096");
    auto view = std::make_shared<KVTImageView>(platform::Rect{0, 0, 100, 50});
    std::shared_ptr<platform::Image> completed;
    view->setImageWithUrl(url, [&](std::shared_ptr<platform::Image> image) { completed = image; });
    ASSERT_TRUE(loop().runUntil([&] { return completed != nullptr; }, 60));
    EXPECT_EQ(completed, view->image()) << "one decode for the view and the completion";
    EXPECT_FALSE(view->comingSoonImageView());
    // 100 x 50 points at scale 2 show 200 x 100 pixels: shrunk 20 times, so
    // that it still covers them, its size in points kept.
    EXPECT_EQ(completed->pixelWidth(), 205);
    EXPECT_EQ(completed->pixelHeight(), 205);
    EXPECT_DOUBLE_EQ(completed->size().width, 4096);

    // Another view of that size shows the same picture at once, from memory.
    auto same = std::make_shared<KVTImageView>(platform::Rect{0, 0, 100, 50});
    same->setImageWithUrl(url);
    EXPECT_EQ(same->image(), completed);
    // A larger view decodes the cached file again, off the main loop.
    auto large = std::make_shared<KVTImageView>(platform::Rect{0, 0, 400, 400});
    large->setImageWithUrl(url);
    EXPECT_FALSE(large->image());
    settle();
    ASSERT_TRUE(large->image());
    EXPECT_EQ(large->image()->pixelWidth(), 820); // 800 pixels shown: shrunk 5 times
    // Given other content meanwhile, a view never shows a late decode.
    auto reused = std::make_shared<KVTImageView>(platform::Rect{0, 0, 1000, 1000});
    reused->setImageWithUrl(url);
    reused->setImageWithUrl(std::nullopt);
    settle();
    EXPECT_EQ(reused->image()->name(), "imageComingSoon");

    // A settings answer empties the memory too: every view downloads again.
    KVTImageCache::bustImageCache();
    sampleServer().clearRequestLog();
    auto after = std::make_shared<KVTImageView>(platform::Rect{0, 0, 100, 50});
    after->setImageWithUrl(url);
    EXPECT_FALSE(after->image());
    settle();
    EXPECT_EQ(sampleServer().requestLog().size(), 1u);
    ASSERT_TRUE(after->image());
    EXPECT_NE(after->image(), completed);
}

// A picture about a view's size on one side and long on the other is shrunk
// until its long side is within twice the view's: what views hold stays
// within about what they show.
TEST_F(ImageCacheTest, LongPicturesHeldByViewsStayWithinTheirViews) {
    platform::ImageMemoryCache::shared().removeAll();
    const auto placeholder = platform::Image::named("imageComingSoon1"); // counted before, not by the views
    const std::size_t before = platform::Image::decodedBytes();
    std::vector<std::shared_ptr<KVTImageView>> views;
    for (int i = 0; i < 12; ++i) {
        views.push_back(std::make_shared<KVTImageView>(platform::Rect{0, 0, 100, 100}));
        views.back()->setImageWithUrl(
            sampleServer().url("images1.kvt.test", "/test/hostile/big-png?px=200&h=8192&view=" + std::to_string(i)));
    }
    settle();
    for (const auto& view : views) {
        ASSERT_TRUE(view->image());
        EXPECT_LE(view->image()->pixelWidth(), 200);
        EXPECT_LE(view->image()->pixelHeight(), 400);
    }
    // In full, or shrunk only until the short side covers the view, each would be megabytes.
    EXPECT_LE(platform::Image::decodedBytes() - before, views.size() * 200 * 200 * 4);
}

// Views that ask for one image while it is on its way share one request and
// its answer; once fetched, the image is not fetched again.
TEST_F(ImageCacheTest, ViewsAskingForOneImageAtOnceShareOneRequest) {
    const std::string url = slowImageURL(200, "A10003");
    const std::string path = "/test/slow-image/200/A10003";
    std::vector<std::shared_ptr<KVTImageView>> views;
    int completions = 0;
    for (int i = 0; i < 5; ++i) {
        views.push_back(std::make_shared<KVTImageView>(platform::Rect{0, 0, 100, 100}));
        views.back()->setImageWithUrl(url, [&](std::shared_ptr<platform::Image> image) { completions += image ? 1 : 0; });
    }
    views[4]->setImageWithUrl(std::nullopt); // moved on before the answer
    EXPECT_EQ(KVTImageView::requestsInFlight(), 1u);
    settle();
    EXPECT_EQ(sampleServer().requestsTo(path).size(), 1u);
    EXPECT_EQ(KVTImageView::requestsInFlight(), 0u);
    EXPECT_EQ(completions, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(topRed(views[i]->image()), topRed(views[0]->image())) << i;
        EXPECT_FALSE(views[i]->comingSoonImageView()) << i;
    }
    EXPECT_EQ(views[4]->image()->name(), "imageComingSoon");
    auto later = std::make_shared<KVTImageView>(platform::Rect{0, 0, 100, 100});
    later->setImageWithUrl(url);
    settle();
    EXPECT_EQ(KVTImageView::requestPlacesTaken(), 0u);
    EXPECT_EQ(topRed(later->image()), topRed(views[0]->image()));
    EXPECT_EQ(sampleServer().requestsTo(path).size(), 1u) << "fetched once";

    // Names too; a row given another name meanwhile leaves the request to the other.
    const std::string named = slowImageURL(200, "A10004");
    auto first = std::make_shared<KVTImageView>(platform::Rect{0, 0, 100, 100});
    auto second = std::make_shared<KVTImageView>(platform::Rect{0, 0, 100, 100});
    first->setImageNamed("A10004-share", named);
    second->setImageNamed("A10004-share", named);
    second->setImageNamed("A10001", imageURL("A10001"));
    settle();
    EXPECT_EQ(sampleServer().requestsTo("/test/slow-image/200/A10004").size(), 1u);
    ASSERT_TRUE(first->image());
    EXPECT_TRUE(KVTImageCache::imageIsCached("A10004-share"));
    ASSERT_TRUE(KVTImageCache::imageIsCached("A10001"));
    EXPECT_EQ(topRed(second->image()), topRed(KVTImageCache::sharedInstance().fetchImageNamed("A10001")));
}

// An image answer may be as large as any answer: only a few requests of
// views are on their way at once, the others wait their turn.
TEST_F(ImageCacheTest, OnlyAFewImageRequestsAreOnTheirWayAtOnce) {
    std::vector<std::shared_ptr<KVTImageView>> views;
    for (int i = 0; i < 10; ++i) {
        views.push_back(std::make_shared<KVTImageView>(platform::Rect{0, 0, 100, 100}));
        views.back()->setImageWithUrl(slowImageURL(100, "A1000" + std::to_string(1 + i % 4) + "?view=" + std::to_string(i)));
    }
    EXPECT_EQ(KVTImageView::requestsInFlight(), 10u);
    EXPECT_EQ(KVTImageView::requestPlacesTaken(), KVTImageView::kMaxRequestsAtOnce);
    settle();
    EXPECT_EQ(KVTImageView::requestsInFlight(), 0u);
    for (const auto& view : views) EXPECT_TRUE(view->image() && view->image()->name().empty());
}

// Answers come far faster than two workers decode: the bodies waiting stay
// within a budget, the rest wait in the disk cache; every view still shows its
// own picture. A body that could not be saved is kept whatever the budget.
TEST_F(ImageCacheTest, BodiesWaitingToDecodeStayWithinABudget) {
    constexpr int kViews = 24;
    constexpr int kSide = 512; // noise: about 1 MB of PNG each
    auto body = [](int i) {
        std::vector<std::uint8_t> rgba(kSide * kSide * 4);
        std::uint32_t seed = 12345u + static_cast<std::uint32_t>(i);
        for (auto& b : rgba) b = static_cast<std::uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) rgba[(y * kSide + x) * 4] = static_cast<std::uint8_t>(10 * i);
        return platform::Image::fromPixels(kSide, kSide, std::move(rgba))->pngData();
    };
    std::vector<Value> answers;
    std::size_t arrived = 0;
    for (int i = 0; i < kViews; ++i) {
        answers.push_back(Value::dictionary({{"data", Value(body(i))}}));
        arrived += answers.back().objectForKey("data").asData().size();
    }
    ASSERT_GT(arrived, 3 * KVTImageView::kWaitingBodiesBudget / 2);

    auto deliverAll = [&](const std::string& prefix, std::size_t& mostWaiting) {
        // Both decode workers held until every answer is in.
        std::latch started(2);
        std::promise<void> release;
        std::shared_future<void> go = release.get_future().share();
        for (int i = 0; i < 2; ++i)
            KVTImageView::decodeQueue().async([&started, go] {
                started.count_down();
                go.wait();
            });
        started.wait();
        std::vector<std::shared_ptr<KVTImageView>> views;
        for (int i = 0; i < kViews; ++i) {
            views.push_back(std::make_shared<KVTImageView>(platform::Rect{0, 0, 100, 100}));
            views.back()->setMImageUrl("https://images1.kvt.test/" + prefix + std::to_string(i));
            views.back()->connectionDidFinishWithDictionary(answers[i]);
            mostWaiting = std::max(mostWaiting, KVTImageView::bodyBytesWaitingToDecode());
        }
        release.set_value();
        settle();
        EXPECT_EQ(KVTImageView::bodyBytesWaitingToDecode(), 0u);
        for (int i = 0; i < kViews; ++i) EXPECT_EQ(topRed(views[i]->image()), 10 * i) << prefix << i;
    };

    fs::create_directories(KVTImageCache::cacheFolder());
    std::size_t mostWaiting = 0;
    deliverAll("saved/", mostWaiting);
    EXPECT_GT(mostWaiting, 0u);
    EXPECT_LE(mostWaiting, KVTImageView::kWaitingBodiesBudget);
    EXPECT_EQ(entries(), static_cast<std::size_t>(kViews));

    // No disk cache to wait in: a file where its folder should be.
    fs::remove_all(KVTImageCache::cacheFolder());
    ASSERT_TRUE(platform::writeFileAtomicallyUnsynced(KVTImageCache::cacheFolder(), "not a folder"));
    mostWaiting = 0;
    deliverAll("unsaved/", mostWaiting);
    EXPECT_EQ(mostWaiting, arrived);
    fs::remove(KVTImageCache::cacheFolder());
}

// Only pictures are kept, each within an entry's bound: bytes that are no
// picture are neither stored nor decoded, by the view or by the fetch.
TEST_F(ImageCacheTest, OnlyPicturesWithinAnEntrysBoundAreKept) {
    const std::string text = "<html>Service unavailable</html>";
    const auto jpegText =
        platform::readFile(kvttest::sourceDir() / "tools/sample-server/fixtures/images/is/image/Tamberlyn/default.jpg");
    ASSERT_TRUE(jpegText);
    const platform::Bytes jpeg(jpegText->begin(), jpegText->end());
    platform::Bytes tooLarge = picture(8); // a sound header with megabytes behind it
    tooLarge.resize(KVTImageCache::kMaxEntryBytes + 1);
    const struct Case {
        const char* name;
        platform::Bytes data;
        bool kept;
    } cases[] = {
        {"png", picture(8), true},
        {"jpeg", jpeg, true},
        {"text", platform::Bytes(text.begin(), text.end()), false},
        {"too large", tooLarge, false},
        {"empty", {}, false},
    };
    fs::create_directories(KVTImageCache::cacheFolder());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("case-") + c.name;
        EXPECT_EQ(KVTImageCache::saveImageNamed(name, c.data), c.kept);
        EXPECT_EQ(KVTImageCache::imageIsCached(name), c.kept);
    }

    // An image host answering 30 MB of text for a picture.
    const std::string junk = sampleServer().url("images1.kvt.test", "/test/hostile/not-a-picture?mb=30");
    auto view = std::make_shared<KVTImageView>(platform::Rect{0, 0, 300, 100});
    std::optional<std::shared_ptr<platform::Image>> completed;
    view->setImageWithUrl(junk, [&](std::shared_ptr<platform::Image> image) { completed = image; });
    ASSERT_TRUE(loop().runUntil([&] { return completed.has_value(); }, 60));
    EXPECT_FALSE(*completed);
    EXPECT_FALSE(view->image());
    EXPECT_FALSE(view->comingSoonImageView()) << "no picture, and no placeholder either";
    EXPECT_EQ(KVTImageView::bodyBytesWaitingToDecode(), 0u) << "nothing waits to be decoded";
    EXPECT_FALSE(KVTImageCache::sharedInstance().fetchImageWithURL(junk));
    EXPECT_FALSE(KVTImageCache::imageWithUrlIsCached(junk));
    EXPECT_LT(folderBytes(), 1024u * 1024);
}

// Past its cap the folder lets the oldest entries go, by modification time,
// until it holds three quarters of the cap. The trim runs on the cache's worker.
TEST_F(ImageCacheTest, TheFolderStaysWithinItsCapOldestFirst) {
    const platform::Bytes entry = picture(50); // about 10 KB
    CapGuard cap(entry.size() * 10);
    fs::create_directories(KVTImageCache::cacheFolder());
    const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (int i = 0; i < 25; ++i) {
        const std::string name = "entry" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        ASSERT_TRUE(KVTImageCache::saveImageNamed(name, entry));
        KVTImageCache::housekeeping().drain();
        fs::last_write_time(KVTImageCache::pathForKey(name), anHourAgo + std::chrono::seconds(i));
        EXPECT_LE(folderBytes(), entry.size() * 10) << i;
    }
    // The newest stay, none of the older ones between them.
    std::vector<std::string> kept;
    for (const auto& e : fs::directory_iterator(KVTImageCache::cacheFolder())) kept.push_back(e.path().filename());
    std::sort(kept.begin(), kept.end());
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.back(), "entry24");
    EXPECT_EQ(kept.front(), "entry" + std::to_string(25 - kept.size()));
    // A settings answer still empties it.
    KVTImageCache::bustImageCache();
    EXPECT_EQ(entries(), 0u);
}

// The watch page prefetches on a global queue while views store answers on
// the main loop: two writers at once keep the folder near its cap, and every
// entry left is whole.
TEST_F(ImageCacheTest, TwoWritersKeepTheFolderWithinItsCapAndEveryEntryWhole) {
    const platform::Bytes bodies[2] = {picture(40, 1), picture(40, 2)};
    CapGuard cap(bodies[0].size() * 8);
    fs::create_directories(KVTImageCache::cacheFolder());
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < 60; ++i)
                KVTImageCache::saveImageWithURL("https://images1.kvt.test/" + std::to_string(w) + "/" + std::to_string(i % 20),
                                                bodies[w]);
        });
    for (auto& t : writers) t.join();
    KVTImageCache::housekeeping().drain();
    // A count racing a write may be off by about one entry.
    EXPECT_LE(folderBytes(), bodies[0].size() * 9);
    std::size_t whole = 0;
    for (const auto& e : fs::directory_iterator(KVTImageCache::cacheFolder())) {
        auto text = platform::readFile(e.path());
        ASSERT_TRUE(text);
        const platform::Bytes bytes(text->begin(), text->end());
        EXPECT_TRUE(bytes == bodies[0] || bytes == bodies[1]) << e.path();
        ++whole;
    }
    EXPECT_GT(whole, 0u);
}

// Views out of a window let go of their pictures when a decode needs the
// room, so that a view in sight shows its own; back in a window, they show
// theirs again.
TEST_F(ImageCacheTest, ViewsOutOfAWindowMakeRoomForThoseInSight) {
    auto window = std::make_shared<platform::Window>();
    window->makeKeyAndVisible();
    const std::string url = sampleServer().url("images1.kvt.test", "/test/hostile/big-png?px=1000");
    platform::ImageMemoryCache::shared().removeAll();
    const std::size_t base = platform::Image::decodedBytes();
    const std::size_t each = 1000 * 1000 * 4; // a 400-point view at scale 2: the whole picture
    BudgetGuard budget(base + 2 * each + each / 2);
    std::vector<std::shared_ptr<KVTImageView>> away;
    for (int i = 0; i < 2; ++i) {
        away.push_back(std::make_shared<KVTImageView>(platform::Rect{0, 0, 400, 400}));
        away.back()->setImageWithUrl(url + "&away=" + std::to_string(i));
    }
    settle();
    for (const auto& view : away) ASSERT_TRUE(view->image());

    auto shown = std::make_shared<KVTImageView>(platform::Rect{0, 0, 400, 400});
    window->addSubview(shown);
    shown->setImageWithUrl(url + "&shown=1");
    settle();
    ASSERT_TRUE(shown->image()) << "a view in sight draws";
    EXPECT_FALSE(away[0]->image() && away[1]->image()) << "a view out of sight let go";
    EXPECT_LE(platform::Image::decodedBytes(), platform::Image::decodedBudget());

    // Back in the window (in place of the other), the view shows its picture again.
    shown->removeFromSuperview();
    auto back = away[0]->image() ? away[1] : away[0];
    window->addSubview(back);
    settle();
    EXPECT_TRUE(back->image());
    EXPECT_LE(platform::Image::decodedBytes(), platform::Image::decodedBudget());
}

TEST_F(ImageCacheTest, FailedAnswerKeepsThePlaceholder) {
    auto view = std::make_shared<KVTImageView>(platform::Rect{0, 0, 100, 50});
    int completions = 0;
    std::shared_ptr<platform::Image> completed = std::make_shared<platform::Image>();
    view->setImageWithUrl(sampleServer().url("www.kvt.test", "/test/status/500"), [&](auto image) {
        ++completions;
        completed = image;
    });
    ASSERT_TRUE(loop().runUntil([&] { return completions > 0; }, 30));
    EXPECT_FALSE(completed);
    EXPECT_TRUE(view->comingSoonImageView());
    EXPECT_FALSE(view->mImageUrl());
    EXPECT_EQ(entries(), 0u);
}

// The splash images of the next start: only a successful answer leaves a
// file, and the app's caches folder is made when it is missing.
TEST_F(ImageCacheTest, SplashDownloadKeepsOnlySuccessfulAnswers) {
    fs::path folder = *KVTFileManager::applicationCacheDirectory();
    ASSERT_FALSE(fs::exists(folder));
    std::optional<std::optional<fs::path>> saved, failed;
    KVTNetworkingManager::requestFile(imageURL("splash-portrait"), folder, "SplashPortrait_IPad.png",
                                      [&](const std::optional<fs::path>& p) { saved = p; });
    KVTNetworkingManager::requestFile(sampleServer().url("images1.kvt.test", "/test/status/404"),
                                      folder, "SplashLandscape_IPad.png",
                                      [&](const std::optional<fs::path>& p) { failed = p; });
    ASSERT_TRUE(loop().runUntil([&] { return saved && failed; }, 30));
    ASSERT_TRUE(*saved);
    EXPECT_EQ(**saved, folder / "SplashPortrait_IPad.png");
    EXPECT_TRUE(platform::Image::fromFile((**saved).string()));
    KVTFileManager::createAndSaveBookmark(**saved, "splashPortraitDirectoryBookmark_IPad");
    EXPECT_EQ(KVTFileManager::urlForNSDefaultBookmark("splashPortraitDirectoryBookmark_IPad"), **saved);
    EXPECT_FALSE(*failed);
    EXPECT_FALSE(fs::exists(folder / "SplashLandscape_IPad.png"));
}

// An image host slower than the views that ask: the views in a window go
// first; a view given other content or taken out of its window stops
// waiting, and a request nobody waits for is never sent. Back in a window, a
// view asks again, and its completion runs then.
TEST_F(ImageCacheTest, ViewsInAWindowGoFirstAndNoRequestGoesForNobody) {
    namespace hostile = sampleserver::hostile;
    const std::size_t before = hostile::releaseHeldImages(0).size();
    auto arrived = [&] { return heldImageTagsSince(before); };
    // Until every request of a view is answered, and nothing is held any more.
    auto answerAll = [&] {
        ASSERT_TRUE(loop().runUntil(
            [&] {
                hostile::releaseHeldImages(static_cast<std::size_t>(-1));
                return KVTImageView::requestsInFlight() == 0;
            },
            30));
        settle();
    };
    auto url = [&](const std::string& tag) {
        return sampleServer().url("images1.kvt.test", "/test/held-image/A10001?v=" + tag);
    };
    auto window = std::make_shared<platform::Window>();
    window->makeKeyAndVisible();
    auto completions = std::make_shared<std::map<std::string, int>>();
    std::map<std::string, std::shared_ptr<KVTImageView>> views;
    auto ask = [&](const std::string& tag, bool inWindow) {
        auto view = std::make_shared<KVTImageView>(platform::Rect{0, 0, 100, 100});
        if (inWindow) window->addSubview(view);
        view->setImageWithUrl(url(tag), [completions, tag](std::shared_ptr<platform::Image> image) {
            (*completions)[tag] += image ? 1 : 100;
        });
        views[tag] = view;
    };
    for (const char* tag : {"busy0", "busy1", "busy2", "busy3", "busy4", "busy5"}) ask(tag, false);
    ASSERT_EQ(KVTImageView::requestPlacesTaken(), KVTImageView::kMaxRequestsAtOnce);
    for (const char* tag : {"away0", "away1", "away2", "left0", "left1", "moved"}) ask(tag, false);
    window->addSubview(views["left0"]);
    window->addSubview(views["left1"]);
    views["left0"]->removeFromSuperview();
    views["left1"]->removeFromSuperview();
    views["moved"]->setImageWithUrl(std::nullopt);
    for (const char* tag : {"shown0", "shown1"}) ask(tag, true);
    EXPECT_EQ(KVTImageView::requestsInFlight(), 11u) << "six sent, three away, two shown";
    EXPECT_EQ(KVTImageView::requestsWaitingTurn(),
              (std::vector<std::string>{url("shown0"), url("shown1"), url("away0"), url("away1"), url("away2")}));
    // A view put in a window goes ahead of those still out of one, in the order asked.
    window->addSubview(views["away1"]);
    EXPECT_EQ(KVTImageView::requestsWaitingTurn(),
              (std::vector<std::string>{url("away1"), url("shown0"), url("shown1"), url("away0"), url("away2")}));
    ASSERT_TRUE(views["left0"]->image());
    EXPECT_EQ(views["left0"]->image()->name(), "imageComingSoon1") << "out of its window, the placeholder stays";

    answerAll();
    const auto sent = arrived();
    EXPECT_EQ(sent.size(), 11u);
    for (const char* tag : {"left0", "left1", "moved"})
        EXPECT_EQ(std::count(sent.begin(), sent.end(), tag), 0) << tag << " never sent";
    for (const char* tag : {"busy0", "away0", "away1", "shown1"}) EXPECT_EQ((*completions)[tag], 1) << tag;
    EXPECT_EQ(completions->count("left0") + completions->count("moved"), 0u);
    EXPECT_EQ(views["moved"]->image()->name(), "imageComingSoon");

    // Back in the window, a view that stopped waiting asks again and runs its completion.
    window->addSubview(views["left0"]);
    ASSERT_TRUE(views["left0"]->image());
    EXPECT_EQ(views["left0"]->image()->name(), "imageComingSoon1");
    answerAll();
    EXPECT_EQ(arrived().back(), "left0");
    EXPECT_EQ((*completions)["left0"], 1);
    EXPECT_EQ(topRed(views["left0"]->image()), 200);
}

// A request on its way that no view waits for any more ends: its place, and
// its connection to the image host, go at once to a picture in sight, with no
// answer from the host; the picture it was for is not kept. One that a view
// still waits for goes on.
TEST_F(ImageCacheTest, RequestOnItsWayForNoViewGivesItsPlaceToAPictureInSight) {
    namespace hostile = sampleserver::hostile;
    const std::size_t before = hostile::releaseHeldImages(0).size();
    auto arrived = [&] { return heldImageTagsSince(before); };
    auto url = [&](const std::string& tag) {
        return sampleServer().url("images1.kvt.test", "/test/held-image/A10001?v=" + tag);
    };
    auto window = std::make_shared<platform::Window>();
    window->makeKeyAndVisible();
    std::map<std::string, int> completions;
    std::map<std::string, std::shared_ptr<KVTImageView>> views;
    auto ask = [&](const std::string& name, const std::string& tag) {
        auto view = std::make_shared<KVTImageView>(platform::Rect{0, 0, 100, 100});
        window->addSubview(view);
        view->setImageWithUrl(url(tag), [&completions, name](std::shared_ptr<platform::Image> image) {
            completions[name] += image ? 1 : 100;
        });
        views[name] = view;
    };
    for (const char* tag : {"t0", "t1", "t2", "t3", "t4", "t5"}) ask(tag, tag);
    ask("twin", "t5");
    ask("next0", "next0");
    ask("next1", "next1");
    ASSERT_EQ(KVTImageView::requestPlacesTaken(), KVTImageView::kMaxRequestsAtOnce);
    ASSERT_EQ(KVTImageView::requestsWaitingTurn(), (std::vector<std::string>{url("next0"), url("next1")}));
    // The host holds every answer. What reaches it at once is bounded by the
    // transport's connections to one host (4) and the client's workers.
    const std::size_t atOnce = std::min<std::size_t>({4, platform::OperationQueue::defaultWidth(), 6});
    ASSERT_TRUE(loop().runUntil([&] { return arrived().size() == atOnce; }, 30));
    std::vector<std::string> victims;
    for (const auto& tag : arrived())
        if (tag != "t5" && victims.size() < 2) victims.push_back(tag);
    ASSERT_EQ(victims.size(), std::min<std::size_t>(atOnce, 2));

    // Out of its window, and given other content: each time the next in turn
    // goes once the loop's turn is over.
    views[victims[0]]->removeFromSuperview();
    loop().runUntilIdle();
    EXPECT_EQ(KVTImageView::requestsWaitingTurn(), (std::vector<std::string>{url("next1")}));
    EXPECT_EQ(KVTImageView::requestPlacesTaken(), KVTImageView::kMaxRequestsAtOnce);
    ASSERT_TRUE(loop().runUntil([&] { return arrived().size() == atOnce + 1; }, 30)) << "a connection freed";
    if (victims.size() > 1) {
        views[victims[1]]->setImageWithUrl(std::nullopt);
        loop().runUntilIdle();
        EXPECT_TRUE(KVTImageView::requestsWaitingTurn().empty());
        ASSERT_TRUE(loop().runUntil([&] { return arrived().size() == atOnce + 2; }, 30)) << "a connection freed";
    }
    // Another view still waits for t5: its request goes on.
    views["twin"]->removeFromSuperview();
    EXPECT_EQ(KVTImageView::requestsInFlight(), 8 - victims.size());

    ASSERT_TRUE(loop().runUntil(
        [&] {
            hostile::releaseHeldImages(static_cast<std::size_t>(-1));
            return KVTImageView::requestsInFlight() == 0;
        },
        30));
    settle();
    const auto sent = arrived();
    EXPECT_EQ(sent.size(), 8u);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "t5"), 1);
    for (const auto& tag : victims) {
        EXPECT_FALSE(KVTImageCache::imageWithUrlIsCached(url(tag))) << tag << "'s answer is not kept";
        EXPECT_EQ(completions.count(tag), 0u) << tag;
    }
    EXPECT_EQ(completions.count("twin"), 0u);
    for (const char* name : {"t0", "t1", "t2", "t3", "t4", "t5", "next0", "next1"}) {
        if (std::count(victims.begin(), victims.end(), name)) continue;
        EXPECT_EQ(completions[name], 1) << name;
        EXPECT_EQ(topRed(views[name]->image()), 200) << name;
    }
}

// A cached picture whose entry goes before it is read (a trim made by
// another answer's write) is asked from the network: shown when it comes,
// the placeholder when the request fails; the completion runs once.
TEST_F(ImageCacheTest, ACachedPictureGoneBeforeItIsReadIsDownloaded) {
    platform::ImageMemoryCache::shared().removeAll();
    const struct Case {
        const char* name;
        std::string url;
        int topRed; // -1: none
    } cases[] = {
        {"answered", imageURL("A10001"), 200},
        {"failing", sampleServer().url("www.kvt.test", "/test/status/500"), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(KVTImageCache::saveImageWithURL(c.url, picture(8, 7)));
        auto view = std::make_shared<KVTImageView>(platform::Rect{0, 0, 100, 100});
        std::vector<std::shared_ptr<platform::Image>> completed;
        {
            HeldDecodes held;
            view->setImageWithUrl(c.url, [&](std::shared_ptr<platform::Image> image) { completed.push_back(image); });
            fs::remove(KVTImageCache::pathForKey(KVTImageCache::keyForURL(c.url)));
        }
        settle();
        ASSERT_EQ(completed.size(), 1u);
        EXPECT_EQ(topRed(completed[0]), c.topRed);
        ASSERT_TRUE(view->image());
        if (c.topRed >= 0) EXPECT_EQ(topRed(view->image()), c.topRed);
        else EXPECT_EQ(view->image()->name(), "imageComingSoon1");
    }

    // Out of a window, a view let go of its picture; back in one, it asks
    // again with its first completion, which a failing retry runs with nothing.
    auto window = std::make_shared<platform::Window>();
    window->makeKeyAndVisible();
    const std::string failing = cases[1].url;
    ASSERT_TRUE(KVTImageCache::saveImageWithURL(failing, picture(8, 7)));
    auto view = std::make_shared<KVTImageView>(platform::Rect{0, 0, 100, 100});
    window->addSubview(view);
    std::vector<std::shared_ptr<platform::Image>> completed;
    view->setImageWithUrl(failing, [&](std::shared_ptr<platform::Image> image) { completed.push_back(image); });
    settle();
    ASSERT_EQ(completed.size(), 1u);
    ASSERT_TRUE(completed[0]);
    view->removeFromSuperview();
    platform::letGoOfPicturesOutOfSight(platform::Image::decodedBudget());
    ASSERT_FALSE(view->image()) << "let go of";
    KVTImageCache::removeEntry(KVTImageCache::keyForURL(failing));
    window->addSubview(view);
    settle();
    ASSERT_EQ(completed.size(), 2u);
    EXPECT_FALSE(completed[1]);
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->name(), "imageComingSoon1");
}

// A PNG whose header reads but whose data does not decode is not kept: the
// view that finds it, and the fetch, download the picture again; an answer
// of such bytes leaves no entry.
TEST_F(ImageCacheTest, AnEntryThatDoesNotDecodeIsDownloadedAgain) {
    platform::ImageMemoryCache::shared().removeAll();
    const std::string url = imageURL("A10002");
    ASSERT_TRUE(KVTImageCache::saveImageWithURL(url, undecodable()));
    auto view = std::make_shared<KVTImageView>(platform::Rect{0, 0, 100, 100});
    std::vector<std::shared_ptr<platform::Image>> completed;
    view->setImageWithUrl(url, [&](std::shared_ptr<platform::Image> image) { completed.push_back(image); });
    settle();
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(topRed(completed[0]), 30);
    EXPECT_EQ(topRed(view->image()), 30);
    EXPECT_EQ(sampleServer().requestsTo("/is/image/Tamberlyn/A10002").size(), 1u);

    ASSERT_TRUE(KVTImageCache::saveImageWithURL(imageURL("A10003"), undecodable()));
    ASSERT_TRUE(KVTImageCache::saveImageNamed("A10004", undecodable()));
    EXPECT_TRUE(KVTImageCache::sharedInstance().fetchImageWithURL(imageURL("A10003")));
    EXPECT_TRUE(KVTImageCache::sharedInstance().fetchImageNamed("A10004"));
    EXPECT_EQ(sampleServer().requestsTo("/is/image/Tamberlyn/A10003").size(), 1u);
    EXPECT_EQ(sampleServer().requestsTo("/is/image/Tamberlyn/A10004").size(), 1u);
    EXPECT_TRUE(KVTImageCache::sharedInstance().fetchImageWithURL(imageURL("A10003"))) << "kept whole now";
    EXPECT_EQ(sampleServer().requestsTo("/is/image/Tamberlyn/A10003").size(), 1u);

    const std::string answered = "https://images1.kvt.test/undecodable";
    auto other = std::make_shared<KVTImageView>(platform::Rect{0, 0, 100, 100});
    other->setMImageUrl(answered);
    other->connectionDidFinishWithDictionary(Value::dictionary({{"data", Value(undecodable())}}));
    settle();
    EXPECT_FALSE(KVTImageCache::imageWithUrlIsCached(answered));
    EXPECT_FALSE(other->image());
}
