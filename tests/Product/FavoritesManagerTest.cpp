// The process's favorites list: loading, the local toggle of web pages and
// the server toggle of the grid's heart, against the sample server.
#include <gtest/gtest.h>

#include "Analytics/GoogleTagHelper.h"
#include "Foundation/Settings.h"
#include "Foundation/KVTNetworkingManager.h"
#include "Foundation/URLManager.h"
#include "Model/KVTProducts.h"
#include "Platform/Services/Services.h"
#include "Platform/Services/TagManager.h"
#include "Product/FavoritesManager.h"
#include "support/SampleServer.h"

namespace {

using platform::Value;
using List = std::vector<std::string>;

// Shared setup for tests that drive the process-wide favorites list against the sample server. The
// list, the URL manager, the settings and the tag hub are singletons that outlive a test, so they
// are put into a known state before each one and reset again afterwards.
class FavoritesManagerTest : public kvttest::SampleServerTest {
protected:
    void SetUp() override {
        SampleServerTest::SetUp();
        platform::resetAllServices();
        URLManager::sharedInstance().reset();
        URLManager::sharedInstance().setApiserver(sampleServer().apiBase());
        KVTNetworkingManager::setSharedUserAgent("KVT tests");
        URLManager::sharedInstance().setBrowseUsername(std::string("kvb"));
        URLManager::sharedInstance().setBrowsePassword(std::string("brw"));
        // No value means "never loaded", which is a different state from an empty list: toggles
        // are ignored in the first and recorded in the second.
        favorites().setFavoriteArray(std::nullopt);
        hub_ = std::make_shared<GoogleTagHelper>();
        GoogleTagHelper::setShared(hub_);
        auto& s = Settings::sharedInstance();
        s.reset();
        // The container id and the enabled flag go in after the settings reset, which would drop
        // them, and before initGtm starts the hub.
        s.setGoogleTagManagerId("GTM-KVT0001");
        s.setGoogleTagManagerEnabled(true);
        hub_->initGtm();
        settle();
    }
    void TearDown() override {
        // Work a test left running has to finish first, while the hub, the settings and the server
        // address it may use are still in place.
        settle();
        GoogleTagHelper::setShared(nullptr);
        favorites().setFavoriteArray(std::nullopt);
        URLManager::sharedInstance().reset();
        KVTNetworkingManager::setSharedUserAgent("");
        Settings::sharedInstance().reset();
        platform::resetAllServices();
        SampleServerTest::TearDown();
    }

    static FavoritesManager& favorites() { return FavoritesManager::sharedInstance(); }
    // Drains the background work, then the tag manager, then the main loop, so that callbacks have
    // run and pushes are visible before a test looks at the results.
    void settle() {
        EXPECT_TRUE(settleBackgroundWork(1));
        platform::TagManager::shared().waitUntilIdle();
        loop().runUntilIdle();
    }
    // Forgets the local list before loading, so local toggles cannot show up in the result. An
    // empty result can also come from a failed load, since that too leaves an empty list.
    List serverList() {
        favorites().setFavoriteArray(std::nullopt);
        favorites().fetchAllFavorites();
        settle();
        return favorites().favoriteArray().value_or(List{});
    }
    // Picks out the heart's pushes in the order they were made, skipping whatever else reached the
    // data layer. Index 0 is therefore the first toggle of the test.
    std::vector<Value> favoriteTags() const {
        std::vector<Value> out;
        for (const auto& push : platform::TagManager::shared().dataLayer().pushes())
            if (push.objectForKey("metrics_event_action").asString() == "togglefavorite") out.push_back(push);
        return out;
    }
    // Two categories are given so that a test can tell which one gets tagged as primary: it is
    // 1110, the last, not 1000.
    static std::shared_ptr<KVTProducts> product(const std::string& id) {
        return KVTProducts::modelObjectWithDictionary(Value::dictionary(
            {{"Identity", id},
             {"Brand", Value::dictionary({{"Id", "9103"}})},
             {"Categories", Value::array({Value::dictionary({{"Id", "1000"}}), Value::dictionary({{"Id", "1110"}})})}}));
    }
    // Toggles on the server and waits for the answer.
    bool toggle(const KVTProducts& p) {
        // Stays empty until the callback runs, so a refusal (false) ends the wait just as an
        // acceptance does. If no answer comes in time, the expectation fails and the result is
        // false.
        std::optional<bool> accepted;
        favorites().addRemoveFavoriteApi(p, [&](bool ok) { accepted = ok; });
        EXPECT_TRUE(loop().runUntil([&] { return accepted.has_value(); }, 30));
        // The tag of an accepted toggle must have reached the data layer before the caller reads
        // favoriteTags().
        settle();
        return accepted.value_or(false);
    }

    std::shared_ptr<GoogleTagHelper> hub_;
};

// With a duplicate, one toggle takes out a single entry: {"A", "B", "A"} becomes {"B", "A"}, and
// "A" still counts as a favorite.
TEST_F(FavoritesManagerTest, LocalToggleRemovesTheFirstEqualIdOrAppends) {
    struct Case {
        List before;
        std::string id;
        List after;
    } cases[] = {
        {{"A", "B", "A"}, "A", {"B", "A"}},
        {{"A", "B", "A"}, "C", {"A", "B", "A", "C"}},
        {{}, "A", {"A"}},
        {{"a"}, "A", {"a", "A"}}, // exact comparison
    };
    for (const auto& c : cases) {
        favorites().setFavoriteArray(c.before);
        favorites().addRemoveFromArray(c.id);
        EXPECT_EQ(favorites().favoriteArray(), c.after) << c.id;
        for (const auto& id : c.after) EXPECT_TRUE(favorites().isFavoriteApiWebPID(id));
    }
    // Before the first answer nothing is recorded and nothing is a favorite.
    favorites().setFavoriteArray(std::nullopt);
    // The toggle must not create a list {"A"}, because that would look like a loaded list with one
    // favorite.
    favorites().addRemoveFromArray("A");
    EXPECT_FALSE(favorites().favoriteArray().has_value());
    EXPECT_FALSE(favorites().isFavoriteApiWebPID("A"));
}

TEST_F(FavoritesManagerTest, LoadReplacesTheListAndAFailedLoadKeepsIt) {
    favorites().fetchAllFavorites();
    settle();
    ASSERT_TRUE(favorites().favoriteArray().has_value());
    // A copy, because the list itself is changed below and the original entries are needed for the
    // comparison.
    List loaded = *favorites().favoriteArray();
    EXPECT_EQ(loaded.size(), 6u);
    EXPECT_EQ(loaded.front().substr(0, 1), "K");

    // An answer without the key (or no answer at all) leaves the list as it was.
    favorites().addRemoveFromArray("LOCAL");
    // Nothing is expected to listen on this local port, so the load fails without leaving the
    // machine.
    URLManager::sharedInstance().setApiserver(std::string("https://127.0.0.1:1"));
    favorites().fetchAllFavorites();
    settle();
    List kept = loaded;
    // The extra local entry tells a kept list from a reloaded or emptied one: the six loaded ids
    // plus "LOCAL" must remain, in that order.
    kept.push_back("LOCAL");
    EXPECT_EQ(favorites().favoriteArray(), kept);
}

TEST_F(FavoritesManagerTest, AFailedFirstLoadStartsAnEmptyListThatRecordsTheHearts) {
    // Saved because the working address is needed again after the failed load.
    const std::string api = URLManager::sharedInstance().apiserver().value_or("");
    URLManager::sharedInstance().setApiserver(std::string("https://127.0.0.1:1"));
    favorites().fetchAllFavorites();
    settle();
    // The list is now empty rather than unset, and only because of that can the toggle below be
    // recorded.
    EXPECT_EQ(favorites().favoriteArray(), List{});

    URLManager::sharedInstance().setApiserver(api);
    EXPECT_TRUE(toggle(*product("K100006")));
    EXPECT_TRUE(favorites().isFavoriteApiWebPID("K100006")) << "the heart the server recorded shows";
    EXPECT_TRUE(toggle(*product("K100006"))); // and off again on the server
}

TEST_F(FavoritesManagerTest, ServerToggleFollowsTheServerAndTagsTheChange) {
    favorites().fetchAllFavorites();
    settle();
    const std::string id = "K100006";
    // The id must start out absent, otherwise the first toggle would be a removal and its tag
    // value "0" instead of "1".
    ASSERT_FALSE(favorites().isFavoriteApiWebPID(id));
    // Drops earlier requests, so that the count below covers this one toggle alone.
    sampleServer().clearRequestLog();

    EXPECT_TRUE(toggle(*product(id)));
    EXPECT_TRUE(favorites().isFavoriteApiWebPID(id));
    auto sent = sampleServer().requestsTo("/account/favorites/add-remove-favorite-product");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["method"], "POST");
    EXPECT_EQ(sent[0]["target"], "/account/favorites/add-remove-favorite-product?productid=K100006");
    EXPECT_TRUE(sent[0]["secure"].get<bool>());
    // The credentials went along and the log holds their scheme only.
    EXPECT_EQ(sent[0]["headers"]["Authorization"], "Basic (withheld)");

    auto tags = favoriteTags();
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].objectForKey("metrics_event_category").asString(), "product");
    EXPECT_EQ(tags[0].objectForKey("metrics_event_value").asString(), "1");
    EXPECT_EQ(tags[0].objectForKey("product_primary_category_id").asString(), "1110");
    EXPECT_EQ(tags[0].objectForKey("product_brand_id").asString(), "9103");

    // Toggled back: removed on the server and here, tagged as a removal.
    EXPECT_TRUE(toggle(*product(id)));
    EXPECT_FALSE(favorites().isFavoriteApiWebPID(id));
    ASSERT_EQ(favoriteTags().size(), 2u);
    EXPECT_EQ(favoriteTags()[1].objectForKey("metrics_event_value").asString(), "0");
    List server = serverList();
    // Checked against a freshly loaded list, so the removal is proved on the server and not just
    // in the local copy.
    EXPECT_EQ(std::count(server.begin(), server.end(), id), 0);
}

TEST_F(FavoritesManagerTest, TheServersAnswerWinsOverALocalListThatDisagrees) {
    // The list says favorite, the server (which never had it) adds it: the
    // local toggle removed it, the answer puts it back.
    const std::string id = "K100006";
    favorites().setFavoriteArray(List{id});
    EXPECT_TRUE(toggle(*product(id)));
    EXPECT_EQ(favorites().favoriteArray(), List{id});
    EXPECT_TRUE(toggle(*product(id))); // and off again, for the tests that follow
    // This time both sides agree: the local toggle empties the list and the server's removal
    // confirms it.
    EXPECT_EQ(favorites().favoriteArray(), List{});

    struct Case {
        Value answer;
        bool accepted;
        List after; // from the list {"X"} toggled with "X" before the answer
    } cases[] = {
        {Value::dictionary({{"favorited", "1"}}), true, {"X"}},
        {Value::dictionary({{"favorited", "0"}}), true, {}},
        {Value::dictionary({{"Message", "odd"}}), true, {}}, // no "favorited": the local toggle stands
        {Value(), false, {"X"}},                              // no answer: undone
        {Value::dictionary({{"html", "<p>error</p>"}}), false, {"X"}},
    };
    for (const auto& c : cases) {
        // Replays the two halves of a server toggle without the network: the local toggle turns
        // {"X"} into {}, then the answer confirms or corrects it. An answer of "1" and a refusal
        // both end in {"X"}, so only the returned flag tells them apart.
        favorites().setFavoriteArray(List{"X"});
        favorites().addRemoveFromArray("X");
        EXPECT_EQ(favorites().applyToggleAnswer("X", c.answer), c.accepted);
        EXPECT_EQ(favorites().favoriteArray(), c.after);
    }
}

TEST_F(FavoritesManagerTest, AFailedToggleIsUndoneWithoutATag) {
    // The id starts in the list, so the undo has to put it back: the local toggle empties the list
    // and the failure restores it.
    favorites().setFavoriteArray(List{"K100006"});
    URLManager::sharedInstance().setApiserver(std::string("https://127.0.0.1:1"));
    EXPECT_FALSE(toggle(*product("K100006")));
    EXPECT_EQ(favorites().favoriteArray(), List{"K100006"});
    EXPECT_TRUE(favoriteTags().empty());
}

TEST_F(FavoritesManagerTest, TheIdIsOneQueryValue) {
    URLManager::sharedInstance().setApiserver(std::string("https://www.kvt.test"));
    EXPECT_EQ(FavoritesManager::addRemoveURL("K100006"),
              "https://www.kvt.test/account/favorites/add-remove-favorite-product?productid=K100006");
    // An unescaped & would start a second parameter and # would begin the fragment, so both are
    // encoded. The = may stay, as it is legal inside a value.
    EXPECT_EQ(FavoritesManager::addRemoveURL("a&b=c#d"),
              "https://www.kvt.test/account/favorites/add-remove-favorite-product?productid=a%26b=c%23d");
}

} // namespace
