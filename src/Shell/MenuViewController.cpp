/*
 * Sets up the side menu as a tab bar controller with the shop menu first and five detail menus
 * after it, and acts as the delegate of them all. Close requests from the header and from the
 * tables meet in hideMenu, which passes them to the reveal controller. rowsInSightForDump stands
 * apart from this: it describes a table's visible rows as text.
 */
#include "Shell/MenuViewController.h"

#include <algorithm>
#include <vector>

#include "Platform/UI/FrontScreen.h"
#include "Platform/UI/RevealViewController.h"
#include "Platform/UI/TableView.h"
#include "Shell/DebugPanel.h"
#include "Shell/DetailMenuTableViewController.h"
#include "Shell/ShopMenuTableViewController.h"

MenuViewController::MenuViewController() {
    // The bundle's settings storyboard, which the debug panel is opened from.
    DebugPanel::registerStoryboard();
}

void MenuViewController::viewDidLoad() {
    setDelegate(self<FSTabBarControllerDelegate>());
    std::vector<std::shared_ptr<platform::ViewController>> tabs;
    // The shop menu must stay first, because didSelectSameTab recognises it by index 0.
    tabs.push_back(shopViewController());
    for (const char* name : {"Watch", "Arcade", "Community", "Blogs", "Help"}) tabs.push_back(otherViewController(name));
    setViewControllers(std::move(tabs));
}

std::shared_ptr<ShopMenuTableViewController> MenuViewController::shopViewController() {
    auto shop = std::make_shared<ShopMenuTableViewController>();
    // Published as the shared instance so that didSelectSameTab can find it again to reset it.
    ShopMenuTableViewController::setShared(shop);
    shop->setTabBarItem(std::make_shared<platform::TabBarItem>("SHOP", nullptr, nullptr, 0));
    shop->setDelegate(self<MenuCloseDelegate>());
    return shop;
}

std::shared_ptr<DetailMenuTableViewController> MenuViewController::otherViewController(const std::string& name) {
    auto detail = std::make_shared<DetailMenuTableViewController>();
    detail->setDelegate(self<MenuCloseDelegate>());
    detail->setType(name);
    std::string title = name;
    // The cast to unsigned char is required, as toupper is undefined for negative values. Only the
    // title changes: the type stays "Watch" while the tab reads "WATCH".
    for (auto& ch : title) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    detail->setTabBarItem(std::make_shared<platform::TabBarItem>(title, nullptr, nullptr, 0));
    return detail;
}

void MenuViewController::didSelectSameTab(FSVerticalTabBarController&, std::size_t index) {
    if (index != 0) return;
    if (auto shop = ShopMenuTableViewController::shared()) shop->resetMenu();
}

void MenuViewController::closeButtonTapped() { hideMenu(); }

void MenuViewController::hideMenu() {
    // The reveal call is a toggle, so hideMenu is for use while the menu is open. Without a reveal
    // controller nothing happens.
    if (auto reveal = revealViewController()) reveal->rightRevealToggle(true);
}

// Lists the visible rows as "row:label" and sums up the rest. With 10 listed rows of which 3 to 5
// are visible, the text is "3:A | 4:B | 5:C", followed in brackets by what outOfSight makes of 3
// rows above out of 7 unseen.
std::string MenuViewController::rowsInSightForDump(platform::TableView* table, long rows,
                                                   const std::function<bool(long)>& listed,
                                                   const std::function<std::string(long)>& label) {
    std::vector<long> inSight;
    if (table)
        for (const auto& ip : table->indexPathsForVisibleRows())
            if (ip.section == 0 && ip.row >= 0 && ip.row < rows) inSight.push_back(ip.row);
    // The binary search and the use of front() as the topmost visible row both depend on this
    // order.
    std::sort(inSight.begin(), inSight.end());
    std::string text;
    for (long r : inSight)
        if (listed(r)) text += (text.empty() ? "" : " | ") + std::to_string(r) + ":" + label(r);
    // With nothing in sight, where each row lies says which way it is.
    const double top = table ? table->bounds().y : 0;
    // Rows that listed() rejects are neither printed nor counted, so the totals cover listed rows
    // only.
    long above = 0, below = 0;
    for (long r = 0; r < rows; ++r) {
        if (std::binary_search(inSight.begin(), inSight.end(), r) || !listed(r)) continue;
        // With rows in sight, a lower row number means above. With none, the row's top edge is
        // compared with the scroll position: at 200, a row starting at 150 is above and one
        // starting at 200 is below. Without a table every listed row counts as below.
        const bool before = inSight.empty() ? table && table->rectForRow(platform::IndexPath::forRow(r, 0)).y < top
                                            : r < inSight.front();
        ++(before ? above : below);
    }
    if (above == 0 && below == 0) return text;
    const std::string away = platform::outOfSight("rows", static_cast<std::size_t>(above),
                                                  static_cast<std::size_t>(above + below));
    // The space before the bracket is left out when no row was printed, so the summary can stand
    // alone.
    return text + (text.empty() ? "(" : " (") + away + ")";
}
