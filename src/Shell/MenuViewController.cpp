#include "Shell/MenuViewController.h"

#include "Platform/UI/RevealViewController.h"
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
    tabs.push_back(shopViewController());
    for (const char* name : {"Watch", "Arcade", "Community", "Blogs", "Help"}) tabs.push_back(otherViewController(name));
    setViewControllers(std::move(tabs));
}

std::shared_ptr<ShopMenuTableViewController> MenuViewController::shopViewController() {
    auto shop = std::make_shared<ShopMenuTableViewController>();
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
    if (auto reveal = revealViewController()) reveal->rightRevealToggle(true);
}
