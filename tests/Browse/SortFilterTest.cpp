// The sort and filter panel and its pickers: the sort table, the filter-term
// rule, which picker a group opens, the A-Z brands, the department walk, Apply
// and a failed request, against the sample server's catalogue.
#include <gtest/gtest.h>

#include "Browse/FilterAPIClient.h"
#include "Browse/FilterPickers.h"
#include "Browse/KVTSortData.h"
#include "Browse/SortFilterCells.h"
#include "Browse/SortFilterViewController.h"
#include "Foundation/URLManager.h"
#include "Model/KVTListOfFilters.h"
#include "Model/KVTPageLayout.h"
#include "Platform/UI/Alerts.h"
#include "Platform/UI/NavigationController.h"
#include "SharedSources/Features/ProductGrid/Grid/ProductCollectionViewController.h"
#include "Shell/DDCategory.h"
#include "support/SampleServer.h"

namespace {

using platform::IndexPath;
using platform::Value;

// Builds a filter group through the model's own dictionary parser, so the tests get what a server
// answer would give. Ids count from 100 by position and `selected` holds positions, not ids:
// group("Brand", {"A", "B", "C"}, {0, 2}) selects 100 and 102. Ids restart at 100 for the next
// group, so two groups can share an id.
std::shared_ptr<KVTFilter> group(const std::string& name, std::vector<std::string> names, std::vector<int> selected = {}) {
    Value items = Value::array();
    for (std::size_t i = 0; i < names.size(); ++i)
        items.addObject(Value::dictionary({{"Name", names[i]}, {"Id", std::to_string(100 + i)},
                                           {"Selected", std::find(selected.begin(), selected.end(), static_cast<int>(i)) != selected.end() ? "true" : "false"}}));
    return KVTFilter::modelObjectWithDictionary(Value::dictionary({{"FilterName", name}, {"FilterItems", items}}));
}

// The number in the name is also the position, so together with group() "Brand 50" sits in row 50
// and has id 150.
std::vector<std::string> manyNames(std::size_t n) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back("Brand " + std::to_string(i));
    return out;
}

TEST(SortDataTest, TitlesAndValuesMapBothWaysAndAnUnknownSortStaysSelected) {
    KVTSortData sort;
    // The order counts as well as the pairs: the titles are compared below with the list the sort
    // picker offers, and the panel tests tap row 3 for Newest and row 5 for price-low-to-high.
    const std::pair<const char*, const char*> table[] = {
        {"BestSelling", "best_sellers"},    {"customer-Rating", "rating_sort"},       {"Featured", "default_Sort"},
        {"Newest", "new_arrivals"},         {"price-high-to-low", "priceHighToLow"}, {"price-low-to-high", "priceLowtoHigh"},
    };
    std::vector<std::string> titles;
    for (const auto& [title, value] : table) {
        EXPECT_EQ(sort.titleFromValue(std::string(value)), title);
        EXPECT_EQ(sort.valueFromTitle(std::string(title)), value);
        titles.push_back(title);
    }
    EXPECT_EQ(sort.arrayofAvailableSort(), titles);
    // The lookups above are plain conversions: after twelve of them no sort is selected yet.
    EXPECT_FALSE(sort.sSelectedValue.has_value());
    // A value the table doesn't know is kept as it came, so it can still be sent, while the title
    // falls back to Featured for display. An unknown title has no such value to keep, so further
    // down it becomes Featured's own value, default_Sort.
    sort.setSelectedSortWithValue(std::string("price_sort_v2"));
    EXPECT_EQ(sort.sSelectedTitle, "Featured");
    EXPECT_EQ(sort.sSelectedValue, "price_sort_v2");
    sort.setSelectedSortWithTitle(std::string("Newest"));
    EXPECT_EQ(sort.sSelectedValue, "new_arrivals");
    sort.setSelectedSortWithTitle(std::string("newest")); // exact comparison
    EXPECT_EQ(sort.sSelectedValue, "default_Sort");
}

TEST(FilterTermTest, SelectedIdsFollowTheDepartment) {
    auto list = KVTListOfFilters::modelObjectWithDictionary(Value::dictionary());
    // A and C give 100 and 102, and Q, the second price, gives 101. The term is the department
    // first, then the selected ids in group order, joined by dashes.
    list->filters = {group("Brand", {"A", "B", "C"}, {0, 2}), group("Price", {"P", "Q"}, {1})};
    EXPECT_EQ(FilterAPIClient::filterTerm(*list, std::string("10")), "10-100-102-101");
    EXPECT_EQ(FilterAPIClient::filterTerm(*list, std::nullopt), "100-102-101");
    // An empty department counts as a missing one; otherwise the term would begin with a stray
    // dash.
    EXPECT_EQ(FilterAPIClient::filterTerm(*list, std::string("")), "100-102-101");
    auto none = KVTListOfFilters::modelObjectWithDictionary(Value::dictionary());
    // With nothing selected the department stands alone without a trailing dash, and with no
    // department either the term is empty.
    none->filters = {group("Brand", {"A"})};
    EXPECT_EQ(FilterAPIClient::filterTerm(*none, std::string("10")), "10");
    EXPECT_EQ(FilterAPIClient::filterTerm(*none, std::nullopt), "");

    // Terms go in as one segment or one query value; a page id's link query stays a query.
    EXPECT_EQ(FilterAPIClient::filtersPath("10-20-30", false, "x"), "api/page-layout-filters/10-20-30");
    // In a search the typed text is the path segment and the filter term moves to the store
    // parameter; on a page the term itself is the segment and the last argument matters just for
    // its query.
    EXPECT_EQ(FilterAPIClient::filtersPath("20", true, "red dress"), "api/search-filters/red%20dress?store=20");
    // The slash is escaped so the term stays one segment, but the question mark is left alone
    // because it starts the page id's query.
    EXPECT_EQ(FilterAPIClient::filtersPath("a/b?c", false, ""), "api/page-layout-filters/a%2Fb?c");
    // Inside a query value the ampersand must be escaped, or x=2 would become a parameter of its
    // own. The equals sign can stay, since the first one already ended the name.
    EXPECT_EQ(FilterAPIClient::filtersPath("1&x=2", true, "a/b"), "api/search-filters/a%2Fb?store=1%26x=2");
    // A link's query less the grid's paging and sort; a picked term takes the page term's.
    const std::string link = "id.1100?sort=priceHighToLow&Take=5&skip=3&cm_mmc=spring&view=all";
    // sort, Take and skip are dropped, the capital T notwithstanding; cm_mmc and view stay in
    // their order.
    EXPECT_EQ(FilterAPIClient::filtersPath(link, false, link), "api/page-layout-filters/id.1100?cm_mmc=spring&view=all");
    EXPECT_EQ(FilterAPIClient::filtersPath("1100-9101", false, link), "api/page-layout-filters/1100-9101?cm_mmc=spring&view=all");
    // A term that brings its own query keeps it, and nothing is merged in from the page's link.
    EXPECT_EQ(FilterAPIClient::filtersPath("1100-9101?x=1", false, link), "api/page-layout-filters/1100-9101?x=1");
    // When sort was the whole query, nothing is left and the question mark goes too.
    EXPECT_EQ(FilterAPIClient::filtersPath("1100", false, "id.1100?sort=a"), "api/page-layout-filters/1100");
    // For a search the question mark is part of what the shopper typed, so it is escaped and the
    // text behind it is neither cut nor read as a query.
    EXPECT_EQ(FilterAPIClient::filtersPath("9101", true, "rings?sort=a"), "api/search-filters/rings%3Fsort=a?store=9101");
}

TEST(FilterPickerChoiceTest, TheGroupDecidesThePicker) {
    // The rows sit on both sides of the limit: 21 brands get the A-Z picker, 20 the plain list.
    // The long list also depends on the group's exact name, so Color with 30 values and lowercase
    // brand with 30 stay plain, while Departments gets its own picker at 3 values and at 40.
    struct Case {
        std::string name;
        std::size_t values;
        std::string picker;
    } cases[] = {
        {"Departments", 3, "DepartmentFilter"},     {"Departments", 40, "DepartmentFilter"},
        {"Brand", 21, "BrandSelectFilter"},          {"Brand", 20, "MultiSelectFilter"},
        {"Shop Ingredient", 21, "BrandSelectFilter"}, {"Color", 30, "MultiSelectFilter"},
        {"brand", 30, "MultiSelectFilter"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SortFilterViewController::pickerFor(*group(c.name, manyNames(c.values))), c.picker)
            << c.name << " " << c.values;
}

TEST(BrandPickerTest, BrandsFallUnderTheirFirstLetter) {
    auto picker = std::make_shared<BrandSelectFilterViewController>();
    picker->titleText = "Brand";
    // Brand 0 to Brand 18 take positions 0 to 18, so Acme is 19, apex 20, 3-Star 21 and Zenith 22.
    // The checks on the tapped value further down rely on these positions.
    auto names = manyNames(19);
    for (const char* n : {"Acme", "apex", "3-Star", "Zenith"}) names.push_back(n);
    picker->filterItemsForFilterName = group("Brand", names)->filterItems;
    picker->loadViewIfNeeded();
    // The index strip shows the whole alphabet, but sections exist just for letters that have
    // brands. 3-Star starts with no letter and gets no section here.
    EXPECT_EQ(picker->indexTitles.size(), 26u);
    EXPECT_EQ(picker->sectionTitles, (std::vector<std::string>{"A", "B", "Z"}));
    auto& table = *picker->tableView;
    // Upper and lower case share a section: Acme and apex are both under A.
    ASSERT_EQ(table.numberOfRows(0), 2);
    EXPECT_EQ(table.cellForRow({0, 0})->textLabel()->text(), "Acme");
    EXPECT_EQ(table.cellForRow({0, 1})->textLabel()->text(), "apex");
    EXPECT_EQ(table.headerTitle(2), "Z");
    // A letter without brands maps to -1 and not to a neighbouring section; Z is at position 25 in
    // the strip but is section 2 of the table.
    EXPECT_EQ(picker->sectionForSectionIndexTitle(table, "Q", 16), -1);
    EXPECT_EQ(picker->sectionForSectionIndexTitle(table, "Z", 25), 2);
    // A title that isn't in the strip can't be tapped at all. Q can be, but its -1 must leave the
    // table where it is, so no scroll is recorded until Z is tapped.
    EXPECT_FALSE(table.simulateSectionIndexTap("?"));
    EXPECT_TRUE(table.simulateSectionIndexTap("Q"));
    EXPECT_TRUE(table.scrollRecords().empty());
    EXPECT_TRUE(table.simulateSectionIndexTap("Z"));
    ASSERT_EQ(table.scrollRecords().size(), 1u);
    EXPECT_EQ(table.scrollRecords()[0].indexPath, (IndexPath{2, 0}));
    // A tap flips the value itself (the panel's own object).
    ASSERT_TRUE(table.simulateTapOnRow({0, 1}));
    // Row 1 of section A is apex, which is at position 20 of the ungrouped list, so the section
    // and row have to be mapped back to the right value.
    EXPECT_TRUE(picker->filterItemsForFilterName[20]->selected);
    EXPECT_EQ(table.cellForRow({0, 1})->accessoryType(), platform::TableViewCell::Accessory::Checkmark);
}

// The choice lives in the rows, not in their cells: a long level whose chosen
// department sits far out of sight still applies it on Done, and a tap moves
// the check off it.
TEST(DepartmentPickerTest, TheChoiceFarDownHoldsWithoutItsCell) {
    // Keeps the id and name of each report in one string, so a second report or a wrong pair shows
    // up in a single comparison.
    struct Applied : DepartmentFilterDelegate {
        std::vector<std::string> reports;
        void didApplyDepartmentFilter(const std::string&, const std::string& id, const std::string& name) override {
            reports.push_back(id + " " + name);
        }
    };
    // Without a tap, Done must report the department set beforehand, id 150 in row 50; with a tap
    // on row 2 it must report 102 instead.
    struct Case {
        std::optional<long> tap;
        std::string report;
    } cases[] = {{std::nullopt, "150 Brand 50"}, {2, "102 Brand 2"}};
    for (const auto& c : cases) {
        auto applied = std::make_shared<Applied>();
        auto walk = std::make_shared<DepartmentFilterViewController>();
        walk->titleText = "Departments";
        walk->isSearch = true; // a tap only redraws: no request
        walk->delegate = applied;
        walk->filterItemsForFilterName = group("Departments", manyNames(60))->filterItems;
        // Set before the view loads, so the choice is in place when the rows are first drawn.
        walk->selectedDepartmentId = "150";
        walk->loadViewIfNeeded();
        auto& table = *walk->tableView;
        ASSERT_EQ(table.numberOfRows(0), 60);
        // The table returns no cell for a row that isn't on screen. If row 50 were visible, the
        // case would prove nothing about a choice held without a cell.
        ASSERT_FALSE(table.cellForRow({0, 50})) << "the chosen row must start out of sight";
        if (c.tap) {
            ASSERT_TRUE(table.simulateTapOnRow({0, *c.tap}));
            EXPECT_EQ(table.cellForRow({0, *c.tap})->accessoryType(), platform::TableViewCell::Accessory::Checkmark);
            // Scrolling makes the table build the cell for row 50, and that fresh cell must come
            // up unchecked now that row 2 holds the choice.
            table.scrollToRow({0, 50}, platform::ScrollPosition::Middle, false);
            ASSERT_TRUE(table.cellForRow({0, 50}));
            EXPECT_EQ(table.cellForRow({0, 50})->accessoryType(), platform::TableViewCell::Accessory::None);
        }
        ASSERT_TRUE(walk->header->rightButton->simulateTap());
        EXPECT_EQ(applied->reports, std::vector<std::string>{c.report}) << c.report;
    }
}

class SortFilterPanelTest : public kvttest::SampleServerTest {
protected:
    void SetUp() override {
        SampleServerTest::SetUp();
        // URLManager and AlertCenter are shared by the whole process, so each test starts them
        // clean. The reset comes before setApiserver, since it would otherwise wipe the sample
        // server's address.
        URLManager::sharedInstance().reset();
        URLManager::sharedInstance().setApiserver(sampleServer().apiBase());
        platform::AlertCenter::shared().clear();
    }
    void TearDown() override {
        // Background work has to end before the shared state is reset; a late answer could
        // otherwise raise an alert or use the address while the fixture is being taken down.
        settle();
        platform::AlertCenter::shared().clear();
        URLManager::sharedInstance().reset();
        SampleServerTest::TearDown();
    }
    // ASSERT_TRUE needs a function that returns void, and a failure here leaves settle() and not
    // the test that called it.
    void settle() { ASSERT_TRUE(settleBackgroundWork()); }
    bool waitFor(const std::function<bool()>& pred) { return loop().runUntil(pred, 30); }
    // A request's busy state ends when its answer (or failure) is in.
    bool answered(platform::View& busy) {
        // The view must already be busy when this is called. One that never went busy passes at
        // once, so callers also check the requests or the new state.
        return waitFor([&] { return busy.isUserInteractionEnabled(); });
    }
    // Fetches a page from the sample server and brings up a grid for it, ready for its filter
    // button. The id may carry a link's query, as in id:1100?sort=priceHighToLow.
    std::shared_ptr<ProductCollectionViewController> grid(const std::string& id) {
        std::shared_ptr<KVTPageLayout> page;
        // The callback writes to a local variable by reference, so the wait below has to see the
        // answer before this function returns.
        KVTPageLayout::fetchPageLayout(id, std::nullopt, false, [&](std::shared_ptr<KVTPageLayout> p, bool) { page = p; });
        EXPECT_TRUE(waitFor([&] { return page != nullptr; }));
        auto g = ProductCollectionViewController::initWithModel(page, false, "", false);
        // The fixture holds the navigation controller so that it outlives this function while the
        // test works with the grid.
        nav_ = platform::NavigationController::withRoot(g);
        nav_->loadViewIfNeeded();
        g->loadViewIfNeeded();
        settle();
        if (auto banner = g->bannerWebView()) banner->simulateFinishLoad();
        // Cells on show page in the rest of the grid: let that finish first.
        EXPECT_TRUE(waitFor([&] { return !g->isFetching(); }));
        return g;
    }
    // The grid's filter button, and the panel it opened.
    std::shared_ptr<SortFilterViewController> openPanel(ProductCollectionViewController& g) {
        // Returns null when the button opened something other than the panel, which is why the
        // tests assert on the result first. Loading the view here creates the tables they tap.
        EXPECT_TRUE(g.sectionHeaderView()->button->simulateTap());
        auto panel = std::dynamic_pointer_cast<SortFilterViewController>(g.sortFilterViewController());
        if (panel) panel->loadViewIfNeeded();
        return panel;
    }
    // Finds the picker on top of the navigation controller that the panel presents. The result is
    // null when a different kind of picker is open, so a caller can try one type and then another.
    template <class Picker>
    std::shared_ptr<Picker> picker(SortFilterViewController& panel) {
        auto nav = std::dynamic_pointer_cast<platform::NavigationController>(panel.presentedViewController());
        auto p = nav ? std::dynamic_pointer_cast<Picker>(nav->topViewController()) : nullptr;
        if (p) p->loadViewIfNeeded();
        return p;
    }
    // Gives the group's row in section 1 of the panel's table; section 0 holds the sort. The
    // answer is -1 when the group isn't listed, so check it before using it as an index.
    long rowOf(SortFilterViewController& panel, const std::string& name) {
        for (std::size_t i = 0; i < panel.listOfFilters->filters.size(); ++i)
            if (panel.listOfFilters->filters[i]->filterName == name) return static_cast<long>(i);
        return -1;
    }
    // Matches both the page and the search form of the filter request by path, but returns the
    // whole target, so the query can be compared too.
    std::vector<std::string> filterRequests() {
        std::vector<std::string> out;
        for (const auto& e : sampleServer().requestLog())
            if (e.value("path", "").find("filters") != std::string::npos) out.push_back(e.value("target", ""));
        return out;
    }
    std::shared_ptr<platform::NavigationController> nav_;
};

TEST_F(SortFilterPanelTest, ApplyRefetchesTheGridWithTheChosenDepartmentBrandsAndSort) {
    auto g = grid("id:1100");
    auto panel = openPanel(*g);
    ASSERT_TRUE(panel);
    // The panel takes the bare number from the page id, without its lettered prefix.
    EXPECT_EQ(panel->selectedDepartmentId, "1100");
    EXPECT_EQ(panel->departmentBreadCrumb, "Jewelry > Rings");

    // Departments: the chain, then the sub-departments indented; a tap walks down.
    long departments = rowOf(*panel, "Departments");
    ASSERT_GE(departments, 0);
    ASSERT_TRUE(panel->filterTableView->simulateTapOnRow({1, departments}));
    auto walk = picker<DepartmentFilterViewController>(*panel);
    ASSERT_TRUE(walk);
    EXPECT_EQ(walk->header->centerButton->title(), "DEPARTMENTS");
    // Two rows of chain, Jewelry and Rings, and three sub-departments. Rings is the page's own
    // department, so it starts with the check.
    ASSERT_EQ(walk->tableView->numberOfRows(0), 5);
    EXPECT_EQ(walk->tableView->cellForRow({0, 1})->textLabel()->text(), "Rings");
    EXPECT_EQ(walk->tableView->cellForRow({0, 1})->accessoryType(), platform::TableViewCell::Accessory::Checkmark);
    EXPECT_EQ(walk->tableView->cellForRow({0, 2})->textLabel()->text(), "  Bands");
    // Opening the grid and the panel has made requests of its own; clearing the log leaves just
    // what the tap sends.
    sampleServer().clearRequestLog();
    ASSERT_TRUE(walk->tableView->simulateTapOnRow({0, 2}));
    ASSERT_TRUE(answered(*walk->view()));
    EXPECT_EQ(filterRequests(), (std::vector<std::string>{"/api/page-layout-filters/1110"}));
    ASSERT_EQ(walk->tableView->numberOfRows(0), 3); // Jewelry, Rings, Bands: no further level
    EXPECT_EQ(walk->tableView->cellForRow({0, 2})->accessoryType(), platform::TableViewCell::Accessory::Checkmark);
    // Done hands the choice to the panel, which closes the picker and fetches its filters again
    // for the new department, so the wait is on the panel's view.
    ASSERT_TRUE(walk->header->rightButton->simulateTap());
    ASSERT_TRUE(answered(*panel->view()));
    EXPECT_FALSE(panel->presentedViewController());
    // A chain row's refinement: the page id's lettered part dropped, then the row's id.
    EXPECT_EQ(panel->filterTerm, "-1110");
    EXPECT_EQ(panel->selectedDepartmentId, "1110");
    EXPECT_EQ(panel->departmentBreadCrumb, "Jewelry > Rings > Bands");

    // Two brands.
    long brands = rowOf(*panel, "Brand");
    ASSERT_GE(brands, 0);
    ASSERT_TRUE(panel->filterTableView->simulateTapOnRow({1, brands}));
    // Which picker opens depends on how many brands the catalogue has, more than 20 or not, so
    // either is accepted. Both share the base class that provides the header.
    std::shared_ptr<FilterGroupPicker> brandPicker = picker<MultiSelectFilterViewController>(*panel);
    if (!brandPicker) brandPicker = picker<BrandSelectFilterViewController>(*panel);
    ASSERT_TRUE(brandPicker);
    // These are the panel's own objects, so toggling them directly does what a tap in the picker
    // does. The shared pointers also keep the ids readable after the panel has fetched a new list.
    auto first = panel->listOfFilters->filters[static_cast<std::size_t>(brands)]->filterItems[0];
    auto second = panel->listOfFilters->filters[static_cast<std::size_t>(brands)]->filterItems[1];
    first->toggleSelected();
    second->toggleSelected();
    ASSERT_TRUE(brandPicker->header->rightButton->simulateTap());
    ASSERT_TRUE(answered(*panel->view()));
    // The leading dash from the department step is gone: the term is now rebuilt from the selected
    // department and the two ids, in list order.
    const std::string term = "1110-" + first->filterItemsIdentifier.value_or("") + "-" + second->filterItemsIdentifier.value_or("");
    EXPECT_EQ(panel->filterTerm, term);

    // A sort.
    ASSERT_TRUE(panel->filterTableView->simulateTapOnRow({0, 0}));
    auto sort = picker<SortSelectViewController>(*panel);
    ASSERT_TRUE(sort);
    ASSERT_TRUE(sort->tableView->simulateTapOnRow({0, 3}));
    ASSERT_TRUE(sort->header->rightButton->simulateTap());
    // This row writes its text to bodyLabel, so the cell's standard label has to be empty or two
    // texts would show.
    EXPECT_EQ(panel->filterTableView->cellForRow({0, 0})->textLabel()->text(), "");
    EXPECT_EQ(std::dynamic_pointer_cast<SortFilterTableViewCell>(panel->filterTableView->cellForRow({0, 0}))->bodyLabel->text(), "Newest");

    // Apply: the grid fetches the term as its page with view-all and the sort.
    sampleServer().clearRequestLog();
    ASSERT_TRUE(panel->header()->rightButton->simulateTap());
    // Waits for both signs, the new term and the end of the busy state, because the grid is ready
    // for the checks once both hold.
    ASSERT_TRUE(waitFor([&] { return g->pageLayout()->term == term && g->view()->isUserInteractionEnabled(); }));
    auto pages = sampleServer().requestsTo("/api/page-layout/" + term);
    // Exactly one page request: the department, brands and sort go out together and not as a fetch
    // for each.
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0]["target"], "/api/page-layout/" + term + "?skip=0&take=36&sort=new_arrivals&view=all");
    EXPECT_EQ(g->pageLayout()->term, term);
    EXPECT_EQ(g->kvtSortData().sSelectedValue, "new_arrivals");
    EXPECT_FALSE(g->sortFilterPopover());
}

// A campaign link that names the grid's sort: the panel's sort wins on Apply,
// and the campaign stays through a brand pick and its refetch.
TEST_F(SortFilterPanelTest, ALinksSortGivesWayToThePanelAndItsCampaignStays) {
    auto g = grid("id:1100?sort=priceHighToLow&cm_mmc=spring");
    EXPECT_EQ(g->kvtSortData().sSelectedValue, "default_Sort") << "the link's sort never went out";
    auto panel = openPanel(*g);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->selectedDepartmentId, "1100");
    ASSERT_TRUE(panel->filterTableView->simulateTapOnRow({0, 0}));
    auto sort = picker<SortSelectViewController>(*panel);
    ASSERT_TRUE(sort);
    ASSERT_TRUE(sort->tableView->simulateTapOnRow({0, 5})); // price-low-to-high
    ASSERT_TRUE(sort->header->rightButton->simulateTap());
    // Cleared after the sort was picked, so the single page request counted below is the one Apply
    // made.
    sampleServer().clearRequestLog();
    ASSERT_TRUE(panel->header()->rightButton->simulateTap());
    // No new department or brand was picked, so the page term can't show that the answer is in;
    // the grid's own fetching and busy flags are used instead.
    ASSERT_TRUE(waitFor([&] { return !g->isFetching() && g->view()->isUserInteractionEnabled(); }));
    auto pages = sampleServer().requestsUnder("/api/page-layout/");
    ASSERT_EQ(pages.size(), 1u);
    // The panel's sort takes the place of the one in the link instead of being added beside it,
    // and cm_mmc follows the grid's own parameters.
    EXPECT_EQ(pages[0]["target"], "/api/page-layout/id.1100?skip=0&take=36&sort=priceLowtoHigh&view=all&cm_mmc=spring");
    EXPECT_EQ(g->kvtSortData().sSelectedValue, "priceLowtoHigh");
    // The grid loads further products in the background after the page arrives. Those requests
    // must have gone out before the log is searched for the link's old sort.
    settle();
    for (const auto& next : sampleServer().requestsUnder("/api/product/list/"))
        EXPECT_EQ(next["target"].get<std::string>().find("priceHighToLow"), std::string::npos) << next["target"];

    // A brand: its filters and the grid after Apply keep the campaign.
    if (auto banner = g->bannerWebView()) banner->simulateFinishLoad();
    panel = openPanel(*g);
    ASSERT_TRUE(panel);
    long brands = rowOf(*panel, "Brand");
    ASSERT_GE(brands, 0);
    auto brand = panel->listOfFilters->filters[static_cast<std::size_t>(brands)]->filterItems[0];
    brand->toggleSelected();
    sampleServer().clearRequestLog();
    // Calls the picker's delegate method directly with section 1 and the brand's row, so no picker
    // has to be opened for the refetch.
    panel->didApplyFilterIndexPath({1, brands});
    ASSERT_TRUE(answered(*panel->view()));
    const std::string term = "1100-" + brand->filterItemsIdentifier.value_or("");
    // The panel's term has no query; the campaign is added when the request path is built, with
    // the link's sort left out.
    EXPECT_EQ(panel->filterTerm, term);
    EXPECT_EQ(filterRequests(), std::vector<std::string>{"/api/page-layout-filters/" + term + "?cm_mmc=spring"});
    sampleServer().clearRequestLog();
    ASSERT_TRUE(panel->header()->rightButton->simulateTap());
    ASSERT_TRUE(waitFor([&] { return !g->isFetching() && g->view()->isUserInteractionEnabled(); }));
    pages = sampleServer().requestsUnder("/api/page-layout/");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0]["target"], "/api/page-layout/" + term + "?skip=0&take=36&sort=priceLowtoHigh&view=all&cm_mmc=spring");
    // The page keeps the link's full query in its term, old sort included, while the request above
    // was sent with the panel's sort. The two must not be confused when the grid is fetched again.
    EXPECT_EQ(g->pageLayout()->term, term + "?sort=priceHighToLow&cm_mmc=spring");
}

TEST_F(SortFilterPanelTest, CancelAndBackChangeNothing) {
    auto g = grid("id:1100");
    // Kept for comparison after Cancel: the same products in the same order must still be there.
    auto before = g->dataObjects();
    auto panel = openPanel(*g);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->filterTableView->simulateTapOnRow({1, rowOf(*panel, "Departments")}));
    auto walk = picker<DepartmentFilterViewController>(*panel);
    ASSERT_TRUE(walk->header->leftButton->simulateTap());
    // The term is still the page's own id, its colon written as a dot; walking into the department
    // picker and back out has not touched it.
    EXPECT_EQ(panel->filterTerm, "id.1100");
    sampleServer().clearRequestLog();
    ASSERT_TRUE(panel->header()->leftButton->simulateTap());
    settle();
    EXPECT_FALSE(g->sortFilterPopover());
    EXPECT_EQ(g->dataObjects().size(), before.size());
    EXPECT_TRUE(g->dataObjects() == before);
    // Other requests may be in the log; what must not be there is another fetch of the page.
    EXPECT_TRUE(sampleServer().requestLog().empty() || sampleServer().requestsTo("/api/page-layout/id.1100").empty());
}

TEST_F(SortFilterPanelTest, AFailedRequestKeepsEveryList) {
    auto g = grid("id:1100");
    auto panel = openPanel(*g);
    ASSERT_TRUE(panel);
    // Holds the same list object as the panel. The check after the failure compares pointers, so
    // even an equal copy put in its place would fail.
    auto filters = panel->listOfFilters;
    auto chain = panel->categoryChain;
    long brands = rowOf(*panel, "Brand");
    filters->filters[static_cast<std::size_t>(brands)]->filterItems[0]->toggleSelected();
    // The server is switched after the grid and panel have loaded, because those need real
    // answers. No server is expected on this local port, so the next request fails.
    URLManager::sharedInstance().setApiserver(std::string("https://127.0.0.1:1"));
    panel->didApplyFilterIndexPath({1, brands});
    // The panel must be busy as soon as the call returns; otherwise the wait below would pass
    // without having waited for the failure.
    EXPECT_FALSE(panel->view()->isUserInteractionEnabled());
    ASSERT_TRUE(answered(*panel->view()));
    EXPECT_TRUE(panel->view()->isUserInteractionEnabled());
    EXPECT_EQ(panel->listOfFilters, filters);
    EXPECT_EQ(panel->categoryChain.size(), chain.size());
    // The shopper's pick survives the failure, so it doesn't have to be made again before another
    // try.
    EXPECT_TRUE(filters->filters[static_cast<std::size_t>(brands)]->filterItems[0]->selected);
    ASSERT_EQ(platform::AlertCenter::shared().visible().size(), 1u);

    // A department level that fails keeps the level and the choice.
    platform::AlertCenter::shared().clear();
    // The first alert was cleared just before, so the single alert counted at the end belongs to
    // this second failure.
    ASSERT_TRUE(panel->filterTableView->simulateTapOnRow({1, rowOf(*panel, "Departments")}));
    auto walk = picker<DepartmentFilterViewController>(*panel);
    long rows = walk->tableView->numberOfRows(0);
    // Row 2 is the first sub-department, and tapping it asks for its level. When that fails, the
    // rows, the selected id and the check on Rings in row 1 must be as they were.
    ASSERT_TRUE(walk->tableView->simulateTapOnRow({0, 2}));
    ASSERT_TRUE(answered(*walk->view()));
    EXPECT_EQ(walk->tableView->numberOfRows(0), rows);
    EXPECT_EQ(walk->selectedDepartmentId, "1100");
    EXPECT_EQ(walk->tableView->cellForRow({0, 1})->accessoryType(), platform::TableViewCell::Accessory::Checkmark);
    EXPECT_EQ(platform::AlertCenter::shared().visible().size(), 1u);
}

} // namespace
