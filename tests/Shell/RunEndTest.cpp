// The end of a run, driven on the test's clock: reads end at once, what the
// app owes its servers gets five seconds, then is cut and each write cut is
// named on the console.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/KVTImageCache.h"
#include "Foundation/KVTNetworkingManager.h"
#include "Foundation/URLConnection.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/Paths.h"
#include "Platform/Net/HTTP.h"
#include "Platform/UI/WebView.h"
#include "Product/FavoritesManager.h"
#include "SampleServer/LenientServer.h"
#include "ShellFixture.h"
#include "Shell/RunEnd.h"

namespace shelltest {
namespace {

class RunEndTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // As at launch: a worker never needs the main thread for it.
        KVTNetworkingManager::setSharedUserAgent("KVT tests");
        URLManager::sharedInstance().setApiserver(sampleServer().apiBase());
        URLManager::sharedInstance().setBrowseUsername(std::string("kvb"));
        URLManager::sharedInstance().setBrowsePassword(std::string("brw"));
        (void)platform::HTTPTransport::takeCutWrites();
    }
    void TearDown() override {
        // Whatever a failed assertion left waiting ends now.
        platform::HTTPTransport::setAllStopped(true);
        if (finishing_.valid()) finishing_.wait();
        platform::HTTPTransport::setAllStopped(false);
        platform::HTTPTransport::setReadsStopped(false);
        URLConnection::setDiscardsAnswers(false);
        KVTImageCache::stopDeletingAfter(KVTImageCache::kKeepDeleting);
        (void)platform::HTTPTransport::takeCutWrites();
        sampleServer().post("/test/hostile/forms/usual");
        ShellTest::TearDown();
    }

    // The end runs on a thread of its own; the test moves the clock.
    void startEnd() {
        end_.emplace();
        finishing_ = std::async(std::launch::async, [this] { return end_->finish(); });
    }
    bool ended() { return finishing_.wait_for(std::chrono::milliseconds(200)) == std::future_status::ready; }

    std::string host() { return "https://www.kvt.test:" + std::to_string(sampleServer().port()); }

    std::optional<RunEnd> end_;
    std::future<std::vector<std::string>> finishing_;
};

TEST_F(RunEndTest, WritesOnTheirWayGetFiveSecondsThenEachOneCutIsNamed) {
    ASSERT_EQ(sampleServer().post("/test/hostile/forms/never"), 200);
    FavoritesManager::sharedInstance().setFavoriteArray(std::vector<std::string>{});
    platform::ConsoleCapture console;
    const long heldBefore = sampleserver::answersHeld();
    const long givenUpBefore = sampleserver::answersGivenUp();

    // A favorite and a tag the servers never answer, a read held the same
    // way, and a form answered after a second.
    std::optional<bool> favorited;
    FavoritesManager::sharedInstance().addRemoveFavoriteApi(
        *KVTProducts::modelObjectWithDictionary(platform::Value::dictionary({{"Identity", "4242"}})),
        [&](bool accepted) { favorited = accepted; });
    URLConnection::sendRequestIgnoringResponseForURL(sampleServer().url("www.kvt.test", "/test/hostile/held?visitor=v1"));
    bool readEnded = false;
    URLConnection::getRequestForURL(sampleServer().url("www.kvt.test", "/test/hostile/held"),
                                    [&](const platform::Value&) { readEnded = true; });
    std::optional<int> formStatus;
    KVTNetworkingManager::request(sampleServer().url("www.kvt.test", "/test/slow?ms=1000"), "POST",
                                  platform::Value::dictionary({{"a", "1"}}), false, false,
                                  [&](const std::optional<KVTURLResponse>& response, const platform::Value&,
                                      const std::optional<KVTError>&) { formStatus = response ? response->statusCode : 0; });
    ASSERT_TRUE(waitFor([&] { return sampleserver::answersHeld() >= heldBefore + 3; })) << "all three held back";

    startEnd();
    // The read ends at once, the form in its own time; the clock stands still.
    ASSERT_TRUE(waitFor([&] { return readEnded && formStatus.has_value(); }));
    EXPECT_EQ(*formStatus, 200) << "a write that ends within the grace is not cut";
    EXPECT_TRUE(waitFor([&] { return sampleserver::answersGivenUp() == givenUpBefore + 1; })) << "the read was left";
    EXPECT_TRUE(waitFor([&] { return sampleserver::answersHeld() == heldBefore + 2; }));

    loop().advanceBy(RunEnd::kGraceSeconds - 0.1);
    EXPECT_FALSE(ended()) << "the favorite and the tag still have their grace";
    EXPECT_EQ(sampleserver::answersHeld(), heldBefore + 2);

    loop().advanceBy(0.2);
    std::vector<std::string> cut = finishing_.get();
    std::sort(cut.begin(), cut.end());
    EXPECT_EQ(cut, (std::vector<std::string>{"GET " + host() + "/test/hostile/held",
                                             "POST " + host() + "/account/favorites/add-remove-favorite-product"}));
    for (const auto& write : cut)
        EXPECT_EQ(console.countContaining(write + " was cut at the end of the run: not sent"), 1u) << write;
    EXPECT_TRUE(waitFor([&] { return sampleserver::answersGivenUp() == givenUpBefore + 3; })) << "both cut short";
    ASSERT_TRUE(waitFor([&] { return favorited.has_value(); }));
    EXPECT_FALSE(*favorited) << "the heart is not left filled";
}

// A page's post goes on the global queue, not through the API clients: it
// is held to the same grace, not to its own 60 s timeout.
TEST_F(RunEndTest, APagePostIsHeldToTheSameGrace) {
    ASSERT_EQ(sampleServer().post("/test/hostile/forms/never"), 200);
    const long heldBefore = sampleserver::answersHeld();
    auto post = platform::URLRequest::withURL(host() + "/account/signin");
    post.method = "POST";
    post.body = "email=a%40b.test&password=s3cret";
    std::optional<platform::LoadedPage> page;
    platform::WebView::transportPageLoader()(post, [&](platform::LoadedPage loaded) { page = std::move(loaded); });
    ASSERT_TRUE(waitFor([&] { return sampleserver::answersHeld() >= heldBefore + 1; }));

    startEnd();
    loop().advanceBy(RunEnd::kGraceSeconds - 0.1);
    EXPECT_FALSE(ended());
    loop().advanceBy(0.2);
    EXPECT_EQ(finishing_.get(), std::vector<std::string>{"POST " + host() + "/account/signin"});
    ASSERT_TRUE(waitFor([&] { return page.has_value(); }));
    EXPECT_TRUE(page->error.has_value());
}

// With only reads on their way the end does not wait for the grace: it is
// over while the clock stands still.
TEST_F(RunEndTest, ReadsAloneDoNotHoldTheEnd) {
    platform::ConsoleCapture console;
    const long heldBefore = sampleserver::answersHeld();
    int answered = 0;
    for (const char* path : {"/test/hostile/held", "/test/hostile/held?ms=1000"})
        URLConnection::getRequestForURL(sampleServer().url("www.kvt.test", path), [&](const platform::Value&) { ++answered; });
    KVTNetworkingManager::request(sampleServer().url("www.kvt.test", "/test/hostile/held"), "GET", platform::Value(),
                                  false, false, [&](auto&&...) { ++answered; });
    ASSERT_TRUE(waitFor([&] { return sampleserver::answersHeld() >= heldBefore + 3; }));

    startEnd();
    EXPECT_TRUE(finishing_.get().empty()) << "no write was cut";
    EXPECT_EQ(console.countContaining("timed out"), 0u) << "no read waited for its own timeout";
    EXPECT_TRUE(waitFor([&] { return answered == 3; }));
}

// The picture cache's deleting does not hold the end: it stops at once, and
// what it leaves, the next start deletes.
TEST_F(RunEndTest, TheCachesDeletingStopsAtTheEnd) {
    const auto left = platform::Paths::dataRoot() / "Library" / "Caches" / "ImageCache.deleting.1.0";
    std::filesystem::create_directories(left);
    for (int i = 0; i < 10; ++i) std::ofstream(left / std::to_string(i)) << "x";
    RunEnd end;
    KVTImageCache::removeLeftoversOfEarlierRuns();
    KVTImageCache::housekeeping().drain();
    std::size_t files = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(left, ec), end; !ec && it != end; it.increment(ec)) ++files;
    EXPECT_EQ(files, 10u);
}

} // namespace
} // namespace shelltest
