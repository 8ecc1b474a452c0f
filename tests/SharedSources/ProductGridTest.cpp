// The product grid against the sample server's catalogue: paging, the cell's
// rows, sizes, the banner and no-results layouts, the heart and the refetch.
#include <gtest/gtest.h>

#include <algorithm>

#include "Foundation/KVTNetworkingManager.h"
#include "Foundation/URLManager.h"
#include "Model/KVTPageLayout.h"
#include "Model/KVTProductGrid.h"
#include "Model/KVTProducts.h"
#include "Platform/Core/Device.h"
#include "Platform/UI/Alerts.h"
#include "Platform/UI/FrontScreen.h"
#include "Platform/UI/ViewController.h"
#include "Product/FavoritesManager.h"
#include "SharedSources/Features/ProductGrid/Grid/ProductCollectionViewController.h"
#include "support/SampleServer.h"

namespace {

using platform::Value;

// Fixture for the grid tests. Each test drives a real ProductCollectionViewController against the
// in-process sample server and reads the outcome from the grid, its views and the server's request
// log. The API address, user agent, favourites and alerts sit in shared singletons, so SetUp and
// TearDown both put them back; otherwise a test that points the API at an unreachable address
// would break the next one.
class ProductGridTest : public kvttest::SampleServerTest {
protected:
    void SetUp() override {
        SampleServerTest::SetUp();
        URLManager::sharedInstance().reset();
        URLManager::sharedInstance().setApiserver(sampleServer().apiBase());
        KVTNetworkingManager::setSharedUserAgent("KVT tests");
        FavoritesManager::sharedInstance().setFavoriteArray(std::nullopt);
        platform::AlertCenter::shared().clear();
    }
    void TearDown() override {
        // Work still in flight ends before the singletons are cleared, so that a late answer
        // cannot put a favourite or an alert back after the clean-up.
        settle();
        platform::AlertCenter::shared().clear();
        FavoritesManager::sharedInstance().setFavoriteArray(std::nullopt);
        URLManager::sharedInstance().reset();
        KVTNetworkingManager::setSharedUserAgent("");
        SampleServerTest::TearDown();
    }

    // The assertion returns from settle() alone. A test that calls it is marked as failed but
    // carries on with its next line.
    void settle() { ASSERT_TRUE(settleBackgroundWork()); }
    // Turns the asynchronous fetch into a call that returns its layout, by running the loop until
    // the callback has delivered one. A callback with a null layout does not end the wait; when
    // the time runs out the failure is recorded and null is returned.
    std::shared_ptr<KVTPageLayout> page(const std::string& id) {
        std::shared_ptr<KVTPageLayout> out;
        KVTPageLayout::fetchPageLayout(id, std::nullopt, false, [&](std::shared_ptr<KVTPageLayout> p, bool) { out = p; });
        EXPECT_TRUE(loop().runUntil([&] { return out != nullptr; }, 30));
        return out;
    }
    // Works like page(), but through the search fetch, with an empty second argument and no sort.
    std::shared_ptr<KVTPageLayout> search(const std::string& term) {
        std::shared_ptr<KVTPageLayout> out;
        KVTPageLayout::fetchSearchGrid(term, "", std::nullopt, [&](std::shared_ptr<KVTPageLayout> p, bool) { out = p; });
        EXPECT_TRUE(loop().runUntil([&] { return out != nullptr; }, 30));
        return out;
    }
    // The grid on screen with its first page; the requests it made are settled.
    std::shared_ptr<ProductCollectionViewController> open(std::shared_ptr<KVTPageLayout> p, bool isSearch = false) {
        auto grid = ProductCollectionViewController::initWithModel(std::move(p), isSearch, "", false);
        grid->loadViewIfNeeded();
        // Settling also lets in a second page that the first one sets off. Bestsellers arrives
        // with 36 products of 100 and holds 72 when open() returns. A grid under a banner is not
        // built yet at this point, so it has asked for nothing more.
        settle();
        return grid;
    }
    static void scrollToEnd(ProductCollectionViewController& grid) {
        auto cv = grid.productCollectionView();
        // Content shorter than the frame would give a negative offset, so the end is held at 0.
        // The size is read at each call, because a page that arrives makes the content longer;
        // tests that page through a list therefore scroll and settle in turn.
        double end = std::max(0.0, cv->contentSize().height - cv->frame().height);
        cv->simulateScroll({0, end});
    }
    // Gives the logged targets, query included, in log order. rfind with position 0 matches at the
    // start only, so "/api/product/list/" does not pick up "/test/endless/api/product/list/".
    std::vector<std::string> pagingTargets(const std::string& prefix) {
        std::vector<std::string> out;
        for (const auto& entry : sampleServer().requestLog()) {
            std::string target = entry.value("target", "");
            if (target.rfind(prefix, 0) == 0) out.push_back(target);
        }
        return out;
    }
    // A page layout whose grid holds n products of a total, with the paging values.
    static std::shared_ptr<KVTPageLayout> gridPage(int n, int total, int nextTake) {
        // Products get the ids P0 to P(n-1), which lets a test tell held products from new ones.
        // The paging values go in as strings: gridPage(36, 100, 36) has NextSkip "36", NextTake
        // "36" and TotalProductCount "100".
        Value products = Value::array();
        for (int i = 0; i < n; ++i)
            products.addObject(Value::dictionary({{"Identity", "P" + std::to_string(i)}, {"TopLine", "Item"}}));
        Value widget = Value::dictionary({{"Type", "Grid"}, {"NextSkip", std::to_string(n)},
                                          {"NextTake", std::to_string(nextTake)}, {"TotalProductCount", std::to_string(total)},
                                          {"Products", products}});
        return KVTPageLayout::modelObjectWithDictionary(Value::dictionary(
            {{"Layout", Value::dictionary({{"Id", "DefaultGrid"}, {"TaxonomyName", "Things"},
                                           {"Cells", Value::array({Value::dictionary({{"Type", "Grid"}, {"Widget", widget}})})}})}}));
    }
};

// The rows come in pairs around the threshold. With 72 loaded, half is 36, so row 35 does not ask
// and row 36 does; with 20 loaded the same step lies between 9 and 10. A full first page of 36 is
// the exception and asks from row 0. Row 30 of 36 is past the middle, yet asks for nothing when
// the total is reached or the next take is 0.
TEST_F(ProductGridTest, MoreProductsAreFetchedFromTheFirstFullPageAndPastHalfOfWhatIsLoaded) {
    struct Case {
        int loaded, total, nextTake;
        long row;
        bool fetch;
    } cases[] = {
        {36, 100, 36, 0, true},   // a full first page asks at once
        {36, 100, 36, 17, true},
        {20, 100, 36, 9, false},  // a shorter first page waits for its middle
        {20, 100, 36, 10, true},
        {72, 100, 28, 35, false},
        {72, 100, 28, 36, true},
        {36, 36, 36, 30, false},  // everything loaded
        {36, 100, 0, 30, false},  // "0": no further page
    };
    for (const auto& c : cases) {
        auto grid = ProductCollectionViewController::initWithModel(gridPage(c.loaded, c.total, c.nextTake), false, "", false);
        // The decision needs only the model's data, so no view is loaded here and no cell display
        // can start a fetch of its own.
        grid->setupData();
        EXPECT_EQ(grid->isMoreProductsToFetch(c.row), c.fetch)
            << c.loaded << " of " << c.total << " take " << c.nextTake << " row " << c.row;
    }
    // A grid made from a special list, here a null one, has no further page to ask for.
    auto special = ProductCollectionViewController::initWithSpecialProduct(nullptr, false);
    EXPECT_FALSE(special->isMoreProductsToFetch(0));
}

// Bestsellers has 100 products and comes in as 36 + 36 + 28. Opening the grid sends
// take=36&skip=36, the first scroll sends take=28&skip=72, and the remaining scrolls must send
// nothing.
TEST_F(ProductGridTest, PagingAsksForEachPageOnceAndStopsAtTheTotal) {
    struct Case {
        const char* name;
        bool isSearch;
        std::string prefix, first;
    } cases[] = {
        {"bestsellers", false, "/api/product/list/", "/api/product/list/bestsellers?take=36&skip=36&sort=default_Sort"},
        {"classic", true, "/api/search-products/", "/api/search-products/classic?shop=?&take=36&skip=36&sort=default_Sort"},
    };
    for (const auto& c : cases) {
        auto model = c.isSearch ? search(c.name) : page(c.name);
        // Cleared after the model is fetched and before the grid opens, so the log holds only what
        // the grid itself asks for.
        sampleServer().clearRequestLog();
        auto grid = open(model, c.isSearch);
        // The second page goes out as soon as the first full page shows.
        auto sent = pagingTargets(c.prefix);
        ASSERT_EQ(sent.size(), 1u) << c.name;
        EXPECT_EQ(sent[0], c.first);
        EXPECT_EQ(grid->dataObjects().size(), 72u);
        // One scroll is enough for the last page. The other three show that reaching the end
        // again, with everything loaded, adds no request.
        for (int i = 0; i < 4; ++i) {
            scrollToEnd(*grid);
            settle();
        }
        EXPECT_EQ(static_cast<std::int64_t>(grid->dataObjects().size()), grid->getTotalProductCount()) << c.name;
        EXPECT_EQ(grid->nextTake(), "0");
        EXPECT_EQ(pagingTargets(c.prefix).size(), 2u) << c.name;
        if (!c.isSearch) {
            EXPECT_EQ(grid->dataObjects().size(), 100u);
            EXPECT_EQ(pagingTargets(c.prefix)[1], "/api/product/list/bestsellers?take=28&skip=72&sort=default_Sort");
            EXPECT_EQ(grid->sectionHeaderView()->productCountLabel->text(), "(100 Products)");
        }
    }
}

// A link that names the grid's own keys: its paging and sort never reach a
// request, its campaign reaches every one, the panel's refetches included.
TEST_F(ProductGridTest, ALinksPagingAndSortNeverTakeTheGridOver) {
    // Cleared before page() this time, because the layout request is checked as well as the paging
    // that follows it.
    sampleServer().clearRequestLog();
    auto grid = open(page("id:1100?sort=priceHighToLow&take=5&skip=3&cm_mmc=spring"));
    // With a banner in the layout the collection view is built only after the banner has finished
    // loading, so the load is simulated before the grid can be scrolled.
    if (auto banner = grid->bannerWebView()) banner->simulateFinishLoad();
    ASSERT_TRUE(grid->productCollectionView());
    for (int i = 0; i < 3; ++i) {
        scrollToEnd(*grid);
        settle();
    }
    // The link's sort, take and skip give way to default_Sort, 36 and 0, while cm_mmc, which is
    // not one of the grid's own keys, is carried along at the end.
    EXPECT_EQ(pagingTargets("/api/page-layout/"),
              std::vector<std::string>{"/api/page-layout/id.1100?skip=0&take=36&sort=default_Sort&cm_mmc=spring"});
    const auto total = grid->getTotalProductCount();
    // Without more than 36 products there would be no second page, and the check of the paging
    // request below would have nothing to look at. That check expects one request for total - 36
    // products, so the rest has to fit in a single page.
    ASSERT_GT(total, 36);
    EXPECT_EQ(pagingTargets("/api/product/list/"),
              std::vector<std::string>{"/api/product/list/id.1100?take=" + std::to_string(total - 36) +
                                       "&skip=36&sort=default_Sort&cm_mmc=spring"});
    EXPECT_EQ(static_cast<std::int64_t>(grid->dataObjects().size()), total);
    EXPECT_EQ(grid->sectionHeaderView()->productCountLabel->text(), "(" + std::to_string(total) + " Products)");

    // The panel's sort with the page's own term, as Apply hands it over.
    sampleServer().clearRequestLog();
    // The term still holds the link's whole query, sort=priceHighToLow included, so this shows
    // that the sort passed as an argument wins over the one inside the term.
    grid->fetchForSortFilter(std::string("priceLowtoHigh"), grid->pageLayout()->term.value_or(""));
    settle();
    EXPECT_EQ(pagingTargets("/api/page-layout/"),
              std::vector<std::string>{"/api/page-layout/id.1100?skip=0&take=36&sort=priceLowtoHigh&view=all&cm_mmc=spring"});
    EXPECT_EQ(grid->kvtSortData().sSelectedValue, "priceLowtoHigh");
    // "$12.95" as 12.95.
    auto price = [](const std::shared_ptr<KVTProducts>& p) {
        const std::string text = p && p->pricing ? p->pricing->tier1.value_or("") : "";
        return text.size() > 1 ? std::stod(text.substr(1)) : -1.0;
    };
    const auto& sorted = grid->dataObjects();
    ASSERT_GE(sorted.size(), 2u);
    // A list of equal prices would pass is_sorted as well, so the first price must be strictly
    // below the last for the order to prove anything.
    EXPECT_LT(price(sorted.front()), price(sorted.back()));
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), [&](auto& a, auto& b) { return price(a) < price(b); }))
        << "low to high, not the link's order";

    // A term the panel built from a brand keeps the campaign, and so its next page.
    sampleServer().clearRequestLog();
    grid->fetchForSortFilter(std::string("default_Sort"), "1100-9101");
    settle();
    EXPECT_EQ(pagingTargets("/api/page-layout/"),
              std::vector<std::string>{"/api/page-layout/1100-9101?skip=0&take=36&sort=default_Sort&view=all&cm_mmc=spring"});
    // The stored term keeps the complete query, paging keys too; they are left out when a request
    // is built, not when the term is saved. The next refetch can therefore still find the campaign
    // here.
    EXPECT_EQ(grid->pageLayout()->term, "1100-9101?sort=priceHighToLow&take=5&skip=3&cm_mmc=spring");

    // Without a chain the panel's department is the page id's first part, not the query's.
    auto bare = ProductCollectionViewController::initWithModel(gridPage(2, 2, 0), false, "", false);
    // The campaign value has a dash of its own. Cutting the term at its dash without first
    // removing the query would give "4410?cm_mmc=a" instead of "4410".
    bare->pageLayout()->term = "4410?cm_mmc=a-b";
    EXPECT_EQ(bare->selectedDepartmentId(), "4410");
}

// A next page that brings no product the grid does not hold ends the paging,
// whatever it offers next; copies are not shown again.
TEST_F(ProductGridTest, APageThatBringsNothingNewEndsThePaging) {
    // Builds the answer to a next-page request. An empty id makes a product with no Identity at
    // all, which cannot be compared with the products already held.
    auto answer = [](std::vector<std::string> ids, int nextTake) {
        Value products = Value::array();
        for (const auto& id : ids)
            products.addObject(id.empty() ? Value::dictionary({{"TopLine", "No id"}})
                                          : Value::dictionary({{"Identity", id}, {"TopLine", "Item"}}));
        return KVTProductGrid::modelObjectWithDictionary(Value::dictionary(
            {{"Products", Value::dictionary({{"Type", "ProductList"}, {"NextSkip", "72"},
                                             {"NextTake", std::to_string(nextTake)}, {"Products", products}})}}));
    };
    // Each case starts from P0 to P35. In "some new, some held", P30 and P0 are dropped as held
    // and the second P36 as a copy, so P36 and P37 bring the count to 38 and paging goes on. The
    // two cards without an id are both added, also making 38, but they do not count as new
    // products and paging ends.
    struct Case {
        const char* what;
        std::vector<std::string> ids;
        std::size_t held;
        std::string nextTake;
    } cases[] = {
        {"new ones", {"P36", "P37"}, 38, "36"},
        {"some new, some held", {"P30", "P36", "P36", "P0", "P37"}, 38, "36"},
        {"only held ones", {"P0", "P35", "P1"}, 36, "0"},
        {"nothing", {}, 36, "0"},
        {"cards without an id", {"", ""}, 38, "0"},
    };
    for (const auto& c : cases) {
        // The total of 1000 is far from reached and the answer always offers 36 more, so only the
        // check for new products can set nextTake to "0".
        auto grid = ProductCollectionViewController::initWithModel(gridPage(36, 1000, 36), false, "", false);
        grid->setupData();
        grid->reloadForMoreData(answer(c.ids, 36), true);
        EXPECT_EQ(grid->dataObjects().size(), c.held) << c.what;
        EXPECT_EQ(grid->nextTake(), c.nextTake) << c.what;
        EXPECT_EQ(grid->isMoreProductsToFetch(1000), c.nextTake != "0") << c.what;
    }

    // A server that answers every next page with the first page's products.
    URLManager::sharedInstance().setApiserver(sampleServer().apiBase() + "/test/endless");
    auto grid = open(page("id:1100"));
    if (auto banner = grid->bannerWebView()) banner->simulateFinishLoad();
    ASSERT_TRUE(grid->productCollectionView());
    for (int i = 0; i < 3; ++i) {
        scrollToEnd(*grid);
        settle();
    }
    EXPECT_EQ(grid->dataObjects().size(), 36u);
    EXPECT_EQ(grid->nextTake(), "0");
    // The first repeated page sets the next take to "0", so none of the three scrolls sends
    // another request. The prefix includes /test/endless because that path is part of the API
    // address here.
    EXPECT_EQ(pagingTargets("/test/endless/api/product/list/").size(), 1u);
}

TEST_F(ProductGridTest, AFailedPageIsAskedForAgainOnTheNextDisplay) {
    auto model = page("bestsellers");
    // The model was fetched while the server could be reached; only the second page, asked for as
    // the grid opens, fails. Nothing answers at this address.
    URLManager::sharedInstance().setApiserver(std::string("https://127.0.0.1:1"));
    auto grid = open(model);
    EXPECT_FALSE(grid->isFetching());
    EXPECT_EQ(grid->dataObjects().size(), 36u);
    // A failed page must leave the skip and take as they were and clear the fetching flag. If they
    // moved on, products 36 to 71 would be passed over; if the flag stayed set, the retry below
    // could not go out.
    EXPECT_EQ(grid->nextSkip(), "36");
    EXPECT_EQ(grid->nextTake(), "36");

    URLManager::sharedInstance().setApiserver(sampleServer().apiBase());
    scrollToEnd(*grid);
    settle();
    EXPECT_EQ(grid->dataObjects().size(), 72u);
}

// Three cells of 255 fill 765 of the 768 points in portrait and four fill 1020 of the 1024 in
// landscape. A phone cell takes the full width of the view, with a height of 240 at scale 2 and
// 200 at scale 3.
TEST_F(ProductGridTest, CellSizesGiveThreeColumnsInPortraitAndFourInLandscape) {
    auto& device = platform::Device::current();
    struct Case {
        platform::Idiom idiom;
        platform::Orientation orientation;
        double scale;
        platform::Size view, cell;
    } cases[] = {
        {platform::Idiom::Tablet, platform::Orientation::Portrait, 2, {768, 1024}, {255, 380}},
        {platform::Idiom::Tablet, platform::Orientation::PortraitUpsideDown, 2, {768, 1024}, {255, 380}},
        {platform::Idiom::Tablet, platform::Orientation::LandscapeLeft, 2, {1024, 768}, {255, 380}},
        {platform::Idiom::Phone, platform::Orientation::Portrait, 2, {375, 600}, {375, 240}},
        {platform::Idiom::Phone, platform::Orientation::Portrait, 3, {414, 700}, {414, 200}},
    };
    for (const auto& c : cases) {
        device.setIdiom(c.idiom);
        device.setOrientation(c.orientation);
        device.setScale(c.scale);
        EXPECT_EQ(ProductCollectionViewController::cellSize(c.view), c.cell);
    }
    // The device is shared, so it goes back to its defaults before the grid opens; the frames
    // below are those of a 768-point-wide tablet and not of the last phone case.
    device.reset();

    // On screen: the header bar across the top, the grid below it, the cells laid out in threes.
    auto grid = open(page("bestsellers"));
    EXPECT_EQ(grid->sectionHeaderView()->frame(), (platform::Rect{0, 0, 768, 44}));
    EXPECT_FALSE(grid->sectionHeaderView()->isHidden());
    // The bar's 44 points and a gap of 2.
    EXPECT_EQ(grid->productCollectionView()->frame().y, 46);
    // Item 3 is the first of the second row: back at x 0, and one cell height of 380 plus a point
    // of spacing down.
    EXPECT_EQ(grid->productCollectionView()->frameForItem({0, 3}), (platform::Rect{0, 381, 255, 380}));
}

TEST_F(ProductGridTest, NoResultsShowsItsHeaderAndTheBestSellers) {
    // The header is 100 high at scale 2 and 90 at scale 3, and the grid starts 2 points below it,
    // at 102 or 92.
    for (double scale : {2.0, 3.0}) {
        platform::Device::current().setScale(scale);
        auto model = search("zzqx");
        auto grid = open(model, true);
        double h = scale > 2 ? 90 : 100;
        ASSERT_TRUE(grid->noResultsView());
        EXPECT_EQ(grid->noResultsView()->frame(), (platform::Rect{0, 0, 768, h}));
        EXPECT_EQ(grid->noResultsView()->titleLabel->text(), "NO RESULTS FOUND FOR \"zzqx\"");
        EXPECT_EQ(grid->noResultsView()->subTitleLabel->text(),
                  "WE CAN'T FIND WHAT YOU ARE SEARCHING FOR BUT HERE ARE OUR BEST-SELLERS WE COULDNT LET YOU MISS");
        EXPECT_EQ(grid->noResultsView()->titleText().runs().back().attributes.foregroundColor,
                  platform::Color::rgba(0, 163 / 255.0, 224 / 255.0));
        // The no-results header stands in place of the section bar, which is not created at all
        // here, whereas a page with only a banner has the bar but hides it.
        EXPECT_FALSE(grid->sectionHeaderView());
        EXPECT_EQ(grid->productCollectionView()->frame().y, h + 2);
        EXPECT_EQ(grid->dataObjects().size(), 12u);
        // The 12 best sellers are the whole list, and a next take of "0" keeps scrolling from
        // asking for more search results.
        EXPECT_EQ(grid->nextTake(), "0");
    }
}

TEST_F(ProductGridTest, TheBannerIsMeasuredByItsPageAndHeadsTheGrid) {
    auto grid = open(page("id:1100"));
    auto banner = grid->bannerWebView();
    ASSERT_TRUE(banner);
    EXPECT_FALSE(grid->productCollectionView()) << "built once the banner has loaded";
    EXPECT_EQ(banner->request()->url.find(sampleServer().apiBase() + "/content/about-kvt"), 0u);
    // The script sets the content's height to auto so that the page reports its natural height;
    // the later script puts it back to 100vh. The fraction is cut off, not rounded: "240.6"
    // becomes 240.
    banner->setScriptResult("$('#content-wrapper').css('height','auto').height()", "240.6");
    banner->simulateFinishLoad();
    EXPECT_EQ(banner->evaluatedScripts().back(), "$('#content-wrapper').css('height','100vh')");
    EXPECT_EQ(grid->bannerHeight(), 240);
    auto cv = grid->productCollectionView();
    ASSERT_TRUE(cv);
    EXPECT_EQ(cv->frame().y, 44);
    // Inside the collection view the first cell starts right below the 240 points of the banner.
    // The banner is a child of the section header, so it scrolls away with the products.
    EXPECT_EQ(cv->frameForItem({0, 0}).y, 240 + 0.0);
    auto header = cv->supplementaryView(platform::kCollectionElementKindSectionHeader, 0);
    ASSERT_TRUE(header);
    EXPECT_EQ(banner->superview(), header);

    // A banner that cannot load leaves the products on screen without it.
    auto failed = open(page("id:1100"));
    // A failed load has to build the collection view just as a finished one does, or the products
    // would wait for a banner that never comes.
    failed->bannerWebView()->simulateFailLoad({platform::WebErrorCode::TimedOut, "NSURLErrorDomain", "timed out", ""});
    ASSERT_TRUE(failed->productCollectionView());
    EXPECT_GT(failed->productCollectionView()->numberOfItems(0), 0);

    // A page that is only a banner: no bar, the grid from the top.
    Value bannerOnly = Value::dictionary({{"Layout", Value::dictionary({{"Id", "DefaultGrid"}, {"Cells", Value::array({
        Value::dictionary({{"Label", "AboveGridPromo"}, {"Widget", Value::dictionary({{"Type", "BlankHtml"},
            {"Link", Value::dictionary({{"Uri", sampleServer().apiBase() + "/content/about-kvt"}})}})}})})}})}});
    // This layout has a banner cell and no grid cell, so there are no products to count or sort.
    // The bar is hidden and the collection view moves up from 44 to 0.
    auto only = open(KVTPageLayout::modelObjectWithDictionary(bannerOnly));
    only->bannerWebView()->setScriptResult("$('#content-wrapper').css('height','auto').height()", "500");
    only->bannerWebView()->simulateFinishLoad();
    EXPECT_TRUE(only->sectionHeaderView()->isHidden());
    EXPECT_EQ(only->productCollectionView()->frame().y, 0);
    EXPECT_EQ(only->bannerHeight(), 500);
}

TEST_F(ProductGridTest, TheHeartFlipsAtOnceAndBackWhenTheServerFails) {
    // The favourites are fetched first, so that the heart's starting state comes from the server's
    // list and not from an unset one.
    FavoritesManager::sharedInstance().fetchAllFavorites();
    settle();
    auto grid = open(page("bestsellers"));
    auto cell = std::dynamic_pointer_cast<ProductCollectionViewCell>(grid->productCollectionView()->cellForItem({0, 4}));
    ASSERT_TRUE(cell);
    const std::string id = cell->product()->identity.value_or("");
    ASSERT_FALSE(cell->btnFavorite->isSelected());

    ASSERT_TRUE(cell->btnFavorite->simulateTap());
    // Checked before settle(): the heart and the manager change on the tap itself, without waiting
    // for the server's answer. The same checks after settle() show that a successful answer does
    // not flip them a second time.
    EXPECT_TRUE(cell->btnFavorite->isSelected());
    EXPECT_TRUE(FavoritesManager::sharedInstance().isFavoriteApiWebPID(id));
    settle();
    EXPECT_TRUE(cell->btnFavorite->isSelected());
    auto toggles = sampleServer().requestsTo("/account/favorites/add-remove-favorite-product");
    ASSERT_EQ(toggles.size(), 1u);
    EXPECT_EQ(toggles[0]["target"], "/account/favorites/add-remove-favorite-product?productid=" + id);

    // Off again through the larger area, while the server is away: back on.
    URLManager::sharedInstance().setApiserver(std::string("https://127.0.0.1:1"));
    ASSERT_TRUE(cell->favRegion->simulateTap());
    // The tap turns the heart off at once, and the failed request then restores both the button
    // and the manager's entry. Looking on both sides of settle() is what tells a rollback from a
    // tap that did nothing.
    EXPECT_FALSE(cell->btnFavorite->isSelected());
    settle();
    EXPECT_TRUE(cell->btnFavorite->isSelected());
    EXPECT_TRUE(FavoritesManager::sharedInstance().isFavoriteApiWebPID(id));

    // And off for real, so the server's list is as it was.
    URLManager::sharedInstance().setApiserver(sampleServer().apiBase());
    ASSERT_TRUE(cell->btnFavorite->simulateTap());
    settle();
    EXPECT_FALSE(cell->btnFavorite->isSelected());
}

TEST_F(ProductGridTest, ARefetchReplacesTheGridOrKeepsItWhenItFails) {
    auto grid = open(page("bestsellers"));
    sampleServer().clearRequestLog();
    grid->fetchForSortFilter(std::string("new_arrivals"), "bestsellers-9101");
    settle();
    auto sent = pagingTargets("/api/page-layout/");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "/api/page-layout/bestsellers-9101?skip=0&take=36&sort=new_arrivals&view=all");
    EXPECT_EQ(grid->pageLayout()->term, "bestsellers-9101");
    // Bestsellers has 100 products without a filter, so a smaller total shows that the narrower
    // list has replaced the old one.
    EXPECT_LT(grid->getTotalProductCount(), 100);
    EXPECT_EQ(grid->sectionHeaderView()->productCountLabel->text(),
              "(" + std::to_string(grid->getTotalProductCount()) + " Products)");

    // This is a copy, not a reference into the grid, so the comparison after the failed refetch is
    // with the list as it was before.
    auto before = grid->dataObjects();
    URLManager::sharedInstance().setApiserver(std::string("https://127.0.0.1:1"));
    grid->fetchForSortFilter(std::string("default_Sort"), "bestsellers");
    settle();
    EXPECT_EQ(grid->dataObjects(), before);
    // The view must take touches again after a failure, or the user would be left with a grid that
    // cannot be used once the alert is gone.
    EXPECT_TRUE(grid->view()->isUserInteractionEnabled());
    auto alerts = platform::AlertCenter::shared().visible();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->alertTitle(), "Connection Timeout!");

    // A search keeps its term and sends the filter as the store.
    URLManager::sharedInstance().setApiserver(sampleServer().apiBase());
    // Opening a search may send its own paging request, so the log is cleared after it and holds
    // only what the refetch sends.
    auto found = open(search("classic"), true);
    sampleServer().clearRequestLog();
    found->fetchForSearch(std::string("default_Sort"), "9101");
    settle();
    ASSERT_EQ(pagingTargets("/api/search/").size(), 1u);
    EXPECT_EQ(pagingTargets("/api/search/")[0], "/api/search/classic?store=9101&skip=0&take=36&sort=default_Sort");
}

// A best sellers' answer of 3,000 products: the grid holds them all but makes
// cells, and asks for pictures, only around what is in sight, at the top and
// at the end alike. (The app walks one of 30,000 in GridProgramTest.)
TEST_F(ProductGridTest, ALongGridHoldsOnlyTheCellsAroundWhatIsInSight) {
    URLManager::sharedInstance().setApiserver(sampleServer().apiBase() + "/test/many/3000");
    auto model = page("bestsellers");
    ASSERT_TRUE(model);
    ASSERT_EQ(model->getProducts().size(), 3000u);
    sampleServer().clearRequestLog();
    // Taken after the model is loaded and before the grid exists, so the difference later on is
    // the views the grid brought in.
    const long views = platform::View::liveCount();
    auto pictures = [&] {
        std::size_t n = 0;
        // Each comparison adds 1 for a path that starts with /is/image/ and 0 for any other.
        for (const auto& entry : sampleServer().requestLog()) n += entry.value("path", "").rfind("/is/image/", 0) == 0;
        return n;
    };
    // A screenful and a half on each side: a few dozen cells of some twenty views.
    constexpr long kViewBudget = 2500;
    constexpr std::size_t kPictureBudget = 100;

    auto grid = open(model);
    auto cv = grid->productCollectionView();
    ASSERT_EQ(cv->numberOfItems(0), 3000);
    ASSERT_FALSE(cv->indexPathsForVisibleItems().empty());
    // The bar after the number matters: without it "No. 1" would also be found in "No. 10" or "No.
    // 1000".
    EXPECT_NE(platform::readableText(cv->cellForItem({0, 0})).find("No. 1 |"), std::string::npos);
    EXPECT_LE(pictures(), kPictureBudget);
    EXPECT_LE(platform::View::liveCount() - views, kViewBudget);

    scrollToEnd(*grid);
    settle();
    auto last = cv->cellForItem({0, 2999});
    ASSERT_TRUE(last);
    EXPECT_NE(platform::readableText(last).find("No. 3000 |"), std::string::npos);
    // The first cell has to be let go once it is far out of sight; a grid that kept every cell it
    // made would still return it here.
    EXPECT_EQ(cv->cellForItem({0, 0}), nullptr);
    // The log was not cleared in between, so it covers the pictures at the top and at the end,
    // twice the budget. Live views are counted as they stand now, so their limit stays the same.
    EXPECT_LE(pictures(), 2 * kPictureBudget);
    EXPECT_LE(platform::View::liveCount() - views, kViewBudget);
    EXPECT_TRUE(sampleServer().requestsTo("/test/many/3000/api/product/list/bestsellers").empty()) << "one page holds them all";
}

TEST_F(ProductGridTest, TheRecentlyAiredListHasNoBarAndNoPaging) {
    std::shared_ptr<KVTProductGrid> list;
    KVTPageLayout::fetchItemsRecentlyAired([&](std::shared_ptr<KVTProductGrid> g, bool) { list = g; });
    ASSERT_TRUE(loop().runUntil([&] { return list != nullptr; }, 30));
    auto grid = ProductCollectionViewController::initWithSpecialProduct(list, false);
    grid->loadViewIfNeeded();
    sampleServer().clearRequestLog();
    scrollToEnd(*grid);
    settle();
    EXPECT_EQ(grid->title(), "Items Recently Aired");
    EXPECT_EQ(grid->screenName(), "Items Recently Aired");
    EXPECT_FALSE(grid->sectionHeaderView());
    // Without a bar the collection view starts at the very top, not at 46 as on a product page.
    EXPECT_EQ(grid->productCollectionView()->frame().y, 0);
    EXPECT_EQ(grid->dataObjects().size(), list->products.size());
    EXPECT_TRUE(pagingTargets("/api/product/list/").empty());
}

} // namespace
