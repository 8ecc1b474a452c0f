// A walk of the sample shop's links as a shopper meets them: the home page's
// browse box and strips, each department's storefront, the side menu's
// department rows and the bag's items. Each link has to land on a page that
// says what its text says, and every product on the way has a price and a
// picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

#include "Browse/BrowseText.h"
#include "BrowseFixture.h"
#include "Model/KVTDrillDown.h"
#include "Model/KVTPricing.h"
#include "Model/KVTProductDetail.h"
#include "Product/FavoritesManager.h"
#include "Shell/PushController.h"
#include "Shell/WebViewController.h"
#include "SharedSources/Features/ProductGrid/Grid/ProductCollectionViewController.h"

namespace browsetest {
namespace {

// Follows the sample shop's links and compares the text of each with the place it opens. walkPage
// reads the links out of a page's layout model and passes them to follow, which remembers results
// and leaves the navigation to land. land sums up the screen on top as a Landing, and the
// expectations are made on that. The department tests walk a storefront the same way and then go
// through its menu rows, while the bag and favorites tests take their links from web pages. The
// home page must have settled before its model is read.
std::string upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Cents of a "$12.95" price text; -1 when it is none.
long cents(const std::optional<std::string>& text) {
    // The size test also turns away a lone "$", and the sign has to be the first character, so
    // "from $5" gives -1.
    if (!text || text->size() < 2 || (*text)[0] != '$') return -1;
    // Rounds rather than cuts off, since 12.95 * 100 can come out just under 1295 in floating
    // point. Text after the number is ignored, and "$abc" gives 0, which is why callers test for
    // more than 0.
    return std::lround(std::strtod(text->c_str() + 1, nullptr) * 100);
}

// Where a link landed: a page of widgets or a product grid.
struct Landing {
    std::string kind; // "page", "grid" or what else is on top
    std::string title;
    // Set for a "page" landing only. It keeps the screen alive after the stack has been popped, so
    // its model can still be walked.
    std::shared_ptr<LayoutViewController> page;
    std::vector<std::shared_ptr<KVTProducts>> products;
    // The size of the whole grid as its product widget reports it, which can be larger than the
    // number of products loaded so far. It stays 0 for a page.
    long total = 0;
};

// GoogleTest builds a new fixture object for each test, so links remembered in one test are
// followed afresh in the next.
class SampleShopLinksTest : public BrowseTest {
protected:
    // Follows a link as the browse box and the strips do, from the home page;
    // a link met again (the menu repeats the browse box) is not followed twice.
    Landing follow(const std::string& link) {
        if (auto it = followed_.find(link); it != followed_.end()) return it->second;
        // Whatever land returns is stored, a failed landing included, so a broken link is reported
        // again wherever it turns up but is not loaded again.
        return followed_[link] = land(link);
    }
    Landing land(const std::string& link) {
        // Starts from the home page every time, so that the screen found on top afterwards was put
        // there by this link.
        nav(0)->popToRootViewController(false);
        PushController::layoutOrGrid(link);
        settlePages();
        Landing out;
        auto top = nav(0)->topViewController();
        if (auto grid = std::dynamic_pointer_cast<ProductCollectionViewController>(top)) {
            out.kind = "grid";
            auto model = grid->pageLayout();
            // A grid whose layout did not come gets an empty title, so the comparison with the
            // link's text fails instead of the test crashing.
            out.title = model && model->layout ? model->layout->taxonomyName.value_or("") : "";
            if (model) {
                for (const auto& p : model->getProducts()) out.products.push_back(p);
                if (auto w = model->getProductWidget()) out.total = static_cast<long>(w->totalProductCount);
            }
        } else if (auto page = std::dynamic_pointer_cast<LayoutViewController>(top); page && page != home()) {
            out.kind = "page";
            out.page = page;
            auto model = page->pageLayout();
            out.title = model && model->layout ? model->layout->taxonomyName.value_or("") : "";
        } else {
            // A link that opened nothing leaves the home page on top. It ends up here and not
            // under "page", so the class name shows in the failure message.
            out.kind = top ? top->className() : "nothing";
        }
        return out;
    }

    std::map<std::string, Landing> followed_;

    // Every product card shows a price and has a picture.
    static void expectPricedAndPictured(const std::vector<std::shared_ptr<KVTProducts>>& products, const std::string& where) {
        for (const auto& p : products) {
            SCOPED_TRACE(where + ": " + p->identity.value_or("?"));
            // A missing price, a text that is no price and a price of zero all fail this one
            // comparison, as cents gives -1 or 0 for them.
            EXPECT_GT(cents(p->pricing ? p->pricing->tier1 : std::nullopt), 0) << "a price";
            EXPECT_TRUE(p->imageLink && p->imageLink->uri && !p->imageLink->uri->empty()) << "a picture";
        }
    }

    // Whether every product lies under the category id (any depth).
    static bool allUnder(const std::vector<std::shared_ptr<KVTProducts>>& products, const std::string& categoryId) {
        // all_of is true for an empty list, so this says nothing about whether there are products;
        // the callers compare the totals separately.
        return std::all_of(products.begin(), products.end(), [&](const auto& p) {
            for (const auto& c : p->categories)
                if (c->id == categoryId) return true;
            return false;
        });
    }

    // The links of a page of widgets: its browse box's rows and its strips'
    // headers, each checked where it lands. `scope` is the page's category id
    // ("" for the whole shop) and `scopeTitle` the title of its grids.
    void walkPage(const std::shared_ptr<KVTPageLayout>& model, const std::string& scope, const std::string& scopeTitle,
                  std::vector<std::pair<std::string, std::string>>* departments = nullptr) {
        // A failed ASSERT in a helper leaves the helper, not the test that called it, so the
        // caller carries on after a walk that stopped early.
        ASSERT_TRUE(model && model->layout);
        for (const auto& cell : model->layout->cells) {
            auto w = cell->widget;
            if (!w || !w->type) continue;
            if (*w->type == "BreadBox") {
                for (const auto& row : w->departments) {
                    const std::string name = row.objectForKey("Name").asString(), link = row.objectForKey("Link").asString();
                    SCOPED_TRACE(scopeTitle + " > " + name);
                    Landing at = follow(link);
                    EXPECT_EQ(at.title, name);
                    // A department may open either a storefront or a grid. The product count can
                    // be compared for a grid alone, because a page landing carries no total.
                    EXPECT_TRUE(at.kind == "page" || at.kind == "grid") << at.kind;
                    if (at.kind == "grid") {
                        EXPECT_EQ(at.total, std::lround(row.objectForKey("ProductCount").doubleValue()));
                    }
                    // Collects the departments that have a storefront, in the order of the rows.
                    // The caller compares that order too.
                    if (departments && at.kind == "page") departments->push_back({name, link});
                }
                std::vector<platform::Value> featured;
                for (std::size_t i = 0; i < w->featuredLinks.count(); ++i) featured.push_back(w->featuredLinks.objectAtIndex(i));
                for (const auto& row : featured) {
                    const std::string name = row.objectForKey("Name").asString();
                    SCOPED_TRACE(scopeTitle + " > " + name);
                    Landing at = follow(row.objectForKey("Link").asString());
                    // Ends the walk when the link opened no grid, since the total and the products
                    // checked next would be empty.
                    ASSERT_EQ(at.kind, "grid");
                    EXPECT_EQ(at.title, name);
                    EXPECT_EQ(at.total, std::lround(row.objectForKey("ProductCount").doubleValue()));
                    // The home page passes an empty scope: its links cover the whole shop, so
                    // there is no category to hold the products to.
                    if (!scope.empty()) {
                        EXPECT_TRUE(allUnder(at.products, scope)) << "only the department's products";
                    }
                    expectPricedAndPictured(at.products, name);
                }
                for (const auto& row : w->shopByLinks) {
                    const std::string name = row.objectForKey("Name").asString();
                    SCOPED_TRACE(scopeTitle + " > " + name);
                    Landing at = follow(row.objectForKey("Link").asString());
                    ASSERT_EQ(at.kind, "grid");
                    // A price link filters the page's own grid, so the title is that of the
                    // department or "All Products", not the text of the link.
                    EXPECT_EQ(at.title, scopeTitle);
                    EXPECT_EQ(at.total, std::lround(row.objectForKey("ProductCount").doubleValue()));
                    if (!scope.empty()) {
                        EXPECT_TRUE(allUnder(at.products, scope)) << "only the department's products";
                    }
                    // "Under $25", "$25 - $50", "$100 & Above": every price within the band.
                    long low = 0, high = 100000000;
                    // "Under $25" gives 0 to 2500 cents and "$25 - $50" gives 2500 to 5000. "$100
                    // & Above" is cut at its first space, so the low end is 10000 and the high end
                    // keeps its large default.
                    if (name.rfind("Under ", 0) == 0) high = cents(name.substr(6));
                    else if (auto dash = name.find(" - "); dash != std::string::npos)
                        low = cents(name.substr(0, dash)), high = cents(name.substr(dash + 3));
                    else low = cents(name.substr(0, name.find(' ')));
                    for (const auto& p : at.products) {
                        long price = cents(p->pricing ? p->pricing->tier1 : std::nullopt);
                        // The low end belongs to the band and the high end does not, so $50.00
                        // fails "$25 - $50" and fits a band starting at $50. A product without a
                        // price counts as -1 and fails in any band.
                        EXPECT_TRUE(price >= low && price < high) << p->identity.value_or("?") << " at " << price;
                    }
                }
                continue;
            }
            // Widgets that are no strips are passed over here, as is a strip without products or
            // without a link to its grid.
            if (!w->shopAll || w->products.empty()) continue;
            // A strip: its header (and "Shop All >") opens a grid of its own
            // name that starts with the strip's products.
            const std::string title = w->title.value_or("");
            SCOPED_TRACE(scopeTitle + " > strip " + title);
            std::vector<std::shared_ptr<KVTProducts>> strip(w->products.begin(), w->products.end());
            expectPricedAndPictured(strip, title);
            auto id = browsetext::shopAllPageId(w->shopAll, 2);
            ASSERT_TRUE(id);
            Landing at = follow(*id);
            ASSERT_EQ(at.kind, "grid");
            // Compared in capitals, as the strip's header and the grid's title may differ in case.
            EXPECT_EQ(upper(at.title), upper(title));
            // The grid must have loaded at least the strip's products, up to 36: a strip of 10
            // asks for 10, one of 50 asks for 36. The loop below then compares as many cards as
            // both lists have, in order.
            ASSERT_GE(at.products.size(), std::min<std::size_t>(strip.size(), 36));
            for (std::size_t i = 0; i < strip.size() && i < at.products.size(); ++i)
                EXPECT_EQ(at.products[i]->identity, strip[i]->identity) << "card " << i;
            expectPricedAndPictured(at.products, title);
        }
    }
};

TEST_F(SampleShopLinksTest, TheHomePagesLinksLandWhereTheirTextSays) {
    settlePages();
    std::vector<std::pair<std::string, std::string>> departments;
    walkPage(home()->pageLayout(), "", "All Products", &departments);
    std::vector<std::string> names;
    for (const auto& d : departments) names.push_back(d.first);
    // Order counts here, and a department that opened a grid instead of a storefront would be
    // absent from the list.
    EXPECT_EQ(names, (std::vector<std::string>{"Jewelry", "Home", "Kitchen", "Beauty", "Fashion", "Health & Fitness"}));
}

// One department at a time (its menu link as the home page's browse box
// has it): its storefront's links and its side-menu rows.
class DepartmentLinksTest : public SampleShopLinksTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DepartmentLinksTest, StorefrontAndMenuRowsLandWhereTheirTextSays) {
    settlePages();
    std::string name, link;
    for (const auto& cell : home()->pageLayout()->layout->cells)
        if (cell->widget && cell->widget->type == "BreadBox")
            for (const auto& row : cell->widget->departments)
                if (row.objectForKey("Name").asString() == GetParam()) {
                    name = GetParam();
                    link = row.objectForKey("Link").asString();
                }
    // The link stays empty when no row has the department's name, and following an empty link
    // would fail with a far less clear message.
    ASSERT_FALSE(link.empty()) << GetParam() << " is on the home page";

    Landing front = follow(link);
    ASSERT_EQ(front.kind, "page");
    std::string departmentId;
    // Each pass overwrites the last, so the id kept is that of the chain's final category, which
    // is taken as the department itself.
    for (const auto& c : front.page->pageLayout()->categoryChain) departmentId = c->id.value_or("");
    ASSERT_FALSE(departmentId.empty());
    walkPage(front.page->pageLayout(), departmentId, name);

    std::shared_ptr<KVTDrillDown> menu;
    KVTDrillDown::fetchDrillDown(link, [&](std::shared_ptr<KVTDrillDown> d, bool) { menu = std::move(d); });
    // The answer arrives through the loop, so the menu is null until then. A fetch that delivers
    // null never meets the condition, and the test stops here.
    ASSERT_TRUE(waitFor([&] { return menu != nullptr; }));
    std::vector<std::string> rows;
    for (const auto& group : menu->menu)
        for (const auto& row : group->subMenu) {
            const std::string rowName = row->name.value_or("");
            SCOPED_TRACE("menu " + name + " > " + rowName);
            rows.push_back(rowName);
            // Rows that repeat a link of the storefront's browse box reuse the landing remembered
            // from the walk above.
            Landing at = follow(row->link.value_or(""));
            // For Jewelry, the row "Shop All Jewelry" has to open a grid titled "Jewelry", while
            // the other rows open a page titled like themselves.
            EXPECT_EQ(at.title, rowName == "Shop All " + name ? name : rowName);
            if (rowName == "Shop All " + name) {
                EXPECT_EQ(at.kind, "grid") << "every product of the department, not its storefront again";
                EXPECT_EQ(at.total, std::lround(row->productCount));
            }
            if (at.kind == "grid") {
                EXPECT_TRUE(allUnder(at.products, departmentId)) << "only the department's products";
                expectPricedAndPictured(at.products, rowName);
            }
        }
    // Has to be an ASSERT, because the next line reads the fifth row.
    ASSERT_EQ(rows.size(), 5u) << "three categories, Shop All and New Arrivals";
    EXPECT_EQ(rows[4], "New Arrivals");
}

INSTANTIATE_TEST_SUITE_P(SampleShop, DepartmentLinksTest,
                         ::testing::Values("Jewelry", "Home", "Kitchen", "Beauty", "Fashion", "Health & Fitness"),
                         [](const auto& info) {
                             // GoogleTest wants plain letters and digits in the name of a
                             // parameterized test, so "Health & Fitness" becomes "HealthFitness".
                             std::string n;
                             for (const char* c = info.param; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) n += *c;
                             return n;
                         });

TEST_F(SampleShopLinksTest, TheBagsItemsOpenTheirPricedAndPicturedProducts) {
    auto bag = std::dynamic_pointer_cast<WebViewController>(nav(AppDelegate::kBagTab)->viewControllers().front());
    loop().advanceBy(2.5);
    tabs().simulateTabTap(AppDelegate::kBagTab);
    // A web view that has not started is not loading either, so the wait also asks for links on
    // the page.
    ASSERT_TRUE(waitFor([&] { return bag->mWebView() && !bag->mWebView()->isLoading() && !bag->mWebView()->pageLinks().empty(); }));
    const auto links = bag->mWebView()->pageLinks();
    std::size_t items = 0;
    for (const auto& link : links) {
        auto at = link.url.find("/products/");
        if (at == std::string::npos) continue;
        ++items;
        SCOPED_TRACE(link.text);
        // The product id is what follows the last slash of the address: ".../products/123" gives
        // "123".
        const std::string id = link.url.substr(link.url.rfind('/') + 1);
        std::shared_ptr<KVTProductDetail> detail;
        KVTProductDetail::getProductDetailsWithPid(id, [&](std::shared_ptr<KVTProductDetail> d, bool) { detail = std::move(d); });
        ASSERT_TRUE(waitFor([&] { return detail != nullptr; }));
        EXPECT_EQ(detail->name, link.text) << "the product the bag names";
        EXPECT_FALSE(detail->images.empty()) << "pictures for the gallery";

        // Uses a web view of its own, so the bag's screen stays on the bag while the product pages
        // are loaded.
        auto web = std::make_shared<platform::WebView>(platform::Rect{0, 0, 768, 1024});
        web->loadRequest(platform::URLRequest::withURL(link.url));
        ASSERT_TRUE(waitFor([&] { return !web->isLoading() && !web->pageTitle().empty(); }));
        EXPECT_EQ(web->pageStatus(), 200);
        EXPECT_EQ(web->pageTitle(), link.text);
        const auto& lines = web->pageText().lines;
        // A line counts as a price when it starts with "$" and comes to more than zero cents; a
        // price in the middle of a sentence would not be found.
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return cents(l) > 0; }))
            << "the page shows a price";
    }
    // Without this count the test would pass on a bag with no product links, as the loop would
    // check nothing.
    EXPECT_EQ(items, 2u);
}

// The account's "My Favorites" page lists the favorites the app loaded, each
// linking to its product page.
TEST_F(SampleShopLinksTest, MyFavoritesListsTheFavoritesTheShopHolds) {
    FavoritesManager::sharedInstance().fetchAllFavorites();
    // The array is optional: it has no value until the favorites have come, which keeps "not
    // loaded yet" apart from "none".
    ASSERT_TRUE(waitFor([] { return FavoritesManager::sharedInstance().favoriteArray().has_value(); }));
    const auto held = *FavoritesManager::sharedInstance().favoriteArray();
    ASSERT_EQ(held.size(), 6u);

    auto web = std::make_shared<platform::WebView>(platform::Rect{0, 0, 768, 1024});
    web->loadRequest(platform::URLRequest::withURL(sampleServer().apiBase() + "/account/favorites"));
    ASSERT_TRUE(waitFor([&] { return !web->isLoading() && !web->pageTitle().empty(); }));
    EXPECT_EQ(web->pageTitle(), "My Favorites");
    std::vector<std::string> listed;
    for (const auto& link : web->pageLinks())
        if (link.url.find("/products/") != std::string::npos) listed.push_back(link.url.substr(link.url.rfind('/') + 1));
    // Compares the vectors whole, so the page must list the same ids in the same order, with none
    // missing or repeated.
    EXPECT_EQ(listed, held);
}

} // namespace
} // namespace browsetest
