// The end of a run, driven on the test's clock: reads end at once, what the
// app owes its servers gets five seconds, then is cut and each write cut is
// named on the console.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/KVTImageCache.h"
#include "Foundation/KVTNetworkingManager.h"
#include "Foundation/URLConnection.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/Threads.h"
#include "Platform/Net/HTTP.h"
#include "Platform/UI/WebView.h"
#include "Product/FavoritesManager.h"
#include "SampleServer/LenientServer.h"
#include "ShellFixture.h"
#include "Shell/RunEnd.h"
#include "support/RawServer.h"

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
        heldAtStart_ = sampleserver::answersHeld();
    }
    void TearDown() override {
        // Whatever a failed assertion left waiting ends now.
        platform::HTTPTransport::setAllStopped(true);
        if (finishing_.valid()) finishing_.wait();
        // The server lets go of every answer it held for this test before the
        // next one counts those it holds.
        EXPECT_TRUE(waitFor([&] { return sampleserver::answersHeld() <= heldAtStart_; }));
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
    // Whether the end is over: a short look when it should not be, a long
    // bound when it should (it only limits a failing run).
    bool ended() { return finishing_.wait_for(std::chrono::milliseconds(200)) == std::future_status::ready; }
    bool endedBy(int seconds) {
        return finishing_.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready;
    }

    std::string host() { return "https://www.kvt.test:" + std::to_string(sampleServer().port()); }

    std::optional<RunEnd> end_;
    std::future<std::vector<std::string>> finishing_;
    long heldAtStart_ = 0;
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

    // The clock stands still until the test moves it.
    const double graceEnds = loop().now() + RunEnd::kGraceSeconds;
    startEnd();
    // The read ends at once, the form in its own time; the clock stands still.
    ASSERT_TRUE(waitFor([&] { return readEnded && formStatus.has_value(); }));
    EXPECT_EQ(*formStatus, 200) << "a write that ends within the grace is not cut";
    EXPECT_TRUE(waitFor([&] { return sampleserver::answersGivenUp() == givenUpBefore + 1; })) << "the read was left";
    EXPECT_TRUE(waitFor([&] { return sampleserver::answersHeld() == heldBefore + 2; }));

    loop().advanceTo(graceEnds - 0.1);
    EXPECT_FALSE(ended()) << "the favorite and the tag still have their grace at 4.9 s";
    EXPECT_EQ(sampleserver::answersHeld(), heldBefore + 2);

    loop().advanceTo(graceEnds);
    ASSERT_TRUE(endedBy(20)) << "cut five seconds after the end";
    std::vector<std::string> cut = finishing_.get();
    std::sort(cut.begin(), cut.end());
    EXPECT_EQ(cut, (std::vector<std::string>{"GET " + host() + "/test/hostile/held",
                                             "POST " + host() + "/account/favorites/add-remove-favorite-product"}));
    // Both were read whole by the server, which holds their answers.
    for (const auto& write : cut)
        EXPECT_EQ(console.countContaining(write + " was cut at the end of the run: sent, no answer"), 1u) << write;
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

    const double graceEnds = loop().now() + RunEnd::kGraceSeconds;
    startEnd();
    loop().advanceTo(graceEnds - 0.1);
    EXPECT_FALSE(ended());
    loop().advanceTo(graceEnds);
    ASSERT_TRUE(endedBy(20));
    EXPECT_EQ(finishing_.get(), std::vector<std::string>{"POST " + host() + "/account/signin"});
    ASSERT_TRUE(waitFor([&] { return page.has_value(); }));
    EXPECT_TRUE(page->error.has_value());
}

// Each write cut is named once, as it was sent, and says whether any of it
// left: the server may have a write it read whole, or one that a redirect
// answered, and cannot have one whose connection never got past its
// handshake. The server's state decides which, not the timing.
TEST_F(RunEndTest, EachWriteCutSaysWhetherItWasSent) {
    kvttest::SilentPort silent;
    ASSERT_NE(silent.port(), 0);
    platform::ConsoleCapture console;
    const long heldBefore = sampleserver::answersHeld();
    const std::string nowhere = "https://www.kvt.test:" + std::to_string(silent.port());
    auto& config = platform::Configuration::shared();
    platform::Value resolve = config.value("http.resolve");
    resolve.addObject(platform::Value(nowhere.substr(8) + ":127.0.0.1"));
    config.set("http.resolve", resolve);
    platform::HTTPTransport::configureFromConfiguration();
    struct Case {
        std::string url;
        std::string named;
        std::string said;
    };
    const std::vector<Case> cases = {
        {nowhere + "/account/favorites/add-remove-favorite-product?productid=1",
         "POST " + nowhere + "/account/favorites/add-remove-favorite-product", "not sent"},
        {host() + "/test/hostile/held?productid=2", "POST " + host() + "/test/hostile/held", "sent, no answer"},
        {host() + "/test/redirect?status=303&to=/test/hostile/held", "POST " + host() + "/test/redirect",
         "sent, no answer"},
    };
    auto answered = std::make_shared<int>(0);
    for (const auto& c : cases)
        KVTNetworkingManager::request(c.url, "POST", platform::Value::dictionary({{"a", "1"}}), false, false,
                                      [answered](auto&&...) { ++*answered; });
    ASSERT_TRUE(silent.connectionWaiting(20)) << "the first one connected";
    ASSERT_TRUE(waitFor([&] { return sampleserver::answersHeld() >= heldBefore + 2; })) << "the others held";

    startEnd();
    loop().advanceBy(5);
    ASSERT_TRUE(endedBy(20));
    EXPECT_EQ(finishing_.get().size(), cases.size());
    for (const auto& c : cases) {
        EXPECT_EQ(console.countContaining(c.named + " was cut at the end of the run: " + c.said), 1u) << c.named;
        EXPECT_EQ(console.countContaining(c.named + " was cut"), 1u) << c.named;
    }
    EXPECT_EQ(console.countContaining("GET " + host()), 0u) << "the redirect's next hop is not named";
    EXPECT_TRUE(waitFor([&] { return *answered == 3; }));
}

// The grace needs no thread of its own: with none to be had, a write the
// server holds is still cut when its five seconds are over, not at its own
// timeout.
TEST_F(RunEndTest, TheGraceHoldsWhenNoThreadCanBeStarted) {
    const long heldBefore = sampleserver::answersHeld();
    std::optional<int> status;
    KVTNetworkingManager::request(sampleServer().url("www.kvt.test", "/test/hostile/held"), "POST",
                                  platform::Value::dictionary({{"a", "1"}}), false, false,
                                  [&](const std::optional<KVTURLResponse>& response, const platform::Value&,
                                      const std::optional<KVTError>&) { status = response ? response->statusCode : 0; });
    ASSERT_TRUE(waitFor([&] { return sampleserver::answersHeld() >= heldBefore + 1; }));

    struct NoThreads {
        NoThreads() { platform::failNextThreadStarts(1000); }
        ~NoThreads() { platform::failNextThreadStarts(0); }
    } noThreads;
    const double graceEnds = loop().now() + RunEnd::kGraceSeconds;
    startEnd();
    loop().advanceTo(graceEnds - 0.1);
    EXPECT_FALSE(ended());
    loop().advanceTo(graceEnds);
    ASSERT_TRUE(endedBy(20)) << "cut five seconds after the end";
    EXPECT_EQ(finishing_.get(), std::vector<std::string>{"POST " + host() + "/test/hostile/held"});
    ASSERT_TRUE(waitFor([&] { return status.has_value(); }));
    EXPECT_EQ(*status, 0);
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

// The picture cache's deleting does not hold the end: it stops between two
// files, and the next start goes on from there.
TEST_F(RunEndTest, TheCachesDeletingStopsAtTheEndAndTheNextStartGoesOn) {
    const auto left = platform::Paths::dataRoot() / "Library" / "Caches" / "ImageCache.deleting.1.0";
    std::filesystem::create_directories(left);
    for (int i = 0; i < 1200; ++i) std::ofstream(left / std::to_string(i)) << "x"; // three slices of the worker
    auto filesLeft = [&] {
        std::size_t files = 0;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(left, ec), end; !ec && it != end; it.increment(ec)) ++files;
        return files;
    };
    // The worker is held until the start has queued its deletion, and again
    // after the first slice, when the run ends.
    std::promise<void> startQueued, ended;
    std::promise<void> afterFirstSlice;
    auto started = startQueued.get_future().share();
    auto goOn = ended.get_future().share();
    KVTImageCache::housekeeping().async([started] { started.wait(); });
    KVTImageCache::removeLeftoversOfEarlierRuns();
    KVTImageCache::housekeeping().async([&afterFirstSlice, goOn] {
        afterFirstSlice.set_value();
        goOn.wait();
    });
    startQueued.set_value();
    afterFirstSlice.get_future().wait();
    {
        RunEnd end;
        ended.set_value();
        KVTImageCache::housekeeping().drain();
    }
    EXPECT_EQ(filesLeft(), 700u) << "one slice deleted, then none";

    KVTImageCache::stopDeletingAfter(KVTImageCache::kKeepDeleting); // a new run
    KVTImageCache::removeLeftoversOfEarlierRuns();
    KVTImageCache::housekeeping().drain();
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(left)));
}

} // namespace
} // namespace shelltest
