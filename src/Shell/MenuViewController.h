#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Shell/FSVerticalTabBarController.h"
#include "Shell/MenuCloseDelegate.h"

class ShopMenuTableViewController;
class DetailMenuTableViewController;

// The side menu: the right-hand panel of the reveal container. A header with
// a close button, the tabs SHOP, WATCH, ARCADE, COMMUNITY, BLOGS and HELP on
// the left and the chosen tab's menu to their right.
class MenuViewController : public FSVerticalTabBarController,
                           public FSTabBarControllerDelegate,
                           public MenuCloseDelegate {
public:
    MenuViewController();

    void viewDidLoad() override;
    std::shared_ptr<ShopMenuTableViewController> shopViewController();
    std::shared_ptr<DetailMenuTableViewController> otherViewController(const std::string& name);

    bool shouldSelectViewController(FSVerticalTabBarController&, const std::shared_ptr<platform::ViewController>&) override {
        return true;
    }
    // SHOP chosen while shown goes back to the root of the tree.
    void didSelectSameTab(FSVerticalTabBarController&, std::size_t index) override;
    void closeButtonTapped() override;
    // Closes the side menu through the reveal container it sits in.
    void hideMenu() override;

    // A menu list as the screen dump names it: the rows in sight by their
    // table row ("3:Kitchen"), then how many more lie above and below, so a
    // long menu makes a short line. Only rows `listed` (not a divider, not a
    // hidden row) are named or counted.
    static std::string rowsInSightForDump(platform::TableView* table, long rows, const std::function<bool(long)>& listed,
                                          const std::function<std::string(long)>& label);
};
