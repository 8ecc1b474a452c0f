#pragma once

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
};
