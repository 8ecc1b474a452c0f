// The side menu in the running app against the sample server: the SHOP
// drill-down, the vertical tabs and their menus, the Pellix branch.
#include <gtest/gtest.h>

#include <functional>

#include "Foundation/UIColor+HexString.h"
#include "Model/KVTDrillDown.h"
#include "Model/KVTPageLayout.h"
#include "Platform/Core/ValueJson.h"
#include "Platform/UI/ScreenDump.h"
#include "Shell/AppMode.h"
#include "Platform/Core/Device.h"
#include "Platform/Services/TagManager.h"
#include "SharedSources/Features/ProductGrid/Grid/ProductCollectionViewController.h"
#include "Shell/DDTableViewCell.h"
#include "Shell/DetailMenuTableViewController.h"
#include "Shell/MenuViewController.h"
#include "Shell/MenuViewHelper.h"
#include "Shell/PellixHelper.h"
#include "Shell/PushController.h"
#include "Shell/ShopMenuTableViewController.h"
#include "Shell/WebViewController.h"
#include "ShellFixture.h"

namespace shelltest {
namespace {

using platform::IndexPath;
using platform::Value;
using Rows = std::vector<std::string>;

// Each test starts from a launched app whose start-up traffic has ended, with the root, health and
// Pellix levels already in MenuViewData. The menu data and the shared shop controller are
// process-wide, so SetUp and TearDown clear them around each test.
class SideMenuTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The reset has to come before launch(). Otherwise a level left by an earlier test could
        // satisfy the wait on kPellixLevelKey below before this app has built its own tree.
        MenuViewData::sharedInstance().reset();
        app = launch();
        settleStartUp(app);
        loop().advanceBy(1.0); // the init page leaves the cookies the link tags need
        ASSERT_TRUE(waitFor([&] { return !app->mInitWebView()->isLoading(); }));
        ASSERT_TRUE(waitFor([] {
            return MenuViewData::sharedInstance().structure()->count(MenuViewData::kPellixLevelKey) > 0;
        })) << "the health level and the Pellix menu behind the root";
        // Requests still running after the waits are finished here, so they don't mix with the
        // tags and pages a test counts.
        drainNetwork();
    }
    void TearDown() override {
        // The shared controller is dropped before the base class tears down, so the next test
        // can't pick up this test's menu through shared().
        ShopMenuTableViewController::setShared(nullptr);
        ShellTest::TearDown();
    }

    // rightRevealToggle works both ways, so call this only while the menu is closed; a second call
    // in a row would close it and fail the position check. The cast gives null if the right side
    // holds another controller, and callers that use the result assert it.
    std::shared_ptr<MenuViewController> openMenu() {
        auto reveal = app->slidemenuViewController();
        reveal->rightRevealToggle(false);
        EXPECT_EQ(reveal->frontViewPosition(), platform::FrontViewPosition::LeftSide);
        return std::dynamic_pointer_cast<MenuViewController>(reveal->rightViewController());
    }
    // Any position other than Left counts as open, so a wait for !menuOpen() ends only when the
    // front view is fully back.
    bool menuOpen() { return app->slidemenuViewController()->frontViewPosition() != platform::FrontViewPosition::Left; }

    // The titles on screen, checked against what the table and the menu hold.
    Rows rows(platform::TableView& table) {
        // A row without a DDTableViewCell yields a placeholder instead of a crash, so it shows up
        // as a readable mismatch in the list comparison. Divider rows yield an empty title, which
        // is why the expected lists contain "".
        Rows out;
        const long count = table.numberOfRows(0);
        for (long r = 0; r < count; ++r) {
            auto cell = std::dynamic_pointer_cast<DDTableViewCell>(table.cellForRow(IndexPath::forRow(r, 0)));
            out.push_back(cell ? cell->title()->text() : "<no cell>");
        }
        return out;
    }
    // Comparing the number of titles with displayedChildren catches a table that wasn't reloaded
    // after the data changed, which a check of either side alone would miss.
    Rows shopRows() {
        auto shop = ShopMenuTableViewController::shared();
        auto titles = rows(*shop->tableView());
        EXPECT_EQ(titles.size(), shop->displayedChildren().size());
        return titles;
    }
    // Draining the network means that a level which had to be fetched is in place on return. A
    // test that must look at the menu while the fetch is running has to tap the table itself. A
    // failed ASSERT leaves only this helper, not the calling test.
    void tapShop(long row) {
        ASSERT_TRUE(ShopMenuTableViewController::shared()->tableView()->simulateTapOnRow(IndexPath::forRow(row, 0)));
        drainNetwork();
    }
    std::shared_ptr<platform::NavigationController> shopNav() {
        return std::dynamic_pointer_cast<platform::NavigationController>(app->mTabBarController()->viewControllers()[0]);
    }
    // The data layer is read only after the tag manager has gone idle, since pushes may still be
    // queued. The category comparison is case-sensitive: "RE:Menu" from a row is kept, while
    // "RE:menu", sent when the menu closes, is dropped.
    std::vector<Value> metricPushes() {
        platform::TagManager::shared().waitUntilIdle();
        std::vector<Value> out;
        for (const auto& p : platform::TagManager::shared().dataLayer().pushes())
            // Menu rows' events; the page screens send their own.
            if (p.objectOrNilForKey("event").asString() == "metric" &&
                p.objectOrNilForKey("metrics_event_category").asString().rfind("RE:", 0) == 0 &&
                p.objectOrNilForKey("metrics_event_category").asString() != "RE:menu")
                out.push_back(p);
        return out;
    }

    std::shared_ptr<AppDelegate> app;
};

// The tests tap by position in this list, and the divider at row 1 counts: Jewelry is row 2, Home
// is row 3 and Health & Fitness is row 7.
const Rows kRoot{"Today's Special", "", "Jewelry", "Home", "Kitchen", "Beauty", "Fashion", "Health & Fitness", "My Show Reminders"};
// An opened level keeps its own category as row 0, so its children start at row 1; Vitamins &
// Supplements is row 2 here.
const Rows kHealth{"Health & Fitness", "Fitness Gear", "Vitamins & Supplements", "Personal Care", "",
                   "Shop All Health & Fitness", "New Arrivals"};

// This is one continuous walk: each tap uses row numbers from the level the previous tap left
// open, so adding or removing a step shifts the ones after it.
TEST_F(SideMenuTest, DrillDownThreeLevelsBackUpResetAndOpenAGridFromALeaf) {
    auto menu = openMenu();
    ASSERT_TRUE(menu);
    auto shop = ShopMenuTableViewController::shared();
    ASSERT_TRUE(shop);
    EXPECT_EQ(shopRows(), kRoot);
    // The selected section is the index of the last header row: -1 at the root with no header, 0
    // with one ancestor on top, 1 with two and 2 with three.
    EXPECT_EQ(shop->selectedCategorySection(), -1);
    EXPECT_EQ(shop->versionLabel()->text(), MenuViewHelper::versionLabel());
    EXPECT_EQ(shop->screenNameForDump().substr(0, 31), "0:Today's Special | 2:Jewelry |") << "no divider listed";
    const std::size_t pagesBefore = shopNav()->viewControllers().size();

    // Down: health and fitness (known since start-up), its header cell slides to the top.
    auto healthCell = shop->tableView()->cellForRow(IndexPath::forRow(7, 0));
    // The cell was fetched before this tap so that its pointer can be compared afterwards. Equal
    // titles would not show whether row 7 moved to row 0 or a new cell was made.
    tapShop(7);
    EXPECT_EQ(shopRows(), kHealth);
    EXPECT_EQ(shop->selectedCategorySection(), 0);
    EXPECT_EQ(shop->tableView()->cellForRow(IndexPath::forRow(0, 0)), healthCell) << "the same cell moved";
    auto header = std::dynamic_pointer_cast<DDTableViewCell>(healthCell);
    EXPECT_EQ(header->title()->textColor(), UIColor::colorWithHexString("#00a3e0"));
    EXPECT_FALSE(header->blueBarView()->isHidden());
    EXPECT_TRUE(menuOpen());
    EXPECT_GT(shopNav()->viewControllers().size(), pagesBefore) << "on a tablet the category's page opens behind";

    // Down: vitamins and supplements shows the Pellix menu.
    tapShop(2);
    // Two headers now take rows 0 and 1, so the children begin at row 2 and Ingredients is row 3,
    // the next one tapped.
    EXPECT_EQ(shopRows(), (Rows{"Health & Fitness", "Vitamins & Supplements", "Shop By Need", "Ingredients", "All Pellix"}));
    EXPECT_EQ(shop->selectedCategorySection(), 1);

    // Down: ingredients, three levels below the root.
    tapShop(3);
    EXPECT_EQ(shopRows(), (Rows{"Health & Fitness", "Vitamins & Supplements", "Ingredients", "A-C", "D-L", "M-Z"}));
    EXPECT_EQ(shop->selectedCategorySection(), 2);

    // Back up to the first ancestor.
    tapShop(0);
    // Tapping header row 0 skips the level in between: the list goes from three headers straight
    // back to one, and the siblings of Vitamins & Supplements return.
    EXPECT_EQ(shopRows(), kHealth);
    EXPECT_EQ(shop->selectedCategorySection(), 0);

    // SHOP chosen again resets the tree; chosen at the root it changes nothing.
    ASSERT_TRUE(menu->tabBar()->simulateTapOnRow(IndexPath::forRow(0, 0)));
    EXPECT_EQ(shopRows(), kRoot);
    EXPECT_EQ(shop->selectedCategorySection(), -1);
    // Equal titles would also pass after a needless reload, so the table's reload count is
    // compared as well.
    const int reloads = shop->tableView()->reloadCount();
    menu->tabBar()->simulateTapOnRow(IndexPath::forRow(0, 0));
    EXPECT_EQ(shopRows(), kRoot);
    EXPECT_EQ(shop->tableView()->reloadCount(), reloads);
    EXPECT_TRUE(metricPushes().empty()) << "opening levels sends no tag";

    // Levels fetched on the way: jewelry, then rings.
    tapShop(2);
    // tapShop has already drained the network, so the fetch flag must be down again by now; a flag
    // left up would mean the answer was never taken in.
    EXPECT_FALSE(shop->isFetching());
    EXPECT_EQ(shopRows(), (Rows{"Jewelry", "Rings", "Necklaces", "Earrings", "", "Shop All Jewelry", "New Arrivals"}));
    tapShop(1);
    EXPECT_EQ(shopRows(), (Rows{"Jewelry", "Rings", "Bands", "Solitaires", "Stackables"}));
    EXPECT_EQ(shop->selectedCategorySection(), 1);
    EXPECT_TRUE(shop->view()->isUserInteractionEnabled());

    // Bands has no level below: it is a leaf that opens its grid and closes the menu.
    tapShop(2);
    // The grid controller can be on top before its page layout has arrived, so the condition
    // checks both and is polled. A layout without a term counts as not ready.
    auto bandsGrid = [&] {
        auto grid = std::dynamic_pointer_cast<ProductCollectionViewController>(shopNav()->topViewController());
        return grid && grid->pageLayout() && grid->pageLayout()->term.value_or("").find("1110") != std::string::npos;
    };
    ASSERT_TRUE(waitFor(bandsGrid)) << "the grid of Bands on top";
    EXPECT_FALSE(menuOpen());
    const auto log = sampleServer().requestLog();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const nlohmann::json& r) {
        const std::string path = r.value("path", "");
        // Requiring position 0 ties the match to the start of the path, so an address that merely
        // contains the layout route further on doesn't count.
        return path.find("/api/page-layout/") == 0 && path.find("1110") != std::string::npos;
    })) << "the grid of Bands";
    EXPECT_EQ(collectorTagsWith("Menu-_-Rings-_-Bands"), 1u);
    auto pushes = metricPushes();
    // Exactly one push is expected for the whole walk. The action is the parent level and the
    // label is the tapped row, both in lower case: Rings and Bands become "rings" and "bands".
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes[0].objectOrNilForKey("metrics_event_category").asString(), "RE:Menu");
    EXPECT_EQ(pushes[0].objectOrNilForKey("metrics_event_action").asString(), "rings");
    EXPECT_EQ(pushes[0].objectOrNilForKey("metrics_event_label").asString(), "bands");
    EXPECT_EQ(shopRows(), (Rows{"Jewelry", "Rings", "Bands", "Solitaires", "Stackables"})) << "the level stays open";
}

// A level that can't be fetched must not leave the shopper stuck: the row is treated as a leaf,
// its page opens, and the menu takes touches again.
TEST_F(SideMenuTest, AFailedLevelFetchOpensTheRowsPageAndClosesTheMenu) {
    openMenu();
    auto shop = ShopMenuTableViewController::shared();
    const std::size_t pagesBefore = shopNav()->viewControllers().size();
    const std::string api = URLManager::sharedInstance().apiserver().value_or("");
    // Only the API server is pointed at a local port where the fetch is expected to fail.
    // URLManager is shared, so the old value is put back once the menu has closed and before the
    // remaining requests are drained.
    URLManager::sharedInstance().setApiserver("https://127.0.0.1:9");
    tapShop(3);
    ASSERT_TRUE(waitFor([&] { return !menuOpen(); })) << "the menu closes as for a level without rows";
    URLManager::sharedInstance().setApiserver(api);
    drainNetwork();
    EXPECT_EQ(shopRows(), kRoot);
    // Row 3 is Home. After the failure it is marked as having no children, in line with the root
    // level still being shown.
    EXPECT_FALSE(MenuViewData::sharedInstance().rowAt(3)->doesChildExist);
    EXPECT_TRUE(shop->view()->isUserInteractionEnabled());
    EXPECT_GT(shopNav()->viewControllers().size(), pagesBefore) << "the row's page opened";
}

// A row that opens its page at once, before the menu has closed.
TEST_F(SideMenuTest, TodaysSpecialOpensAPageThatTakesTouches) {
    openMenu();
    tapShop(0);
    // Moving the loop's clock on gives the closing of the menu time to finish before the position
    // and the touches are checked.
    loop().advanceBy(1.0);
    EXPECT_FALSE(menuOpen());
    auto top = shopNav()->topViewController();
    ASSERT_TRUE(top);
    // The page inside the product screen's container takes the shopper's touch.
    std::function<std::shared_ptr<platform::WebView>(const std::shared_ptr<platform::View>&)> findWeb =
        [&](const std::shared_ptr<platform::View>& v) -> std::shared_ptr<platform::WebView> {
        // The search is depth first and tests the view itself before its subviews, so it returns
        // the first web view on the way down, or null. It is held in a std::function because the
        // lambda has to call itself.
        if (auto web = std::dynamic_pointer_cast<platform::WebView>(v)) return web;
        for (const auto& sub : v->subviews())
            if (auto web = findWeb(sub)) return web;
        return nullptr;
    };
    auto web = findWeb(top->view());
    ASSERT_TRUE(web);
    EXPECT_TRUE(web->receivesTouches());
    shopNav()->popViewController(false);
    EXPECT_TRUE(shopNav()->topViewController()->view()->receivesTouches()) << "the page under it, once back";
}

TEST_F(SideMenuTest, ALevelAnswerForAnOlderTreeLeavesTheMenuOnTheNewerOne) {
    openMenu();
    auto shop = ShopMenuTableViewController::shared();
    auto oldRows = shop->categories();
    // The table is tapped directly, since tapShop would drain the network and the answer would be
    // in before the tree could be rebuilt.
    ASSERT_TRUE(shop->tableView()->simulateTapOnRow(IndexPath::forRow(2, 0)));
    EXPECT_TRUE(shop->isFetching());
    MenuViewData::sharedInstance().initializeSlideMenu(); // a newer root build while jewelry is on its way
    drainNetwork();
    EXPECT_FALSE(shop->isFetching());
    EXPECT_NE(shop->categories(), oldRows);
    // The controller must show the list MenuViewData holds now. Had it kept the list from before
    // the rebuild, rows and data would belong to different trees.
    EXPECT_EQ(shop->categories(), MenuViewData::sharedInstance().categories());
    EXPECT_EQ(shopRows(), kRoot);
    EXPECT_EQ(shop->selectedCategorySection(), -1);
    EXPECT_EQ(MenuViewData::sharedInstance().structure()->count(MenuViewData::levelKey(2)), 0u) << "nothing written";
    // Tapping the same row again proves that the dropped answer left nothing blocked: Jewelry can
    // still be fetched and opened in the new tree.
    tapShop(2);
    EXPECT_EQ(shopRows(), (Rows{"Jewelry", "Rings", "Necklaces", "Earrings", "", "Shop All Jewelry", "New Arrivals"}));
}

TEST_F(SideMenuTest, VerticalTabsShowTheirMenusAndFollowTheirLinks) {
    auto menu = openMenu();
    auto bar = menu->tabBar();
    Rows titles;
    for (const auto& item : bar->items()) titles.push_back(item->title());
    EXPECT_EQ(titles, (Rows{"SHOP", "WATCH", "ARCADE", "COMMUNITY", "BLOGS", "HELP"}));
    auto first = std::dynamic_pointer_cast<FSVerticalTabBarButton>(bar->cellForRow(IndexPath::forRow(0, 0)));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isSelected());
    EXPECT_TRUE(first->textLabel()->isHighlighted());
    EXPECT_EQ(first->textLabel()->highlightedTextColor(), platform::Color::white());
    EXPECT_EQ(first->selectedBackgroundView()->backgroundColor(), UIColor::colorWithHexString("#00a3e0"));
    EXPECT_EQ(menu->headerView()->frame(), (platform::Rect{0, 0, platform::Device::current().screenBounds().width, 62}));

    // Names and links are parallel lists in row order, so the first name of a tab belongs to its
    // first link. Tab 0 is absent because SHOP shows the drill-down table instead of a detail
    // menu.
    struct Tab {
        long index;
        Rows names;
        Rows links;
    } tabs[] = {{1, {"KVT Live", "KVT2 Live", "Program Guide", "Recently On Air"}, {"KVT", "KVT2", "ProgramGuide", "recentlyonair"}},
                {2, {"Play & Win"}, {"arcade"}},
                {3, {"Reviews", "Forums"}, {"community/reviews", "community/forums"}},
                {4, {"Style Notes", "In the Kitchen"}, {"style-notes", "in-the-kitchen"}},
                {5, {"Customer Service", "Shipping", "Returns", "Debug"}, {"help", "help/shipping", "help/returns", "DebugView"}}};
    auto shopView = ShopMenuTableViewController::shared()->view();
    for (const auto& tab : tabs) {
        ASSERT_TRUE(bar->simulateTapOnRow(IndexPath::forRow(tab.index, 0)));
        auto detail = std::dynamic_pointer_cast<DetailMenuTableViewController>(menu->selectedViewController());
        ASSERT_TRUE(detail) << tab.index;
        EXPECT_EQ(detail->view()->frame().x, 111);
        EXPECT_EQ(detail->view()->frame().y, 63);
        EXPECT_EQ(detail->view()->superview(), menu->view());
        EXPECT_FALSE(shopView->superview()) << "the previous menu's view is removed";
        EXPECT_EQ(rows(*detail->tableView()), tab.names);
        Rows links;
        for (const auto& row : detail->mTableData()) links.push_back(row->link.value_or(""));
        EXPECT_EQ(links, tab.links);
    }
    // The loop ended on index 5, so the selected controller is the one for HELP. It is kept to
    // check that tapping HELP again leaves the same object selected.
    auto help = std::dynamic_pointer_cast<DetailMenuTableViewController>(menu->selectedViewController());
    // The Debug row is part of the table's data, so it appeared in the names compared above; it is
    // only its cell that is hidden, and the screen dump must leave it out.
    EXPECT_TRUE(help->tableView()->cellForRow(IndexPath::forRow(3, 0))->isHidden()) << "debug row until the code was typed";
    EXPECT_EQ(help->screenNameForDump(), "0:Customer Service | 1:Shipping | 2:Returns") << "nothing hidden is listed";
    bar->simulateTapOnRow(IndexPath::forRow(5, 0));
    EXPECT_EQ(menu->selectedViewController(), help) << "HELP again changes nothing";

    // A link opens its page in the selected tab and closes the menu; its tag keeps its spaces.
    ASSERT_TRUE(help->tableView()->simulateTapOnRow(IndexPath::forRow(0, 0)));
    drainNetwork();
    EXPECT_FALSE(menuOpen());
    auto page = std::dynamic_pointer_cast<WebViewController>(shopNav()->topViewController());
    ASSERT_TRUE(page);
    // The row holds the relative link "help", which is resolved against the API base before the
    // page loads.
    EXPECT_EQ(page->mURL(), sampleServer().apiBase() + "/help");
    EXPECT_EQ(collectorTagsWith("Menu-_-Customer%20Service"), 1u);
    auto pushes = metricPushes();
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes[0].objectOrNilForKey("metrics_event_category").asString(), "RE:Menu");

    // The header's close button closes the menu through the reveal container.
    openMenu();
    ASSERT_TRUE(menu->headerView()->closeWithImageButton()->simulateTap());
    EXPECT_FALSE(menuOpen());
}

TEST_F(SideMenuTest, PellixRowsAppearAfterAPellixPageWasOpened) {
    // The taxonomy id has to be known before the page is opened, because the Pellix branch depends
    // on the opened page matching it.
    Settings::sharedInstance().setPellixTaxonomyIds(std::vector<std::string>{"HF0035"});
    openMenu();
    auto shop = ShopMenuTableViewController::shared();
    EXPECT_EQ(shopRows(), kRoot);
    // The menu is closed with the same toggle, so that the next openMenu() really opens it.
    app->slidemenuViewController()->rightRevealToggle(false);

    // The argument carries a query after the id, and the page must still be recognised as HF0035.
    PushController::layoutOrGrid("HF0035?view=all");
    drainNetwork();
    ASSERT_TRUE(PellixHelper::showPellix());
    openMenu();
    // The menu opens two levels down without any tap, with both ancestors as headers, just as it
    // looks after drilling down by hand.
    EXPECT_EQ(shopRows(), (Rows{"Health & Fitness", "Vitamins & Supplements", "Shop By Need", "Ingredients", "All Pellix"}));
    EXPECT_EQ(shop->selectedCategorySection(), 1);
    EXPECT_TRUE(shop->isShowingPellixMenu());

    // Inside the branch the levels open as anywhere else.
    tapShop(3);
    EXPECT_EQ(shopRows(), (Rows{"Health & Fitness", "Vitamins & Supplements", "Ingredients", "A-C", "D-L", "M-Z"}));
    // Row 3 is now A-C, because the three headers take rows 0 to 2. It becomes the fourth header,
    // followed by its own children.
    tapShop(3);
    EXPECT_EQ(shopRows(), (Rows{"Health & Fitness", "Vitamins & Supplements", "Ingredients", "A-C", "Biotin", "Calcium",
                                "Collagen"}));
}

// Thousands of departments: the dump names the rows in sight and counts the
// rest, however far it is scrolled, and `menu row` reaches a row far below.
TEST_F(SideMenuTest, ALongMenuDumpsTheRowsInSightAndReachesARowFarBelow) {
    // The tree is built in memory, as this test needs far more rows than the real start-up menu
    // has. Each department shares one link, so any of them opens the same level.
    nlohmann::json departments = nlohmann::json::array();
    for (int i = 1; i <= 3000; ++i)
        departments.push_back({{"Name", "Department " + std::to_string(i)}, {"Type", "Content"}, {"Link", "id:1000"},
                               {"CmTag", "Menu-_-Shop-_-D" + std::to_string(i)}, {"SubMenu", nlohmann::json::array()}});
    const nlohmann::json root{{"Menu", {{{"Name", "Shop"}, {"SubMenu", departments}}}}};
    MenuViewData::sharedInstance().populateCategories(*KVTDrillDown::modelObjectWithDictionary(platform::fromJson(root)), -1);
    ASSERT_TRUE(appmode::runStep("menu open").ok);
    auto shop = ShopMenuTableViewController::shared();
    auto table = shop->tableView();
    // The 3000 departments follow Today's Special and the divider, so Department n sits at table
    // row n + 1 and the last row is 3001.
    ASSERT_EQ(table->numberOfRows(0), 3002);

    // Rows by their table row; the divider (row 1) is neither named nor counted.
    auto expectLine = [&](const std::string& first, const std::string& last) {
        // Only the start and the end of the line are compared. std::min keeps the subtraction from
        // wrapping round when the line is shorter than the expected ending; substr then starts at
        // 0 and the mismatch is reported normally.
        const std::string line = shop->screenNameForDump();
        EXPECT_EQ(line.substr(0, first.size()), first) << line;
        EXPECT_EQ(line.substr(line.size() - std::min(line.size(), last.size())), last) << line;
    };
    // Rows 0 to 21 are in sight. Row 21 is Department 20, which leaves 3001 - 21 = 2980 rows
    // below.
    expectLine("0:Today's Special | 2:Department 1 | 3:Department 2 |", "| 21:Department 20 (2980 more rows out of sight below)");
    table->scrollToRow(IndexPath::forRow(1500, 0), platform::ScrollPosition::Top, false);
    // Rows 1500 to 1521 are in sight. Above them lie 1500 rows less the divider, so 1499; below
    // them lie 3001 - 1521 = 1480.
    expectLine("1500:Department 1499 | 1501:Department 1500 |",
               "| 1521:Department 1520 (1499 more rows out of sight above, 1480 below)");
    const std::string screen = platform::describeScreen();
    // The whole screen description has to stay short however many rows the menu holds; listing
    // each department would go far past this limit.
    EXPECT_LT(screen.size(), 8000u) << screen;

    ASSERT_TRUE(appmode::runStep("menu row 2501").ok);
    drainNetwork();
    // Row 2501 is Department 2500. Its link is answered with the same children as Jewelry, under
    // the tapped row's own name as header.
    EXPECT_EQ(shopRows(), (Rows{"Department 2500", "Rings", "Necklaces", "Earrings", "", "Shop All Jewelry", "New Arrivals"}));
}

} // namespace
} // namespace shelltest
