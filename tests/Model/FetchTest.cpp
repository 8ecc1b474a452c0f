// The URLs the model fetches build, the screen type and the grid accessors.
#include <gtest/gtest.h>

#include "Foundation/KVTFacadeAppSettings.h"
#include "Foundation/URLManager.h"
#include "Model/KVTFetch.h"
#include "Model/KVTFetchURLs.h"
#include "Model/KVTModels.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Core/ValueJson.h"
#include "support/TestSupport.h"

using platform::Value;

namespace {

// The test host. Expected URLs are this text followed by a path that begins with "/", so it must
// not end in a slash itself.
const std::string kApi = "https://www.kvt.test";

// The URL builders read shared state: the API server, the device idiom, the user defaults, the A/B
// test id and the deep-link query source. SetUp gives a known server, and TearDown takes back the
// server and the source. A test that sets the preview date or the A/B id clears them in its own
// body, as the fixture does not.
class FetchURLTest : public kvttest::PlatformTest {
protected:
    void SetUp() override {
        // The base fixture is set up first and torn down last, so the URL state is set and cleared
        // while it still stands.
        PlatformTest::SetUp();
        URLManager::sharedInstance().setApiserver(kApi);
    }
    void TearDown() override {
        // Drops the query source a test may have installed. It is held outside the fixture, so
        // left in place it would add its query to the URLs of the tests that follow.
        kvtfetch::setDeepLinkQuerySource(nullptr);
        URLManager::sharedInstance().reset();
        PlatformTest::TearDown();
    }
    // The idiom decides the page size: expectations before this call have take=36, those after it
    // take=12. The fixture does not switch it back, so the tests call it last, once the
    // expectations for 36 are done.
    void phone() { platform::Device::current().setIdiom(platform::Idiom::Phone); }
};

// Builds a page from JSON text, so its values have the types and the cell order a parsed answer
// has. The parser throws on malformed text, so a slip in a literal fails the test instead of
// giving an empty page.
std::shared_ptr<KVTPageLayout> pageFrom(const char* json) {
    return KVTPageLayout::modelObjectWithDictionary(platform::fromJson(nlohmann::json::parse(json)));
}

} // namespace

TEST_F(FetchURLTest, PageLayoutURLs) {
    using kvtfetch::pageLayoutURL;
    const std::string base = kApi + "/api/page-layout/";
    // The colon form of an id becomes the dot form at each place it occurs, not just the first; an
    // id without it passes through unchanged. The table below hands pageLayoutURL ids that are
    // already in the dot form.
    EXPECT_EQ(kvtfetch::convertedPageId("id:4410"), "id.4410");
    EXPECT_EQ(kvtfetch::convertedPageId("id:10-id:20"), "id.10-id.20");
    EXPECT_EQ(kvtfetch::convertedPageId("4410-9101"), "4410-9101");

    struct Case {
        std::string pageId;
        // An absent sort and an empty one both come out as default_Sort. Other text is sent with
        // the characters escaped that would open a new parameter or end the URL: "x&view=all#top"
        // becomes "x%26view=all%23top", with its "=" kept.
        std::optional<std::string> sort;
        bool viewAll;
        std::string url;
    } cases[] = {
        {"id.4410", std::nullopt, false, base + "id.4410?skip=0&take=36&sort=default_Sort"},
        {"Home", "default_Sort", false, base + "Home?skip=0&take=36&sort=default_Sort"},
        {"home", "", false, base + "home?skip=0&take=36&sort=default_Sort"},
        {"id.4410", "priceLowtoHigh", false, base + "id.4410?skip=0&take=36&sort=priceLowtoHigh"},
        // The page screen's reload sort goes out as it is.
        {"id.4410", "default_sort/?tmp=npb", false, base + "id.4410?skip=0&take=36&sort=default_sort/?tmp=npb"},
        // A filter term as page id, view-all right after the sort.
        {"4410-9101-9203", "rating_sort", true, base + "4410-9101-9203?skip=0&take=36&sort=rating_sort&view=all"},
        // Values that would change the path are one segment; a link's own query
        // follows the app's, with nothing in it that could end the URL.
        {"a/b?c#d", std::nullopt, false, base + "a%2Fb?skip=0&take=36&sort=default_Sort&c%23d"},
        {"50% off", "x&view=all#top", false, base + "50%25%20off?skip=0&take=36&sort=x%26view=all%23top"},
        {"caf\xC3\xA9", "a+b;c", false, base + "caf%C3%A9?skip=0&take=36&sort=a%2Bb%3Bc"},
        {"..%2F", std::nullopt, false, base + "..%252F?skip=0&take=36&sort=default_Sort"},
    };
    // An empty optional is compared as "(refused)", so a refused id shows up as an ordinary
    // mismatch instead of a read of an optional without a value. The page id names the row that
    // failed.
    for (const auto& c : cases)
        EXPECT_EQ(pageLayoutURL(c.pageId, c.sort, c.viewAll).value_or("(refused)"), c.url) << c.pageId;
    // A path segment of one or two dots is a relative step that URL handling resolves away, and
    // escaping does not help, because an escaped dot means the same as a plain one. So there is no
    // URL at all. The "..%2F" row above shows that longer text starting with dots is accepted, its
    // percent sign escaped to "%25".
    EXPECT_FALSE(pageLayoutURL("..", std::nullopt, false));
    EXPECT_FALSE(pageLayoutURL(".", std::nullopt, false));

    phone();
    EXPECT_EQ(*pageLayoutURL("id.4410", std::nullopt, false), base + "id.4410?skip=0&take=12&sort=default_Sort");
}

// The steps build on each other: preview date alone, date with A/B id, A/B id with view-all, then
// neither. Moving one changes what the later expectations see. The order of the parameters is
// fixed too: preview_dt stands before ab_cd, and view=all comes right after the sort.
TEST_F(FetchURLTest, PreviewDateABTestAndDeepLinkQuery) {
    const std::string base = kApi + "/api/page-layout/Home?skip=0&take=36&sort=default_Sort";
    platform::UserDefaults::standard().set("previewDate", Value("3/05/2017 14:30"));
    // Only the space of the date is escaped. Slashes and the colon may stand in a query as they
    // are, so "3/05/2017 14:30" becomes "3/05/2017%2014:30".
    EXPECT_EQ(*kvtfetch::pageLayoutURL("Home", std::nullopt, false), base + "&preview_dt=3/05/2017%2014:30");
    KVTFacadeAppSettings::setABTestID("7");
    EXPECT_EQ(*kvtfetch::pageLayoutURL("Home", std::nullopt, false), base + "&preview_dt=3/05/2017%2014:30&ab_cd=7");
    KVTFacadeAppSettings::resetPreviewDate();
    EXPECT_EQ(*kvtfetch::pageLayoutURL("Home", std::nullopt, true), base + "&view=all&ab_cd=7");
    // An empty id takes ab_cd out of the URL again; the expectations below compare with the bare
    // base and rely on it.
    KVTFacadeAppSettings::setABTestID("");

    // A deep-link query of one character is left out; two or more follow "&" (or "?" on a product).
    kvtfetch::setDeepLinkQuerySource([] { return std::string("x"); });
    EXPECT_EQ(*kvtfetch::pageLayoutURL("Home", std::nullopt, false), base);
    EXPECT_EQ(*kvtfetch::productDetailURL("K100001"), kApi + "/api/product/detail/K100001");
    kvtfetch::setDeepLinkQuerySource([] { return std::string("cm_mmc=tv"); });
    EXPECT_EQ(*kvtfetch::pageLayoutURL("Home", std::nullopt, false), base + "&cm_mmc=tv");
    EXPECT_EQ(*kvtfetch::productDetailURL("K100001"), kApi + "/api/product/detail/K100001?cm_mmc=tv");
}

// The URLs are built while the table is initialised, so every row sees the idiom of that moment.
// That is why the phone case stands after the loops with a call of its own.
TEST_F(FetchURLTest, SearchPagingAndDetailURLs) {
    using namespace kvtfetch;
    struct Case {
        // moreProductsURL and specialProductURL take skip before take but write take first: "36",
        // "16" gives "take=16&skip=36". The boolean of moreProductsURL picks the path,
        // /api/search-products/ when true and /api/product/list/ when false, and with it how a "?"
        // in the first argument is read.
        std::optional<std::string> url;
        std::string expected;
    } cases[] = {
        {searchGridURL("rings", "", std::nullopt), kApi + "/api/search/rings?store=&skip=0&take=36&sort=default_Sort"},
        {searchGridURL("red dress", "9101-9203", "priceHighToLow"),
         kApi + "/api/search/red%20dress?store=9101-9203&skip=0&take=36&sort=priceHighToLow"},
        {searchGridURL("a/b & c", "x&y", ""), kApi + "/api/search/a%2Fb%20&%20c?store=x%26y&skip=0&take=36&sort=default_Sort"},
        {moreProductsURL("id.4410", "36", "36", "default_Sort", false, ""),
         kApi + "/api/product/list/id.4410?take=36&skip=36&sort=default_Sort"},
        // The store value is followed by "?" and then "&take=".
        {moreProductsURL("rings", "36", "36", "default_Sort", true, "9101"),
         kApi + "/api/search-products/rings?shop=9101?&take=36&skip=36&sort=default_Sort"},
        {moreProductsURL("red dress", "12", "12", "new_arrivals", true, ""),
         kApi + "/api/search-products/red%20dress?shop=?&take=12&skip=12&sort=new_arrivals"},
        {moreProductsURL("id.4410", "36&take=999", "36", "s", false, ""),
         kApi + "/api/product/list/id.4410?take=36&skip=36%26take=999&sort=s"},
        // A link's page id keeps its query a query on the next pages, as on the first.
        {moreProductsURL("id.1100?cm_mmc=spring", "36", "16", "default_Sort", false, ""),
         kApi + "/api/product/list/id.1100?take=16&skip=36&sort=default_Sort&cm_mmc=spring"},
        {moreProductsURL("id.1100?view=all&cm_mmc=a%20b#x", "36", "16", "s", false, ""),
         kApi + "/api/product/list/id.1100?take=16&skip=36&sort=s&view=all&cm_mmc=a%20b%23x"},
        {moreProductsURL("id.1100?", "36", "16", "s", false, ""), kApi + "/api/product/list/id.1100?take=16&skip=36&sort=s"},
        // A search term is the shopper's text: its "?" is a character of the term.
        {moreProductsURL("what?", "36", "36", "s", true, ""), kApi + "/api/search-products/what%3F?shop=?&take=36&skip=36&sort=s"},
        {specialProductURL("recentlyonair?src=tv", "0", "24", "default_Sort"),
         kApi + "/api/product/list/recentlyonair?take=24&skip=0&sort=default_Sort&src=tv"},
        {specialProductURL("recentlyonair", "0", "24", "default_Sort"),
         kApi + "/api/product/list/recentlyonair?take=24&skip=0&sort=default_Sort"},
        {moreSearchProductsURL("rings", "36", "36", "default_Sort"),
         kApi + "/api/search-products/rings?take=36&skip=36&sort=default_Sort"},
        {productDetailURL("K100001"), kApi + "/api/product/detail/K100001"},
        {productDetailURL("../account"), kApi + "/api/product/detail/..%2Faccount"},
        {ensembleDetailURL("7001"), kApi + "/api/ensemble/detail/7001"},
        {ensembleDetailURL("7001?cm_mmc=tv"), kApi + "/api/ensemble/detail/7001?cm_mmc=tv"},
        {productDetailURL("K100001?cm_mmc=tv"), kApi + "/api/product/detail/K100001?cm_mmc=tv"},
        {allFavoritesURL(), kApi + "/account/favorites/all-favorites"},
        {drillDownURL(std::nullopt), kApi + "/api/navigation"},
        {drillDownURL(""), kApi + "/api/navigation"},
        {drillDownURL("HF"), kApi + "/api/navigation/HF"},
        {drillDownURL("id:1100"), kApi + "/api/navigation/id:1100"},
        {drillDownURL("a/b"), kApi + "/api/navigation/a%2Fb"},
        {drillDownURL("id:1100?view=all"), kApi + "/api/navigation/id:1100?view=all"},
        {suggestiveSearchURL("ring"), kApi + "/api/search-suggestive/ring/"},
        {suggestiveSearchURL("sat?n #1"), kApi + "/api/search-suggestive/sat%3Fn%20%231/"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.url.value_or("(refused)"), c.expected);
    for (const char* dots : {".", ".."}) {
        EXPECT_FALSE(searchGridURL(dots, "", std::nullopt));
        EXPECT_FALSE(moreProductsURL(dots, "0", "36", "s", true, ""));
        // The page id is split from its query before the check, so ".?x=1" is still the segment
        // "." and is refused. With the search flag set the "?" would belong to the term, which is
        // why the line above passes the bare dots.
        EXPECT_FALSE(moreProductsURL(std::string(dots) + "?x=1", "0", "36", "s", false, ""));
        EXPECT_FALSE(productDetailURL(dots));
        EXPECT_FALSE(ensembleDetailURL(dots));
        EXPECT_FALSE(drillDownURL(std::string(dots)));
        EXPECT_FALSE(suggestiveSearchURL(dots));
    }
    phone();
    EXPECT_EQ(*searchGridURL("rings", "", std::nullopt), kApi + "/api/search/rings?store=&skip=0&take=12&sort=default_Sort");
}

// A link's query goes with every request the link leads to, less the keys the
// app sets on that request itself: the server reads the last of two values.
TEST_F(FetchURLTest, ALinksQueryLeavesTheAppsOwnKeysToTheApp) {
    using namespace kvtfetch;
    // Both prefixes stop at "sort=", so a row adds the sort value and then what is left of the
    // link's query. The 16 and 36 in the list prefix match the take and skip arguments of the rows
    // that use it.
    const std::string layout = kApi + "/api/page-layout/id.1100?skip=0&take=36&sort=";
    const std::string list = kApi + "/api/product/list/id.1100?take=16&skip=36&sort=";
    struct Case {
        // In "SORT=a&%73kip=3&Take=5&sort%3D=b" the escape %73 is "s", so the first three names
        // are sort, skip and take and are dropped. The last decodes to "sort=", a different name,
        // and stays, still escaped. An item is split at its first "=", so "a=sort=b" is the key
        // "a" and stays whole.
        std::optional<std::string> url;
        std::string expected;
    } cases[] = {
        // The first page: paging and sort are the app's, the campaign the link's.
        {pageLayoutURL("id.1100?sort=priceHighToLow", std::nullopt, false), layout + "default_Sort"},
        {pageLayoutURL("id.1100?take=5&skip=3&cm_mmc=spring", std::nullopt, false), layout + "default_Sort&cm_mmc=spring"},
        // Names as the site reads them: decoded and without regard to case.
        {pageLayoutURL("id.1100?SORT=a&%73kip=3&Take=5&sort%3D=b", std::nullopt, false), layout + "default_Sort&sort%3D=b"},
        // The panel's refetch: its sort and view win over the link's.
        {pageLayoutURL("id.1100?sort=priceHighToLow&view=grid&cm_mmc=spring", "priceLowtoHigh", true),
         layout + "priceLowtoHigh&view=all&cm_mmc=spring"},
        // A key the app does not set on this request stays the link's.
        {pageLayoutURL("id.1000?view=all", std::nullopt, false),
         kApi + "/api/page-layout/id.1000?skip=0&take=36&sort=default_Sort&view=all"},
        // Empty items and a value's own "=" and "?" change nothing.
        {pageLayoutURL("id.1100?&&sort&a=sort=b&&", std::nullopt, false), layout + "default_Sort&a=sort=b"},
        // The next pages.
        {moreProductsURL("id.1100?take=5&skip=3&sort=x&cm_mmc=spring", "36", "16", "default_Sort", false, ""),
         list + "default_Sort&cm_mmc=spring"},
        {moreProductsURL("id.1100?take=5&skip=3", "36", "16", "s", false, ""), list + "s"},
        {specialProductURL("recentlyonair?take=1000&src=tv", "0", "24", "default_Sort"),
         kApi + "/api/product/list/recentlyonair?take=24&skip=0&sort=default_Sort&src=tv"},
        // Where the app sets none of them, they stay.
        {productDetailURL("K100001?sort=x&take=1"), kApi + "/api/product/detail/K100001?sort=x&take=1"},
    };
    // "view" belongs to the app only when view-all is asked for: with false, the link's "view=all"
    // is passed on; with true, its "view=grid" gives way.
    for (const auto& c : cases) EXPECT_EQ(c.url.value_or("(refused)"), c.expected);

    // The preview date, the A/B test and the session's deep-link query are the app's too.
    platform::UserDefaults::standard().set("previewDate", Value("3/05/2017"));
    // Set after the table has been built, so the rows above carry neither of these values nor the
    // session's query.
    KVTFacadeAppSettings::setABTestID("7");
    kvtfetch::setDeepLinkQuerySource([] { return std::string("cm_mmc=tv"); });
    // Names are compared whole, not by their beginning: cm_mmc is dropped because the session's
    // query sets it, while cm_mmca1 stays. What remains of the link's query comes first, then the
    // session's query, the date and the A/B id.
    EXPECT_EQ(*pageLayoutURL("id.1100?preview_dt=1/01/2000&AB_CD=9&cm_mmc=spring&cm_mmca1=a", std::nullopt, false),
              layout + "default_Sort&cm_mmca1=a&cm_mmc=tv&preview_dt=3/05/2017&ab_cd=7");
    // A product URL carries neither the preview date nor the A/B id, although both are set at this
    // point. When nothing of the link's query remains, as in the next line, the session's query
    // follows the "?" directly with no stray "&".
    EXPECT_EQ(*productDetailURL("K100001?cm_mmc=spring&x=1"), kApi + "/api/product/detail/K100001?x=1&cm_mmc=tv");
    EXPECT_EQ(*productDetailURL("K100001?cm_mmc=spring"), kApi + "/api/product/detail/K100001?cm_mmc=tv");
    KVTFacadeAppSettings::resetPreviewDate();
    KVTFacadeAppSettings::setABTestID("");

    // A grid refetched under a term the panel built keeps the link's query.
    EXPECT_EQ(withLinkQueryOf("1100-9101", "id.1100?cm_mmc=spring"), "1100-9101?cm_mmc=spring");
    // A term with a query of its own keeps just that; the two queries are not merged. An empty
    // query, as in "id.1100?", adds no lone "?".
    EXPECT_EQ(withLinkQueryOf("1100-9101?x=1", "id.1100?cm_mmc=spring"), "1100-9101?x=1");
    EXPECT_EQ(withLinkQueryOf("1100-9101", "id.1100?"), "1100-9101");
    EXPECT_EQ(withLinkQueryOf("1100-9101", "id.1100"), "1100-9101");
}

TEST(FetchAnswer, RealAnswerCarriesTheModelsKeys) {
    using kvtfetch::carriesKeysOf;
    // One known key at the top level is enough, and its value may be empty. An error page or a
    // message is a dictionary too, so being a dictionary does not make it an answer.
    EXPECT_TRUE(carriesKeysOf<KVTPageLayout>(Value::dictionary({{"Layout", Value::dictionary()}})));
    EXPECT_TRUE(carriesKeysOf<KvtFavorite>(Value::dictionary({{"FavoriteProducts", Value::array()}})));
    EXPECT_FALSE(carriesKeysOf<KvtFavorite>(Value()));
    EXPECT_FALSE(carriesKeysOf<KvtFavorite>(Value::dictionary({{"html", "<html>oops</html>"}})));
    EXPECT_FALSE(carriesKeysOf<KvtFavorite>(Value::dictionary({{"Message", "Not signed in"}})));
    // The keys are not looked for inside an array, even where an element has one.
    EXPECT_FALSE(carriesKeysOf<KVTPageLayout>(Value::array({Value::dictionary({{"Layout", "x"}})})));
}

TEST(ScreenType, GridOrDepthOfTheCategoryChain) {
    // Indexed by the length of the category chain. Both ends fall back to ProductCollection: no
    // chain at all, and one longer than the four named levels.
    const char* types[] = {"ProductCollection", "Storefront", "Department", "Category", "SubCategory",
                           "ProductCollection"};
    for (int depth = 0; depth <= 5; ++depth) {
        Value::ArrayType chain(static_cast<std::size_t>(depth), Value::dictionary({{"Id", "1"}}));
        auto page = KVTPageLayout::modelObjectWithDictionary(
            Value::dictionary({{"Layout", Value::dictionary({{"Id", "Storefront"}})}, {"CategoryChain", Value(chain)}}));
        // The layout's Id is "Storefront" in every round, yet depth 0 gives ProductCollection:
        // apart from the grid id, the depth decides.
        EXPECT_EQ(KVTPageLayout::getScreenType(*page), types[depth]) << depth;
        // The page is changed in place, so the type must be worked out from the current fields on
        // each call. "DefaultGrid" wins over any depth tried here, but only in this exact
        // spelling.
        page->layout->layoutIdentifier = "DefaultGrid";
        EXPECT_EQ(KVTPageLayout::getScreenType(*page), "Grid");
        page->layout->layoutIdentifier = "defaultgrid";
        EXPECT_EQ(KVTPageLayout::getScreenType(*page), types[depth]);
    }
    // A page built from nil has neither layout nor chain and must still give a type.
    EXPECT_EQ(KVTPageLayout::getScreenType(*KVTPageLayout::modelObjectWithDictionary(Value())), "ProductCollection");
}

TEST(GridAccessors, FindTheGridBannerAndRedirect) {
    auto page = pageFrom(R"({"Layout": {"Id": "DefaultGrid", "Cells": [
        {"Label": "Hero", "Widget": {"Type": "BlankHtml", "Link": {"Uri": "https://a.test/first"}}},
        {"Label": "AboveGridPromo", "Widget": {"Type": "BlankHtml", "Link": {"Uri": "https://a.test/second"}}},
        {"Type": "noresultsgrid", "Widget": {}},
        {"Widget": {"Type": "gRID", "Name": "not the first grid"}},
        {"Widget": {"Type": "Grid", "NextTake": "36.7", "NextSkip": "36", "TotalProductCount": "250.9",
                    "Filters": [{"FilterName": "Brand"}],
                    "Products": [{"Identity": "K1"}, "stray", {"Identity": "K2"}]}}]}})");
    // The first cell of the type wins, whatever the letter case.
    auto grid = page->getProductWidget();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->name.value_or(""), "not the first grid");
    EXPECT_EQ(page->getWidget("blankhtml")->link->uri.value_or(""), "https://a.test/first");
    // Only the first web block can be the banner.
    EXPECT_FALSE(page->getBannerWidget());
    // The first BlankHtml cell is labelled "Hero", so the search ends there, although a later cell
    // has the banner's label.
    EXPECT_FALSE(page->getBannerWidget("BLANKHTML"));
    EXPECT_TRUE(page->isWidgetType("NoResultsGrid"));
    EXPECT_FALSE(page->isWidgetType("BlankHtml")); // a widget's type is not the cell's
    EXPECT_TRUE(page->isSearchGrid());
    EXPECT_FALSE(page->getSearchRedirectWidget());

    // The case-different grid is read as an other-type widget: no paging values, no filters.
    EXPECT_EQ(page->getNextTake(), "0");
    // A grid without a sort gives no value. "default_Sort" is the answer only where the page has
    // no grid, as PagesWithoutAGrid shows.
    EXPECT_EQ(page->getSort(), std::nullopt);
    EXPECT_FALSE(page->getFilters());
    // The list is present but empty because a grid was found; without a grid it is absent. Callers
    // can tell the two apart.
    EXPECT_TRUE(page->getProducts().isPresent());
    EXPECT_EQ(page->getProductCount(), 0u);
    EXPECT_FALSE(page->getProduct(0));

    auto exact = pageFrom(R"({"Layout": {"Id": "DefaultGrid", "Cells": [
        {"Label": "abovegridpromo", "Widget": {"Type": "BlankHtml", "Link": {"Uri": "https://a.test/banner"}}},
        {"Widget": {"Type": "Grid", "NextTake": "36.7", "NextSkip": "36", "TotalProductCount": "250.9",
                    "Filters": [{"FilterName": "Brand"}],
                    "Products": [{"Identity": "K1"}, "stray", {"Identity": "K2"}]}}]}})");
    EXPECT_EQ(exact->getBannerWidget()->link->uri.value_or(""), "https://a.test/banner");
    // Fractions are cut off, not rounded: "36.7" gives "36", and "250.9" gives 250 below.
    EXPECT_EQ(exact->getNextTake(), "36");
    EXPECT_EQ(exact->getNextSkip(), "36");
    EXPECT_EQ(exact->getTotalProductCount(), 250);
    EXPECT_EQ(exact->getSort(), std::nullopt); // a grid without "Sort"
    ASSERT_TRUE(exact->getFilters());
    EXPECT_EQ(exact->getFilters()->filters.size(), 1u);
    // The text "stray" is left out when the products are read, so indexes count products, not the
    // answer's elements: K2 is third in the JSON and has index 1. An index past the end or below
    // zero gives null.
    EXPECT_EQ(exact->getProductCount(), 2u);
    EXPECT_EQ(exact->getProduct(1)->identity.value_or(""), "K2");
    EXPECT_FALSE(exact->getProduct(2));
    EXPECT_FALSE(exact->getProduct(-1));
}

TEST(GridAccessors, PagesWithoutAGrid) {
    // A failed fetch, an error page and a redirect must all give the same defaults, so callers can
    // ask without first checking for a layout or a grid.
    for (auto page : {KVTPageLayout::modelObjectWithDictionary(Value()),
                      KVTPageLayout::modelObjectWithDictionary(Value::dictionary({{"html", "<html></html>"}})),
                      pageFrom(R"({"Layout": {"Cells": [{"Widget": {"Type": "SearchRedirect",
                                 "RedirectType": "Taxonomy", "RedirectKey": "id:1100"}}]}})")}) {
        EXPECT_FALSE(page->getProductWidget());
        EXPECT_FALSE(page->isSearchGrid());
        EXPECT_FALSE(page->getProducts().isPresent());
        EXPECT_EQ(page->getProductCount(), 0u);
        EXPECT_EQ(page->getSort(), "default_Sort");
        EXPECT_EQ(page->getNextTake(), "0");
        EXPECT_EQ(page->getNextSkip(), "0");
        EXPECT_EQ(page->getTotalProductCount(), 0);
        EXPECT_FALSE(page->getFilters());
        EXPECT_FALSE(page->getBannerWidget());
        EXPECT_FALSE(page->getProduct(0));
    }
    // The lookup ignores letter case here too, so the lower-case type is found.
    auto redirect = pageFrom(R"({"Layout": {"Cells": [{"Widget": {"Type": "searchredirect", "RedirectKey": "k"}}]}})");
    ASSERT_TRUE(redirect->getSearchRedirectWidget());
}
