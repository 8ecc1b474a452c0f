#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/TableView.h"
#include "Platform/UI/ViewController.h"
#include "Shell/MenuCloseDelegate.h"
#include "Shell/MenuViewData.h"

class DDTableViewCell;
class SharedManager;

// The SHOP tab of the side menu: a drill-down through the category tree of
// MenuViewData. Opening a category puts it at the top as the header with its
// children below; the rows above the header are the opened path, and choosing
// one climbs back. Main thread only.
class ShopMenuTableViewController : public platform::ViewController,
                                    public platform::TableViewDataSource,
                                    public platform::TableViewDelegate {
public:
    ShopMenuTableViewController() = default;

    // The SHOP menu made last by the side menu.
    static std::shared_ptr<ShopMenuTableViewController> shared();
    static void setShared(std::shared_ptr<ShopMenuTableViewController> menu);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Table.
    double heightForRow(platform::TableView&, const platform::IndexPath&) override;
    long numberOfRows(platform::TableView&, long section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

    void refreshMenu();
    // Turns a "Sign In" row into "Sign Out" when signed in, and back.
    void refreshMenuForSignInStatus(bool signedIn, const platform::IndexPath& indexPath);
    void refreshMenuForPellix();
    bool isShowingPellixMenu() const;
    void setArraysWithSelected(long row);
    void loadController(long categoryIndex, bool displayPage);
    void hideMenu();
    static bool doesStringContainViewEqualAll(const std::optional<std::string>& text);
    static bool doesStringContainSeeAll(const std::optional<std::string>& text);
    // The row list index shown in table row r; 0 outside the table.
    long getCategoryIndexFrom(long row) const;
    std::string returnCMTag(long categoryIndex) const;
    void fireCoreMetricsForSeeAll(long categoryIndex);
    void fireCoreMetrics(long categoryIndex);
    void styleTableView();
    void setCell(DDTableViewCell& cell, const std::shared_ptr<DDCategory>& row, long tableRow);
    void setSignInValue(DDCategory& row);
    void initializeShopData();
    void fetchNextLevel(long row);
    static std::vector<platform::IndexPath> indexPathArray(long start, long end);
    static platform::IndexPath getIndexPath(long row) { return platform::IndexPath::forRow(row, 0); }
    // Back to the root level.
    void resetMenu();
    // Opens the level of the row shown at table row r in place.
    void doTableUpdates(long row);

    // Properties.
    void setDelegate(std::weak_ptr<MenuCloseDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<MenuCloseDelegate> delegate() const { return delegate_.lock(); }
    std::shared_ptr<MenuCategories> categories() const { return categories_; }
    std::shared_ptr<MenuStructure> structure() const { return structure_; }
    const std::vector<std::string>& displayedChildren() const { return displayedChildren_; }
    const std::vector<std::string>& rootChildren() const { return rootChildren_; }
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    std::shared_ptr<platform::Label> versionLabel() const { return versionLabel_; }
    SharedManager* sharedManager() const { return sharedManager_; }
    std::int64_t selectedCategorySection() const { return selectedCategorySection_; }
    // The rows shown, numbered, the header in brackets (the screen dump).
    std::string screenNameForDump() const override;
    // True while a level is being fetched (the menu takes no touches).
    bool isFetching() const { return fetching_; }

private:
    enum class Action { Insert = 0, Delete = 1 };
    // The rows start..end apply the action with one animation above the
    // base row and another below it.
    void tableview(long base, long from, platform::RowAnimation above, long to, platform::RowAnimation below,
                   Action action);
    // Every row of the table but the base row.
    void tableViewBased(long base, platform::RowAnimation above, platform::RowAnimation below, Action action);
    void tableViewAction(Action action, const std::vector<platform::IndexPath>& paths, platform::RowAnimation animation);
    std::shared_ptr<DDCategory> rowAtIndex(long categoryIndex) const;
    std::vector<std::string> levelList(const std::string& key) const;
    // Takes the current tree when a newer root build replaced the one shown.
    bool resyncWithMenuData();

    std::weak_ptr<MenuCloseDelegate> delegate_;
    std::shared_ptr<MenuCategories> categories_;
    std::shared_ptr<MenuStructure> structure_;
    std::vector<std::string> displayedChildren_;
    std::vector<std::string> rootChildren_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::Label> versionLabel_;
    SharedManager* sharedManager_ = nullptr;
    std::int64_t selectedCategorySection_ = -1;
    bool fetching_ = false;
};
