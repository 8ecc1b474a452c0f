// The model fetches against the sample server's catalogue.
#include <gtest/gtest.h>

#include <set>

#include "Foundation/Helpers.h"
#include "Foundation/URLManager.h"
#include "Model/KVTModels.h"
#include "Platform/Core/Device.h"
#include "support/SampleServer.h"

namespace {

// Fixture that points the shared URLManager at the sample server and turns the callback fetches
// into plain return values, so a test can read as a sequence of requests and checks.
class FetchIntegrationTest : public kvttest::SampleServerTest {
protected:
    // The server has to be up before its base address can be read. The reset drops what an earlier
    // test left in the shared manager, and setApiserver comes last so that its address stands
    // whatever the calls before it set.
    void SetUp() override {
        SampleServerTest::SetUp();
        URLManager::sharedInstance().reset();
        Helpers::upgradeCheck();
        Helpers::updateKVTServers();
        URLManager::sharedInstance().setApiserver(sampleServer().apiBase());
    }
    // Some tests end with the API address pointing at "/nowhere"; the reset keeps that from
    // reaching the next test.
    void TearDown() override {
        URLManager::sharedInstance().reset();
        SampleServerTest::TearDown();
    }

    // Runs a fetch and pumps the main loop until its block has run once.
    template <class M, class Start>
    std::pair<std::shared_ptr<M>, bool> fetch(Start start) {
        // M appears only in the result, so callers must name it explicitly. If no answer comes in
        // time, the failure is recorded and the pair stays null and false.
        std::shared_ptr<M> model;
        bool answered = false;
        int calls = 0;
        // The block writes to this function's locals by reference, so it must not run after fetch
        // has returned.
        start([&](std::shared_ptr<M> m, bool a) {
            EXPECT_TRUE(platform::isMainThread());
            model = std::move(m);
            answered = a;
            ++calls;
        });
        EXPECT_TRUE(loop().runUntil([&] { return calls > 0; }, 30));
        // The wait above ends at the first call. Settling afterwards gives a wrongly repeated call
        // the chance to arrive, so that the count below can catch it.
        EXPECT_TRUE(settleBackgroundWork(1));
        EXPECT_EQ(calls, 1);
        return {model, answered};
    }

    std::pair<std::shared_ptr<KVTPageLayout>, bool> page(const std::string& id, std::optional<std::string> sort = {},
                                                         bool viewAll = false) {
        // Capturing the parameters by reference works because fetch invokes this lambda before
        // page returns.
        return fetch<KVTPageLayout>([&](KVTPageLayout::Block b) { KVTPageLayout::fetchPageLayout(id, sort, viewAll, b); });
    }
    // Asks for the next part of a grid with the sort the page was fetched with, or "default_Sort"
    // when it had none, so the parts join into one ordering.
    std::pair<std::shared_ptr<KVTProductGrid>, bool> more(const KVTPageLayout& p, const std::string& skip,
                                                          const std::string& take, bool search, const std::string& store) {
        return fetch<KVTProductGrid>([&](KVTPageLayout::GridBlock b) {
            p.fetchMoreProducts(skip, take, p.getSort().value_or("default_Sort"), search, store, b);
        });
    }

    // Returns the raw request targets in log order, so front() is the first since the log was last
    // cleared and back() the latest. The match is on the prefix alone: "/api/navigation" also
    // finds the requests for deeper levels.
    std::vector<std::string> targets(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& entry : SampleServer().requestLog()) {
            std::string target = entry["target"];
            if (target.rfind(prefix, 0) == 0) out.push_back(target);
        }
        return out;
    }
    // Inside the fixture this name hides the type, so SampleServer() returns the shared server and
    // does not construct a new one. That is also why the return type is written with its
    // namespace.
    static kvttest::SampleServer& SampleServer() { return kvttest::SampleServer::shared(); }

    // Walks a grid to its end the way the grid screen does; returns every product id.
    std::vector<std::string> walk(const KVTPageLayout& first, bool search, const std::string& store, int& pages) {
        // A product without an identity is kept as an empty string, so the length of the result
        // still equals the number of products received.
        std::vector<std::string> ids;
        for (const auto& p : first.getProducts()) ids.push_back(p->identity.value_or(""));
        std::string skip = first.getNextSkip(), take = first.getNextTake();
        pages = 1;
        // A next take of "0" marks the end. It must not be requested, because such a call never
        // runs its block and fetch would wait until its timeout.
        while (take != "0") {
            auto [grid, answered] = more(first, skip, take, search, store);
            EXPECT_TRUE(answered);
            // An unanswered or empty part would not move the walk forward, so stopping here
            // prevents an endless loop.
            if (!answered || grid->products.empty()) break;
            for (const auto& p : grid->products) ids.push_back(p->identity.value_or(""));
            skip = std::to_string(grid->nextSkip);
            take = std::to_string(grid->nextTake);
            ++pages;
        }
        return ids;
    }
};

} // namespace

TEST_F(FetchIntegrationTest, WalksACategoryGridPageByPageToItsEnd) {
    for (auto idiom : {platform::Idiom::Tablet, platform::Idiom::Phone}) {
        // The idiom decides the page size, so it is set before the first fetch: 36 products on a
        // tablet, 12 on a phone.
        platform::Device::current().setIdiom(idiom);
        const std::size_t take = idiom == platform::Idiom::Tablet ? 36 : 12;
        SampleServer().clearRequestLog();
        auto [first, answered] = page("id:3100");
        ASSERT_TRUE(answered);
        EXPECT_EQ(first->term, "id.3100");
        EXPECT_EQ(first->screenType, "Grid");
        EXPECT_EQ(first->screenName, "Cookware");
        EXPECT_EQ(first->categoryChain.size(), 2u);
        ASSERT_TRUE(first->getBannerWidget());
        EXPECT_EQ(first->getProductCount(), take);
        const auto total = first->getTotalProductCount();
        // The grid must exceed one page, or the walk would send no paging request and list.front()
        // below would have nothing to read.
        ASSERT_GT(total, static_cast<std::int64_t>(take));

        int pages = 0;
        auto ids = walk(*first, false, "", pages);
        EXPECT_EQ(static_cast<std::int64_t>(ids.size()), total);
        // The count above shows that nothing was skipped, but a repeated product could hide a
        // missing one. Comparing with the set's size rules that out.
        EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
        // Division rounded up: a total of 40 with a take of 36 would give (40 + 35) / 36 = 2
        // pages.
        EXPECT_EQ(pages, static_cast<int>((total + take - 1) / take));

        auto list = targets("/api/product/list/");
        // The first page comes from the page-layout address, so the product list is asked one time
        // fewer than there are pages.
        ASSERT_EQ(list.size(), static_cast<std::size_t>(pages - 1));
        // The colon of "id:3100" is sent as a dot. This address puts take before skip, while the
        // page-layout address below puts skip first.
        EXPECT_EQ(list.front(), "/api/product/list/id.3100?take=" + first->getNextTake() + "&skip=" +
                                    std::to_string(take) + "&sort=default_Sort");
        EXPECT_EQ(targets("/api/page-layout/").front(),
                  "/api/page-layout/id.3100?skip=0&take=" + std::to_string(take) + "&sort=default_Sort");
    }
}

TEST_F(FetchIntegrationTest, ALinksGridWithAQueryPagesToItsEnd) {
    for (const std::string link : {"id:1100?cm_mmc=spring", "id:1100?view=all"}) {
        SampleServer().clearRequestLog();
        auto [first, answered] = page(link);
        ASSERT_TRUE(answered) << link;
        // With a single page, the loop over the paging targets would have nothing to check and
        // pass without proving anything.
        ASSERT_GT(first->getTotalProductCount(), static_cast<std::int64_t>(first->getProductCount())) << link;
        int pages = 0;
        auto ids = walk(*first, false, "", pages);
        EXPECT_EQ(static_cast<std::int64_t>(ids.size()), first->getTotalProductCount()) << link;
        // The link's own query must not be carried into paging: the term ends at "id.1100" and the
        // paging query follows directly.
        for (const auto& target : targets("/api/product/list/"))
            EXPECT_EQ(target.rfind("/api/product/list/id.1100?take=", 0), 0u) << target;
    }
}

TEST_F(FetchIntegrationTest, SortedFilteredAndSearchGridsPageInTheFormsTheSiteReads) {
    // The page screen's reload sort and a filter term with view-all.
    auto [reload, a1] = page("id:1100", "default_sort/?tmp=npb");
    EXPECT_TRUE(a1);
    EXPECT_TRUE(reload->isSearchGrid());
    auto [filtered, a2] = page("1100-9101-9102", "priceLowtoHigh", true);
    ASSERT_TRUE(a2);
    // A filter term has no colon to replace, so it is kept exactly as given.
    EXPECT_EQ(filtered->term, "1100-9101-9102");
    EXPECT_LT(filtered->getTotalProductCount(), reload->getTotalProductCount());
    int pages = 0;
    auto ids = walk(*filtered, false, "", pages);
    EXPECT_EQ(static_cast<std::int64_t>(ids.size()), filtered->getTotalProductCount());

    // A search grid pages through "shop=<store>?&take=".
    platform::Device::current().setIdiom(platform::Idiom::Phone);
    auto [search, a3] = fetch<KVTPageLayout>(
        [](KVTPageLayout::Block b) { KVTPageLayout::fetchSearchGrid("classic", "", "", b); });
    ASSERT_TRUE(a3);
    EXPECT_EQ(search->term, "classic");
    ASSERT_TRUE(search->isSearchGrid());
    // With 12 products per phone page, more than 24 means at least three pages, so the walk also
    // has to use the skip and take returned by a paging answer.
    ASSERT_GT(search->getTotalProductCount(), 24);
    ids = walk(*search, true, "", pages);
    EXPECT_EQ(static_cast<std::int64_t>(ids.size()), search->getTotalProductCount());
    // A search's first page is requested under "/api/search/", so this prefix picks out the paging
    // requests alone.
    auto paging = targets("/api/search-products/");
    ASSERT_FALSE(paging.empty());
    EXPECT_EQ(paging.front(), "/api/search-products/classic?shop=?&take=12&skip=12&sort=default_Sort");
}

TEST_F(FetchIntegrationTest, HomePageAndItsComparison) {
    auto [home, answered] = fetch<KVTPageLayout>([](KVTPageLayout::Block b) { KVTPageLayout::fetchHome(b); });
    ASSERT_TRUE(answered);
    EXPECT_EQ(home->term, "Home");
    EXPECT_EQ(home->screenName, "Home");
    EXPECT_EQ(home->screenType, "ProductCollection");
    std::set<std::string> kinds;
    for (const auto& cell : home->layout->cells) kinds.insert(cell->widget->type.value_or(""));
    EXPECT_GE(kinds.size(), 6u);
    EXPECT_TRUE(kinds.count("BreadBox") && kinds.count("BlankHtml") && kinds.count("ProductCardCarouselPrice"));
    EXPECT_EQ(targets("/api/page-layout/").back(), "/api/page-layout/Home?skip=0&take=36&sort=default_Sort");
    auto [lower, a2] = page("home");
    EXPECT_TRUE(a2);
    EXPECT_FALSE(KVTPageLayout::comparePageLayouts(home, lower));

    // The optional tells a block that never ran from one that reported false. After a timeout the
    // helper records a failure and returns false.
    auto changed = [&](std::shared_ptr<KVTPageLayout> shown) {
        std::optional<bool> result;
        KVTPageLayout::hasHomeChanged(shown, [&](bool c) { result = c; });
        EXPECT_TRUE(loop().runUntil([&] { return result.has_value(); }, 30));
        return result.value_or(false);
    };
    EXPECT_FALSE(changed(home));
    // Rebuilding the page from its dictionary gives a separate object, so the edit below leaves
    // the fetched home page as it was.
    auto edited = KVTPageLayout::modelObjectWithDictionary(home->dictionaryRepresentation());
    edited->layout->cells[0]->widget->link->uri = "https://elsewhere.test/promo";
    EXPECT_TRUE(changed(edited));
    EXPECT_TRUE(changed(KVTPageLayout::modelObjectWithDictionary(platform::Value())));

    // A refetch that brings no page is no change.
    URLManager::sharedInstance().setApiserver(sampleServer().apiBase() + "/nowhere");
    // The same edited page counted as changed a moment ago, so only the failed refetch can account
    // for the different result.
    EXPECT_FALSE(changed(edited));
}

TEST_F(FetchIntegrationTest, FailuresGiveEmptyObjectsAndSayNoAnswerCame) {
    // An unknown page: the site's error answer carries none of the page's keys.
    auto [missing, answered] = page("id:999999");
    EXPECT_FALSE(answered);
    // After an error answer the layout object exists but is empty. When nothing is sent, as with
    // ".." below, there is no layout at all.
    ASSERT_TRUE(missing->layout);
    EXPECT_FALSE(missing->layout->layoutIdentifier);
    // The term comes from the request and not from the answer, so it survives the failure.
    EXPECT_EQ(missing->term, "id.999999");
    EXPECT_EQ(missing->screenType, "ProductCollection");
    EXPECT_FALSE(missing->screenName);

    auto [detail, a2] = fetch<KVTProductDetail>(
        [](KVTProductDetail::Block b) { KVTProductDetail::getProductDetailsWithPid("K999999", b); });
    EXPECT_FALSE(a2);
    EXPECT_FALSE(detail->name);
    EXPECT_TRUE(detail->images.empty());

    // "." and ".." are no page: nothing is sent, the block still runs once.
    SampleServer().clearRequestLog();
    auto [dots, a3] = page("..");
    EXPECT_FALSE(a3);
    EXPECT_FALSE(dots->layout);
    EXPECT_EQ(dots->term, "..");
    auto [nav, a4] = fetch<KVTDrillDown>([](KVTDrillDown::Block b) { KVTDrillDown::fetchDrillDown(".", b); });
    EXPECT_FALSE(a4);
    EXPECT_FALSE(nav->menu.isPresent());
    EXPECT_TRUE(SampleServer().requestLog().empty());

    // A next take of "0" sends nothing and never calls back.
    auto [grid, a5] = page("id:3100");
    ASSERT_TRUE(a5);
    SampleServer().clearRequestLog();
    int calls = 0;
    // These calls bypass the fetch helper, which would wait for a block that never runs and report
    // that as a failure.
    grid->fetchMoreProducts("36", "0", "default_Sort", false, "", [&](auto, bool) { ++calls; });
    grid->fetchMoreProducts("36", "0", "default_Sort", true, "", [&](auto, bool) { ++calls; });
    grid->fetchMoreSearchProducts("36", "0", "default_Sort", [&](auto, bool) { ++calls; });
    // Without this pause the zero count would prove little, since a late block might not have had
    // time to run.
    ASSERT_TRUE(settleBackgroundWork(1));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(SampleServer().requestLog().empty());

    // No server answer at all: every fetch still completes once, empty.
    URLManager::sharedInstance().setApiserver(sampleServer().apiBase() + "/nowhere");
    auto [favorites, a6] = fetch<KvtFavorite>([](KvtFavorite::Block b) { KvtFavorite::fetchAllFavorites(b); });
    EXPECT_FALSE(a6);
    EXPECT_TRUE(favorites->favoriteProducts.empty());
    auto [aired, a7] = fetch<KVTProductGrid>([](KVTPageLayout::GridBlock b) { KVTPageLayout::fetchItemsRecentlyAired(b); });
    EXPECT_FALSE(a7);
    // Zero is also the end mark of paging, so an empty grid gives a caller no further part to ask
    // for.
    EXPECT_EQ(aired->nextTake, 0);
    EXPECT_TRUE(aired->products.empty());
}

TEST_F(FetchIntegrationTest, ProductEnsembleFavoritesAndRecentlyAired) {
    auto [detail, answered] = fetch<KVTProductDetail>(
        [](KVTProductDetail::Block b) { KVTProductDetail::getProductDetailsWithPid("K100002", b); });
    ASSERT_TRUE(answered);
    EXPECT_EQ(detail->itemNumber, "K100002");
    // The numeric identifier is the item number without its leading letter: "K100002" gives
    // 100002.
    EXPECT_EQ(detail->internalBaseClassIdentifier, 100002);
    EXPECT_GE(detail->images.size(), 3u);
    EXPECT_FALSE(detail->videos.empty());
    EXPECT_TRUE(detail->videoUrl.has_value());
    EXPECT_EQ(detail->imageList.size(), detail->images.size());
    EXPECT_EQ(detail->categories.size(), 3u);

    auto [ensemble, a2] = fetch<KVTEnsemble>([](KVTEnsemble::Block b) { KVTEnsemble::getEnsembleDetails("7001", b); });
    ASSERT_TRUE(a2);
    EXPECT_EQ(ensemble->ensembleId, 7001);
    EXPECT_TRUE(ensemble->defaultImageUrl.has_value());
    EXPECT_TRUE(ensemble->swatches.isArray());

    auto [favorites, a3] = fetch<KvtFavorite>([](KvtFavorite::Block b) { KvtFavorite::fetchAllFavorites(b); });
    ASSERT_TRUE(a3);
    ASSERT_GE(favorites->favoriteProducts.size(), 3u);
    // Taking substr(0, 1) of an empty string is allowed, so a missing product id fails the
    // comparison and does not throw.
    EXPECT_EQ(favorites->favoriteProducts[0]->productId.value_or("").substr(0, 1), "K");

    auto [aired, a4] = fetch<KVTProductGrid>([](KVTPageLayout::GridBlock b) { KVTPageLayout::fetchItemsRecentlyAired(b); });
    ASSERT_TRUE(a4);
    EXPECT_EQ(aired->type, "ProductList");
    EXPECT_EQ(aired->products.size(), 24u);
    // The take of 24 in the address matches the 24 products counted above; it is neither of the
    // two grid page sizes, 36 and 12.
    EXPECT_EQ(targets("/api/product/list/").back(), "/api/product/list/recentlyonair?take=24&skip=0&sort=default_Sort");
}

TEST_F(FetchIntegrationTest, NavigationTreeLevelByLevel) {
    // With no id given, the request goes to the bare "/api/navigation" address, which returns the
    // top level.
    auto [root, answered] = fetch<KVTDrillDown>([](KVTDrillDown::Block b) { KVTDrillDown::fetchDrillDown({}, b); });
    ASSERT_TRUE(answered);
    std::vector<std::string> names;
    for (const auto& m : root->menu) names.push_back(m->name.value_or(""));
    EXPECT_EQ(names, (std::vector<std::string>{"SHOP", "WATCH", "ARCADE", "COMMUNITY", "BLOGS", "HELP", "Account",
                                               "My Show Reminders"}));
    // This is a reference into the root's menu, so root has to stay alive while the departments
    // are read.
    const auto& departments = root->menu[0]->subMenu;
    ASSERT_GE(departments.size(), 5u);
    std::string hf;
    // Comparing an empty optional with text gives false, so the link is dereferenced only when it
    // holds "HF".
    for (const auto& d : departments)
        if (d->link == "HF") hf = *d->link;
    ASSERT_EQ(hf, "HF");

    // Department -> category -> subcategory, one level per request.
    auto [level2, a2] = fetch<KVTDrillDown>([&](KVTDrillDown::Block b) { KVTDrillDown::fetchDrillDown(hf, b); });
    ASSERT_TRUE(a2);
    ASSERT_EQ(level2->menu[0]->name, "Department");
    bool vitamins = false;
    for (const auto& c : level2->menu[0]->subMenu) vitamins = vitamins || c->link == "HF0035";
    EXPECT_TRUE(vitamins);
    std::string category = *level2->menu[0]->subMenu[0]->link;
    auto [level3, a3] = fetch<KVTDrillDown>([&](KVTDrillDown::Block b) { KVTDrillDown::fetchDrillDown(category, b); });
    ASSERT_TRUE(a3);
    ASSERT_FALSE(level3->menu[0]->subMenu.empty());
    std::string leaf = *level3->menu[0]->subMenu[0]->link;
    auto [level4, a4] = fetch<KVTDrillDown>([&](KVTDrillDown::Block b) { KVTDrillDown::fetchDrillDown(leaf, b); });
    ASSERT_TRUE(a4);
    // A leaf still has its own menu entry; only the list below it is empty, and that marks the end
    // of the tree.
    EXPECT_TRUE(level4->menu[0]->subMenu.empty());
    // The four requests are the root, the department, the category and the leaf. Opening a level
    // must not fetch the ones beneath it.
    EXPECT_EQ(targets("/api/navigation").size(), 4u);
    EXPECT_EQ(targets("/api/navigation")[0], "/api/navigation");

    // A menu link is a page id too.
    auto [leafPage, a5] = page(leaf);
    EXPECT_TRUE(a5);
    EXPECT_EQ(leafPage->screenType, "Grid");
}

TEST_F(FetchIntegrationTest, SearchRedirectsSuggestionsAndValuesThatNeedEncoding) {
    auto search = [&](const std::string& term) {
        return fetch<KVTPageLayout>([&](KVTPageLayout::Block b) { KVTPageLayout::fetchSearchGrid(term, "", "", b); }).first;
    };
    auto redirect = search("Cookware")->getSearchRedirectWidget();
    ASSERT_TRUE(redirect);
    EXPECT_EQ(redirect->redirectType, "Taxonomy");
    // The key has the same "id:" form that page() is given elsewhere, so it can be used directly
    // to fetch the category.
    EXPECT_EQ(redirect->redirectKey, "id:3100");
    EXPECT_EQ(search("K100003")->getSearchRedirectWidget()->redirectType, "Product");

    auto none = search("zzqx");
    // A search without hits is still a search grid; the extra widget type is what tells it from
    // one with results.
    EXPECT_TRUE(none->isSearchGrid());
    EXPECT_TRUE(none->isWidgetType("NoResultsGrid"));
    EXPECT_EQ(none->getProductCount(), 12u); // the best sellers instead

    // A term with "/", "?", "&" and "%" arrives as one decoded segment.
    SampleServer().clearRequestLog();
    auto odd = search("a/b?c&d 100%");
    EXPECT_TRUE(odd->isWidgetType("NoResultsGrid"));
    auto log = SampleServer().requestLog();
    ASSERT_EQ(log.size(), 1u);
    // The server logs the path decoded and the target as sent, so this line checks what was
    // understood and the next how it was written. There "/" is %2F, "?" is %3F, a space is %20 and
    // "%" is %25, while "&" stays because a path segment may contain it.
    EXPECT_EQ(log[0]["path"], "/api/search/a/b?c&d 100%");
    EXPECT_EQ(log[0]["target"], "/api/search/a%2Fb%3Fc&d%20100%25?store=&skip=0&take=36&sort=default_Sort");

    std::shared_ptr<KVTSuggestiveSearch> suggestions;
    // The answered flag can rightly be false, so a separate flag tells the loop that the block has
    // run.
    bool answered = false, done = false;
    KVTSuggestiveSearch::fetchSuggestiveSearch("ring", [&](auto s, bool a) {
        suggestions = s;
        answered = a;
        done = true;
    });
    ASSERT_TRUE(loop().runUntil([&] { return done; }, 30));
    ASSERT_TRUE(suggestions);
    EXPECT_TRUE(answered);
    EXPECT_EQ(suggestions->query, "ring");
    bool term = false, product = false;
    for (const auto& s : suggestions->suggestions) {
        term = term || s->type == "C";
        // A product suggestion counts only when it also has an image address.
        product = product || (s->type == "P" && s->imageUrl);
    }
    EXPECT_TRUE(term && product);

    // An empty answer reaches the search screen as nothing.
    // (the fetch's own path lands in the query of the test route that answers 204)
    URLManager::sharedInstance().setApiserver(sampleServer().apiBase() + "/test/status/204?rest=");
    // Left true from the first fetch, this flag would end the wait at once and the old result
    // would be checked.
    done = false;
    KVTSuggestiveSearch::fetchSuggestiveSearch("ring", [&](auto s, bool a) {
        suggestions = s;
        answered = a;
        done = true;
    });
    ASSERT_TRUE(loop().runUntil([&] { return done; }, 30));
    // The variable still held the first answer before this fetch, so finding it empty shows that
    // the block really delivered nothing.
    EXPECT_FALSE(suggestions);
    EXPECT_FALSE(answered);
}
