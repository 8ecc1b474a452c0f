#include <gtest/gtest.h>

#include "Platform/UI/Alerts.h"
#include "Platform/UI/Overlays.h"
#include "Platform/UI/RevealViewController.h"
#include "Platform/UI/ScreenDump.h"
#include "Platform/UI/TabBarController.h"
#include "Platform/UI/WebView.h"
#include "UITestSupport.h"

using namespace platform;

namespace {

class ScreenDumpTest : public uitest::UITest {};

class WebScreen : public ViewController {
public:
    void viewDidLoad() override {
        web = std::make_shared<WebView>(view()->bounds());
        view()->addSubview(web);
    }
    std::string className() const override { return "WebViewController"; }
    std::shared_ptr<WebView> web;
};

TEST_F(ScreenDumpTest, TheTextDumpOfASmallTree) {
    auto home = screen("Home Page");
    home->setTitle("Home");
    auto shop = NavigationController::withRoot(home);
    auto product = screen("Product");
    auto bagScreen = std::make_shared<WebScreen>();
    auto bag = NavigationController::withRoot(bagScreen);
    bag->viewControllers()[0]->tabBarItem()->setTitle("BAG");
    shop->tabBarItem()->setTitle("SHOP");
    bag->tabBarItem()->setTitle("BAG");
    bag->tabBarItem()->setBadgeValue("2");
    auto tabs = std::make_shared<TabBarController>();
    tabs->setViewControllers({shop, bag});
    auto reveal = std::make_shared<RevealViewController>(nullptr, tabs);
    reveal->setRightViewController(screen("Menu"));
    reveal->setRightViewRevealWidth(384);
    auto window = show(reveal);
    shop->pushViewController(product, false);
    bagScreen->view();
    bagScreen->web->loadRequest(URLRequest::withURL("https://www.kvt.test/checkout/bag"));
    bagScreen->web->simulateFinishLoad();

    auto alert = std::make_shared<AlertView>("", "No products found", std::weak_ptr<AlertViewDelegate>(), "OK");
    alert->show();
    Popup::make(std::make_shared<View>(Rect{0, 0, 768, 1024}))->showWithDuration(3.0);
    ProgressSpinner::show();

    EXPECT_EQ(describeScreen(),
              "Window 768x1024\n"
              "  RevealViewController front=Left rightRevealWidth=384\n"
              "    TabBarController selected=0\n"
              "      tab 0 \"SHOP\" [selected]\n"
              "        NavigationController\n"
              "          1. uitest::JournalScreen \"Home\" screen=\"Home Page\"\n"
              "          2. uitest::JournalScreen screen=\"Product\"\n"
              "      tab 1 \"BAG\" badge=2\n"
              "        NavigationController\n"
              "          1. WebViewController url=https://www.kvt.test/checkout/bag\n"
              "    right panel (hidden):\n"
              "      uitest::JournalScreen screen=\"Menu\"\n"
              "Alert \"\" \"No products found\" [0:OK]\n"
              "Popup View 768x1024 dismisses after 3s\n"
              "Spinner\n");

    // Menu open, a modal screen, a screen laid over the visible one.
    reveal->rightRevealToggle(false);
    product->presentViewController(screen("Search"), false);
    auto popupScreen = screen("Popup");
    product->view()->addSubview(popupScreen->view());
    std::string text = describeScreen();
    EXPECT_NE(text.find("front=LeftSide"), std::string::npos);
    EXPECT_NE(text.find("right panel (shown):"), std::string::npos);
    EXPECT_NE(text.find("          2. uitest::JournalScreen screen=\"Product\"\n"
                        "            over it:\n"
                        "              uitest::JournalScreen screen=\"Popup\"\n"
                        "            presents:\n"
                        "              uitest::JournalScreen screen=\"Search\"\n"),
              std::string::npos)
        << text;
}

} // namespace
