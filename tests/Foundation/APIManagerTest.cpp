/*
 * Drives the shared APIManager through a paged feed on the local sample server and checks what
 * each queued block receives. A test queues blocks with getNextFeed, pumps the loop until they
 * have all run, then compares the collected feeds with the server's request log, which tells how
 * many requests were really sent. The manager is one object for the whole process, so the fixture
 * resets it before and after each test.
 */
#include <gtest/gtest.h>

#include "Foundation/APIManager.h"
#include "Foundation/KVTNetworkingManager.h"
#include "Foundation/Settings.h"
#include "Foundation/URLManager.h"
#include "Platform/Core/Configuration.h"
#include "support/SampleServer.h"

using platform::Value;

class APIManagerTest : public kvttest::SampleServerTest {
protected:
    void SetUp() override {
        // The base class goes first, and the manager is reset last, once the servers, settings and
        // user agent it works with are in their starting state.
        SampleServerTest::SetUp();
        URLManager::sharedInstance().reset();
        Settings::sharedInstance().reset();
        KVTNetworkingManager::setSharedUserAgent("KVTTestAgent/1.0");
        APIManager::defaultManager().reset();
    }
    void TearDown() override {
        APIManager::defaultManager().reset();
        SampleServerTest::TearDown();
    }

    // Also works for a nil feed: the lookups pass nil along and the result is an empty string,
    // which the paging test expects for its fourth block.
    static std::string pageId(const Value& feed) {
        return feed.objectOrNilForKey("Layout").objectOrNilForKey("PageId").asString();
    }
};

TEST_F(APIManagerTest, PagesThroughTheAlphaFeedOneRequestAtATime) {
    auto& manager = APIManager::defaultManager();
    const std::string alpha = platform::Configuration::shared().string("environments.ALPHA.api");
    ASSERT_EQ(manager.currentFeedURL(), alpha + "/api/page-layout/feed/1");

    // State is sampled inside the block, because once the loop has finished, the queue is empty
    // and the intermediate counts are gone.
    struct Seen {
        std::string page;
        bool fetching;
        std::size_t queued;
    };
    std::vector<Seen> seen;
    std::vector<Value> feeds;
    for (int i = 0; i < 4; ++i)
        manager.getNextFeed([&](const Value& feed) {
            feeds.push_back(feed);
            seen.push_back({pageId(feed), manager.isFetching(), manager.queuedBlockCount()});
        });
    // One request under way, the other three blocks wait their turn.
    EXPECT_TRUE(manager.isFetching());
    EXPECT_EQ(manager.queuedBlockCount(), 3u);
    ASSERT_TRUE(loop().runUntil([&] { return feeds.size() == 4; }, 30));

    // Three pages serve four blocks, so the fourth gets a nil feed and with it an empty page id.
    const std::vector<std::string> pages = {"feed-1", "feed-2", "feed-3", ""};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(seen[i].page, pages[i]) << i;
        EXPECT_FALSE(seen[i].fetching) << i;
        // A block has left the queue before it runs: the first still sees 3 waiting, the second 3
        // - 1 = 2, the last 0.
        EXPECT_EQ(seen[i].queued, 3 - i) << i;
    }
    EXPECT_TRUE(feeds[3].isNil()); // the last page named no next one
    EXPECT_FALSE(manager.currentFeedURL());

    // Each page asked for once, in order, on the alpha host, with the feed's own credentials.
    std::vector<std::string> asked;
    for (const auto& entry : sampleServer().requestLog()) {
        asked.push_back(entry["path"].get<std::string>());
        // rfind with position 0 tests for a prefix; the port after the colon is left open.
        EXPECT_EQ(entry["host"].get<std::string>().rfind("www.alpha.kvt.test:", 0), 0u);
        EXPECT_EQ(entry["headers"].value("Authorization", ""), "Basic (withheld)");
    }
    EXPECT_EQ(asked, (std::vector<std::string>{"/api/page-layout/feed/1", "/api/page-layout/feed/2",
                                               "/api/page-layout/feed/3"}));
}

TEST_F(APIManagerTest, WithoutItsCredentialsTheFeedIsRefusedAndEnds) {
    platform::Configuration::shared().set("feedPaging.password", Value());
    auto& manager = APIManager::defaultManager();
    std::vector<Value> feeds;
    manager.getNextFeed([&](const Value& feed) { feeds.push_back(feed); });
    manager.getNextFeed([&](const Value& feed) { feeds.push_back(feed); });
    ASSERT_TRUE(loop().runUntil([&] { return feeds.size() == 2; }, 30));
    // The first block gets the refusal's own body. It leads to no further page, so the second
    // block ends with nil and without a request.
    EXPECT_NE(feeds[0].objectOrNilForKey("Message").asString().find("denied"), std::string::npos);
    EXPECT_TRUE(feeds[1].isNil());
    EXPECT_EQ(sampleServer().requestLog().size(), 1u);
}

TEST_F(APIManagerTest, ANextPageOnAnotherServerIsNotFollowed) {
    platform::Configuration::shared().set("feedPaging.path", Value("api/page-layout/feed/astray"));
    auto& manager = APIManager::defaultManager();
    // The fixture's reset came before the path was changed, so a second one is needed to start
    // from the new first page.
    manager.reset();
    std::vector<Value> feeds;
    manager.getNextFeed([&](const Value& feed) { feeds.push_back(feed); });
    manager.getNextFeed([&](const Value& feed) { feeds.push_back(feed); });
    ASSERT_TRUE(loop().runUntil([&] { return feeds.size() == 2; }, 30));
    EXPECT_EQ(pageId(feeds[0]), "feed-astray");
    EXPECT_TRUE(feeds[1].isNil()); // the credentials never left for the other server
    // Fatal on purpose, since the next line indexes the first entry.
    ASSERT_EQ(sampleServer().requestLog().size(), 1u);
    EXPECT_EQ(sampleServer().requestLog()[0]["host"].get<std::string>().rfind("www.alpha.kvt.test:", 0), 0u);
}
