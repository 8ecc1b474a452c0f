// The side menu's rows and tree, the menu-tab helpers, the debug access code
// and the recent searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "Foundation/KVTNetworkingManager.h"
#include "Foundation/URLManager.h"
#include "Model/KVTCategory.h"
#include "Model/KVTDrillDown.h"
#include "Model/KVTListOfFilters.h"
#include "Platform/Core/Configuration.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Core/ValueJson.h"
#include "Shell/MenuViewData.h"
#include "Shell/MenuViewHelper.h"
#include "support/SampleServer.h"

namespace {

using platform::Value;

// Feeds navigation answers, written as JSON or fetched from the sample server, to the shared menu
// data and reads back the tree it builds. The tree is a flat list of rows plus a map from a
// level's key to the row numbers shown there. The key of a child level is its parent's row number
// as text, so an entry of one level opens the next. Background fetches write into the same tree,
// which is why the tests wait or drain before they check or reset it. The last tests turn to the
// menu tabs, the debug code and the search history.
std::shared_ptr<KVTDrillDown> answer(const nlohmann::json& json) {
    return KVTDrillDown::modelObjectWithDictionary(platform::fromJson(json));
}

// Without children the entry gets an empty SubMenu array, which makes it a leaf. The nested braces
// become a JSON object because each inner pair starts with a string.
nlohmann::json sub(const std::string& name, const std::string& link, nlohmann::json children = nlohmann::json::array()) {
    return {{"Name", name}, {"Type", "Grid"}, {"Link", link}, {"CmTag", "Menu-_-T-_-" + name}, {"SubMenu", children}};
}

std::vector<std::string> names(const MenuViewData& data, const std::vector<std::string>& indexes) {
    std::vector<std::string> out;
    for (const auto& i : indexes) {
        auto row = data.rowAt(std::stol(i));
        out.push_back(row ? row->displayName.value_or("?") : "<none>");
    }
    return out;
}

// Gives an empty list both for a key that is absent and for a level without rows, so a test that
// needs the difference also has to look the key up in structure().
std::vector<std::string> level(const MenuViewData& data, const std::string& key) {
    auto it = data.structure()->find(key);
    if (it == data.structure()->end() || !it->second.forwardIndex) return {};
    return *it->second.forwardIndex;
}

class SideMenuDataTest : public kvttest::SampleServerTest {
protected:
    void SetUp() override {
        SampleServerTest::SetUp();
        // drain() waits for the GET client's queue on the main thread, so the
        // user agent must be known before a request is built (as after launch).
        KVTNetworkingManager::setSharedUserAgent("KVTTestAgent/1.0");
        URLManager::sharedInstance().setApiserver(sampleServer().apiBase());
        MenuViewData::sharedInstance().reset();
    }
    // Draining comes first: an answer still in flight could otherwise write rows into the tree
    // after it was reset.
    void TearDown() override {
        drain();
        MenuViewData::sharedInstance().reset();
        SampleServerTest::TearDown();
    }
    // A failed assertion in here is recorded but returns only from drain(), so the calling test
    // carries on.
    void drain() { ASSERT_TRUE(settleBackgroundWork()); }
    MenuViewData& data() { return MenuViewData::sharedInstance(); }
};

TEST_F(SideMenuDataTest, RootBuildPutsTodaysSpecialFirstThenHeaderLinksAndTheShopDepartments) {
    auto root = answer({{"Menu",
                         {{{"Name", "Shop"}, {"SubMenu", {sub("Jewelry", "id:1000"), sub("Health", "hf"), sub("Home", "id:2000")}}},
                          {{"Name", "Deals"}, {"DisplayType", "headerlink"}, {"Type", "Grid"}, {"Link", "deals"},
                           {"SubMenu", nlohmann::json::array()}},
                          {{"Name", "HELP"}, {"SubMenu", {sub("FAQ", "faq")}}}}}});
    // The -1 asks for the root, whose level is stored under "0". Rows 0 and 1, Today's Special and
    // the divider, are not in the answer but added by the build; 2 to 4 are the Shop's departments
    // and 5 is the header link. HELP is neither, so it adds no row.
    data().populateCategories(*root, -1);
    EXPECT_EQ(level(data(), "0"), (std::vector<std::string>{"0", "1", "2", "3", "4", "5"}));
    EXPECT_EQ(names(data(), level(data(), "0")),
              (std::vector<std::string>{"Today's Special", "", "Jewelry", "Health", "Home", "Deals"}));
    EXPECT_EQ(data().healthandfitnessCategoryIndex(), 3);
    // The two flags together say whether a level still has to be asked for: a department has
    // children not yet fetched, while the header link below is a leaf that already counts as
    // fetched.
    auto department = data().rowAt(2);
    EXPECT_TRUE(department->doesChildExist);
    EXPECT_FALSE(department->isChildFetched) << "whatever its own sub-menu holds";
    EXPECT_EQ(department->rootName, "Self");
    EXPECT_EQ(data().rowAt(1)->linkType, "Bar");
    auto header = data().rowAt(5);
    EXPECT_EQ(header->cmTag, "Menu-_-Header-_-Deals");
    EXPECT_FALSE(header->doesChildExist);
    EXPECT_TRUE(header->isChildFetched);

    // A new root build replaces the old rows, so six become two. Without a Shop entry there is no
    // divider either, and the display type is recognised in either spelling, "headerlink" or
    // "HeaderLink".
    data().populateCategories(*answer({{"Menu", {{{"Name", "Deals"}, {"DisplayType", "HeaderLink"}}}}}), -1);
    EXPECT_EQ(names(data(), level(data(), "0")), (std::vector<std::string>{"Today's Special", "Deals"}));
    EXPECT_EQ(data().healthandfitnessCategoryIndex(), -1) << "no Shop entry, no health-and-fitness row";
}

TEST_F(SideMenuDataTest, ACategoryLevelListsFeaturedAfterADividerThenTheDepartments) {
    // This root has three rows, Today's Special, the divider and Jewelry, so the 2 passed to
    // populateNextCategories() hangs the new level below Jewelry.
    data().populateCategories(*answer({{"Menu", {{{"Name", "Shop"}, {"SubMenu", {sub("Jewelry", "id:1000")}}}}}}), -1);
    const std::size_t before = data().categories()->size();
    EXPECT_TRUE(data().populateNextCategories(
        *answer({{"Menu",
                  {{{"Name", "Featured"}, {"SubMenu", {sub("New", "n1"), sub("Top", "t1")}}},
                   {{"Name", "Department"}, {"SubMenu", {sub("Rings", "r"), sub("HF0035 Row", "hf0035"), sub("Ear", "e")}}},
                   {{"Name", "Other"}, {"SubMenu", {sub("Skip", "s")}}}}}}),
        2));
    auto rows = level(data(), "2");
    EXPECT_EQ(names(data(), rows), (std::vector<std::string>{"", "New", "Top", "Rings", "HF0035 Row", "Ear"}));
    // Six rows are added: one divider, two featured and three departments. The "Other" group adds
    // none.
    EXPECT_EQ(data().categories()->size(), before + 6);
    EXPECT_EQ(data().rowAt(std::stol(rows[1]))->rootName, "Featured");
    EXPECT_EQ(data().rowAt(std::stol(rows[3]))->rootName, "Department");
    // The remembered index is the row's number in the flat list, not its position 4 within this
    // level.
    EXPECT_EQ(data().vitaminsandsupplementCategoryIndex(), std::stol(rows[4]));
    EXPECT_TRUE(data().rowAt(std::stol(rows[4]))->isChildFetched);

    // An empty "Featured" adds no divider; neither entry stores an empty level.
    EXPECT_TRUE(data().populateNextCategories(
        *answer({{"Menu", {{{"Name", "Featured"}, {"SubMenu", nlohmann::json::array()}},
                           {{"Name", "Department"}, {"SubMenu", {sub("Only", "o")}}}}}}),
        3));
    EXPECT_EQ(names(data(), level(data(), "3")), (std::vector<std::string>{"Only"}));
    // With neither a Featured nor a Department group the call returns false, yet key "4" is still
    // stored. level() cannot show that, hence the separate lookup.
    EXPECT_FALSE(data().populateNextCategories(*answer({{"Menu", {{{"Name", "Other"}}}}}), 4));
    ASSERT_TRUE(data().structure()->count("4"));
    EXPECT_TRUE(level(data(), "4").empty());
}

TEST_F(SideMenuDataTest, RowsOfTheModelAndTheDepartmentFilter) {
    auto subMenu = KVTSubMenu::modelObjectWithDictionary(platform::fromJson(sub("Rings", "id:1100")));
    // The root name is compared with its case. The same entry, without any sub-entries, counts as
    // having children under "account" and as having none under "Account".
    EXPECT_TRUE(DDCategory::initWithModelSubMenu(*subMenu, std::string("account"))->doesChildExist);
    EXPECT_FALSE(DDCategory::initWithModelSubMenu(*subMenu, std::string("Account"))->doesChildExist);

    // The refinement is the term in upper case, a dash and the category's id. In "12-ab-34-CD" the
    // part after the last number is dropped and the letters between numbers stay, so id 77 gives
    // "12-AB-34-77". In "a1-22" the leading part goes, and an empty term leaves only "-77".
    struct Case {
        const char* term;
        const char* refinement;
    } cases[] = {{"12-ab-34-CD", "12-AB-34-77"}, {"12-34", "12-34-77"}, {"a1-22", "22-77"}, {"", "-77"}};
    auto category = KVTCategory::modelObjectWithDictionary(Value::dictionary({{"Id", Value("77")}, {"Name", Value("Gold")}}));
    for (const auto& c : cases) {
        auto row = DDCategory::initWithCategory(*category, std::string(c.term));
        EXPECT_EQ(row->refinement, c.refinement) << c.term;
        EXPECT_EQ(row->cmTag, "Menu-_-Header-_-Gold");
        EXPECT_EQ(row->rootName, "CategoryChain");
    }
    auto item = KVTFilterItem::modelObjectWithDictionary(
        Value::dictionary({{"Refinement", Value("1100-9101")}, {"Name", Value("Brand")}, {"Id", Value("9101")}}));
    auto filter = DDCategory::initWithFilterItem(*item, std::string("Brands"));
    // A filter row takes the item's whole refinement as its link, unlike the category rows above,
    // whose refinement is put together from term and id.
    EXPECT_EQ(filter->link, "1100-9101");
    EXPECT_EQ(filter->id, "9101");
    EXPECT_EQ(filter->description(), "Brand - ");
}

TEST_F(SideMenuDataTest, TheHealthLevelIsFetchedBehindTheRootAndThePellixMenuHangsBelowVitamins) {
    data().callNavigationApi();
    // One call sets off the whole chain. The Pellix level needs the root and the health level
    // before it, so once its key exists the checks below need no further wait.
    ASSERT_TRUE(loop().runUntil([&] { return data().structure()->count(MenuViewData::kPellixLevelKey) > 0; }, 20));
    const long hf = static_cast<long>(data().healthandfitnessCategoryIndex());
    const long vitamins = static_cast<long>(data().vitaminsandsupplementCategoryIndex());
    // Row 0 is Today's Special, so a health row that was found has a number above 0. The vitamins
    // row belongs to a level added later, so its number is higher still.
    ASSERT_GT(hf, 0);
    ASSERT_GT(vitamins, hf);
    EXPECT_TRUE(data().rowAt(hf)->doesChildExist);
    EXPECT_TRUE(data().rowAt(hf)->isChildFetched);
    EXPECT_EQ(names(data(), level(data(), MenuViewData::levelKey(vitamins))),
              (std::vector<std::string>{"Shop By Need", "Ingredients", "All Pellix"}));
    // The Pellix level starts with two anchors, the health row and the vitamins row, followed by
    // the same three entries that hang below vitamins. Positions 2, 3 and 4 of this list are used
    // below as Shop By Need, Ingredients and All Pellix.
    auto entry = level(data(), MenuViewData::kPellixLevelKey);
    EXPECT_EQ(names(data(), entry), (std::vector<std::string>{"Health & Fitness", "Vitamins & Supplements", "Shop By Need",
                                                              "Ingredients", "All Pellix"}));
    // The level names itself as the one to go back to, so going back does not lead out into the
    // SHOP tree.
    EXPECT_EQ(data().structure()->at(MenuViewData::kPellixLevelKey).backIndex, MenuViewData::kPellixLevelKey);

    // Entries below "Ingredients" open levels of their own; those below any other name do not.
    auto ingredients = level(data(), entry[3]);
    EXPECT_EQ(names(data(), ingredients), (std::vector<std::string>{"A-C", "D-L", "M-Z"}));
    EXPECT_TRUE(data().rowAt(std::stol(ingredients[0]))->doesChildExist);
    EXPECT_EQ(names(data(), level(data(), ingredients[0])), (std::vector<std::string>{"Biotin", "Calcium", "Collagen"}));
    auto needs = level(data(), entry[2]);
    EXPECT_FALSE(data().rowAt(std::stol(needs[0]))->doesChildExist);
    EXPECT_FALSE(data().rowAt(std::stol(entry[4]))->doesChildExist) << "an entry without sub-entries";
}

TEST_F(SideMenuDataTest, AnAnswerForAnOlderTreeIsDropped) {
    data().callNavigationApi();
    // Waits for the root menu only. Waiting for the Pellix level here would let the first build
    // finish, and no older answer would be left to drop.
    ASSERT_TRUE(loop().runUntil([&] { return data().drillDownMenu() != nullptr; }, 20));
    // The health-and-fitness answer of the first build is on its way; a second build starts.
    data().initializeSlideMenu();
    drain();
    ASSERT_TRUE(loop().runUntil([&] { return data().structure()->count(MenuViewData::kPellixLevelKey) > 0; }, 20));
    drain();
    const long hf = static_cast<long>(data().healthandfitnessCategoryIndex());
    auto hfLevel = level(data(), MenuViewData::levelKey(hf));
    EXPECT_EQ(hfLevel.size(), 6u) << "divider, two featured rows, three categories: once";
    // Every row is reachable from a level: no rows of the older answer were appended.
    std::set<std::string> listed;
    // A set is needed because a row can be listed twice: the Pellix level repeats the health row,
    // which is also in the root. Only distinct numbers can be compared with the number of rows.
    for (const auto& [key, lvl] : *data().structure())
        if (lvl.forwardIndex) listed.insert(lvl.forwardIndex->begin(), lvl.forwardIndex->end());
    EXPECT_EQ(listed.size(), data().categories()->size());
}

TEST_F(SideMenuDataTest, AFailedHealthFetchLeavesTheRowToBeFetchedWhenOpened) {
    auto root = answer({{"Menu", {{{"Name", "Shop"}, {"SubMenu", {sub("Health & Fitness", "HF")}}}}}});
    // Nothing is expected to answer at this address. The root is handed to initializeData()
    // ready-made, so only the health fetch that follows it fails.
    URLManager::sharedInstance().setApiserver("https://127.0.0.1:9");
    data().initializeData(root);
    drain();
    auto row = data().rowAt(2);
    EXPECT_TRUE(row->doesChildExist);
    EXPECT_FALSE(row->isChildFetched) << "the SHOP menu asks again when the row is opened";
    EXPECT_FALSE(data().structure()->count(MenuViewData::kPellixLevelKey));
}

TEST_F(SideMenuDataTest, AMissingMenuResourceGivesAPellixLevelWithTheTwoAnchorsOnly) {
    // The test's data directory takes the place of the resources, so the menu file is not found
    // there. The setting is process-wide and is put back before the checks.
    platform::Paths::setResourcesDir(dataRoot());
    data().populateCategories(*answer({{"Menu", {{{"Name", "Shop"}, {"SubMenu", {sub("Health", "HF")}}}}}}), -1);
    data().populateNextCategories(*answer({{"Menu", {{{"Name", "Department"}, {"SubMenu", {sub("Vitamins", "HF0035")}}}}}}), 2);
    data().fetchPellix(static_cast<long>(data().vitaminsandsupplementCategoryIndex()));
    platform::Paths::setResourcesDir({});
    EXPECT_EQ(names(data(), level(data(), MenuViewData::kPellixLevelKey)), (std::vector<std::string>{"Health", "Vitamins"}));
    // Health is row 2. The level below it has no Featured group and so no divider, which makes
    // Vitamins row 3; key "3" would hold the Pellix entries had the file been read.
    EXPECT_TRUE(level(data(), "3").empty());
}

// ---- Menu tabs -------------------------------------------------------------------

TEST_F(SideMenuDataTest, MenuTabRowsAndLinkLists) {
    data().setDrillDownMenu(answer(
        {{"Menu",
          {{{"Name", "HELP"},
            {"SubMenu",
             {{{"Name", "FAQ"}, {"Type", "WebView"}, {"Link", "faq"}, {"WapLink", "help/faq"}, {"Scheme", "https"}, {"CmTag", "Help-_-FAQ"}},
              {{"Name", "Remind"}, {"Type", "ManageShowReminders"}, {"Link", "r"}},
              {{"Name", "Odd"}, {"Type", "Unknown"}, {"Link", ""}}}}},
           {{"Name", "Account"}, {"SubMenu", {{{"Name", "Orders"}, {"Type", "WebView"}, {"Link", "account/orders"}}}}}}}}));
    // The group is found whatever its case, "help" for "HELP". The Odd entry, with an unknown type
    // and an empty link, is left out as well, and the debug row is not part of the answer but
    // added at the end.
    auto help = MenuViewHelper::getSubMenuWithName("help");
    ASSERT_EQ(help.size(), 2u) << "FAQ, then the debug row; reminders are not offered on a tablet";
    EXPECT_EQ(help[0]->displayName, "FAQ");
    EXPECT_EQ(help[0]->wapLink, "help/faq");
    EXPECT_EQ(help[0]->cmTag, "Help-_-FAQ");
    EXPECT_FALSE(help[0]->rootName.has_value());
    EXPECT_EQ(help[1]->identifier, "DebugView");
    EXPECT_TRUE(MenuViewHelper::getSubMenuWithName("Blogs").empty());

    // getSubMenu() gives the entries as dictionaries instead of rows: all three stay and no debug
    // row is added. An unknown name gives nil here, where getSubMenuWithName() gives an empty
    // list.
    auto list = MenuViewHelper::getSubMenu("HELP");
    ASSERT_EQ(list.count(), 3u) << "no link type filtered out";
    EXPECT_EQ(list.asArray()[1].objectOrNilForKey("Type").asString(), "ManageShowReminders");
    EXPECT_TRUE(list.asArray()[2].objectOrNilForKey("Link").isNil()) << "empty values are left out";
    EXPECT_TRUE(MenuViewHelper::getSubMenu("Nothing").isNil());

    auto account = MenuViewHelper::getSubMenuWithName("Account");
    ASSERT_EQ(account.size(), 2u);
    EXPECT_EQ(account[0]->displayName, "Inbox");
    // The idiom is read when the list is built, so it has to change before the call. On a phone,
    // Sign In and Inbox go in front of the answer's single entry, which makes three.
    platform::Device::current().setIdiom(platform::Idiom::Phone);
    auto phone = MenuViewHelper::getSubMenu("account");
    ASSERT_EQ(phone.count(), 3u);
    EXPECT_EQ(phone.asArray()[0].objectOrNilForKey("Name").asString(), "Sign In");
    EXPECT_EQ(phone.asArray()[0].objectOrNilForKey("Link").asString().rfind("https://", 0), 0u);
    EXPECT_EQ(phone.asArray()[1].objectOrNilForKey("Type").asString(), "Inbox");
}

TEST_F(SideMenuDataTest, TheDebugAccessCodeComesFromTheConfiguration) {
    auto& defaults = platform::UserDefaults::standard();
    EXPECT_FALSE(MenuViewHelper::isValidCode(std::string("")));
    EXPECT_FALSE(MenuViewHelper::isValidCode(std::string("12345678"))) << "no code configured: nothing matches";

    platform::Configuration::shared().set("debugPanelAccessCode", Value("K7v2Q9x1"));
    // Each wrong code differs in one way: a character too few, a trailing space, another case,
    // another last character, another first one. The comparison is therefore exact over the whole
    // length.
    for (const char* wrong : {"K7v2Q9x", "K7v2Q9x1 ", "k7v2Q9x1", "K7v2Q9x2", "x7v2Q9x1"})
        EXPECT_FALSE(MenuViewHelper::isValidCode(std::string(wrong))) << wrong;
    // Checked before the right code is tried, because isValidCode() does more than compare: a
    // match also stores "yes" in the user defaults, which switches the panel on. Wrong tries leave
    // no mark.
    EXPECT_FALSE(MenuViewHelper::shouldShowDebugPanel());
    EXPECT_TRUE(MenuViewHelper::isValidCode(std::string("K7v2Q9x1")));
    EXPECT_EQ(defaults.string("ShouldShowDebugPanel"), "yes");
    EXPECT_TRUE(MenuViewHelper::shouldShowDebugPanel());

    // A configured code of five characters is refused even when entered exactly, so setting too
    // short a code opens nothing.
    platform::Configuration::shared().set("debugPanelAccessCode", Value("short"));
    EXPECT_FALSE(MenuViewHelper::isValidCode(std::string("short")));
}

TEST_F(SideMenuDataTest, RecentSearchesNewestFirstWithoutDuplicatesAtMostTwelve) {
    // The history is written in the background, so the reader has to wait for pending writes
    // before it looks at the stored list.
    auto history = [] {
        MenuViewHelper::waitForSearchHistory();
        std::vector<std::string> out;
        for (const auto& v : platform::UserDefaults::standard().array("SearchHistory").asArray()) out.push_back(v.asString());
        return out;
    };
    MenuViewHelper::addToSearchHistory(std::string(""));
    MenuViewHelper::addToSearchHistory(std::nullopt);
    EXPECT_TRUE(platform::UserDefaults::standard().object("SearchHistory").isNil() && history().empty());

    // Twelve terms fill the list from t12 down to t1. "new" would be the thirteenth, so t1 drops
    // off the end.
    for (int i = 1; i <= 12; ++i) MenuViewHelper::addToSearchHistory("t" + std::to_string(i));
    MenuViewHelper::addToSearchHistory(std::string("new"));
    auto list = history();
    ASSERT_EQ(list.size(), 12u);
    EXPECT_EQ(list.front(), "new");
    EXPECT_EQ(list.back(), "t2") << "the oldest went";

    // t5 is already stored, so it moves to the front and the length stays the same. "T5" differs
    // in case and counts as a new term, which pushes out the oldest entry to keep the list at
    // twelve.
    MenuViewHelper::addToSearchHistory(std::string("t5"));
    MenuViewHelper::addToSearchHistory(std::string("T5"));
    list = history();
    EXPECT_EQ(list.size(), 12u);
    EXPECT_EQ((std::vector<std::string>{list[0], list[1], list[2]}), (std::vector<std::string>{"T5", "t5", "new"}));
    EXPECT_EQ(std::count(list.begin(), list.end(), "t5"), 1);
}

TEST_F(SideMenuDataTest, DeletesAndSearchesFromManyThreadsLoseNoEntry) {
    platform::UserDefaults::standard().set("SearchHistory", Value::array({Value("old1"), Value("old2")}));
    std::vector<std::thread> threads;
    // Four threads add two terms each. With the two old entries and one removal that makes 2 + 8 -
    // 1 = 9, below the limit of twelve, so a missing entry can only have been lost, not trimmed.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 2; ++i) MenuViewHelper::addToSearchHistory("s" + std::to_string(t) + std::to_string(i));
        });
    MenuViewHelper::removeFromSearchHistory("old1");
    // Joining comes before the wait: a thread still running could add a term after the wait had
    // returned, and the stored list would be read too early.
    for (auto& th : threads) th.join();
    MenuViewHelper::waitForSearchHistory();
    std::set<std::string> stored;
    for (const auto& v : platform::UserDefaults::standard().array("SearchHistory").asArray()) stored.insert(v.asString());
    EXPECT_EQ(stored.size(), 9u);
    EXPECT_TRUE(stored.count("old2") && !stored.count("old1"));
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 2; ++i) EXPECT_TRUE(stored.count("s" + std::to_string(t) + std::to_string(i)));
}

} // namespace
