/*
 * Builds trees of containers and screens and compares the text that describeScreen gives for them,
 * once as a whole and otherwise by searching for lines. The fixture's show puts the tree in a
 * window first, because the dump starts from what is on display. The last test also holds the dump
 * against frontItems and matchItems, which find what a tap could reach, so the two views of the
 * screen cannot drift apart.
 */
#include <gtest/gtest.h>

#include "Platform/UI/Alerts.h"
#include "Platform/UI/FrontScreen.h"
#include "Platform/UI/Overlays.h"
#include "Platform/UI/RevealViewController.h"
#include "Platform/UI/ScreenDump.h"
#include "Platform/UI/TabBarController.h"
#include "Platform/UI/WebView.h"
#include "UITestSupport.h"

using namespace platform;

namespace {

class ScreenDumpTest : public uitest::UITest {};

// The web view is made in viewDidLoad, so web is null until view() is first called. The overridden
// class name is what the dump prints for this screen.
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
    // This title belongs to the screen inside the stack. The dump's tab line takes its title and
    // badge from the stack's own item, set below.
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
    // The BAG tab is not selected, so nothing has loaded this screen yet; without this call web
    // would still be null on the next line.
    bagScreen->view();
    bagScreen->web->loadRequest(URLRequest::withURL("https://www.kvt.test/checkout/bag"));
    bagScreen->web->simulateFinishLoad();

    auto alert = std::make_shared<AlertView>("", "No products found", std::weak_ptr<AlertViewDelegate>(), "OK");
    alert->show();
    Popup::make(std::make_shared<View>(Rect{0, 0, 768, 1024}))->showWithDuration(3.0);
    ProgressSpinner::show();

    // Tabs that are not selected and the closed right panel are listed too, each marked as such. A
    // title is printed only where one was set, so Product shows just its screen name. Alerts,
    // popups and the spinner follow the window at the outermost indent, outside the controller
    // tree.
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
    // Only the view is added and the screen is not made a child, which is why the dump lists it as
    // "over it" and not inside Product.
    product->view()->addSubview(popupScreen->view());
    std::string text = describeScreen();
    EXPECT_NE(text.find("front=LeftSide"), std::string::npos);
    EXPECT_NE(text.find("right panel (shown):"), std::string::npos);
    // The screen laid over Product comes before the one it presents, both one level below its own
    // line.
    EXPECT_NE(text.find("          2. uitest::JournalScreen screen=\"Product\"\n"
                        "            over it:\n"
                        "              uitest::JournalScreen screen=\"Popup\"\n"
                        "            presents:\n"
                        "              uitest::JournalScreen screen=\"Search\"\n"),
              std::string::npos)
        << text;
}

// A screen hidden in any way a view can be (its own flag, no alpha, a hidden
// view around it) is not listed, laid over another screen or as its child,
// and a tap finds nothing it holds: the dump and the finger agree.
TEST_F(ScreenDumpTest, NothingHiddenIsListedAndATapFindsNoneOfIt) {
    auto page = screen("Page");
    auto window = show(NavigationController::withRoot(page));
    // Each entry hides the screen one way. "Shown" hides nothing and proves that the setup would
    // be listed; the last one hides only the view around the screen and leaves the screen's own
    // view untouched.
    const std::vector<std::pair<std::string, std::function<void(View& bar, View& screen)>>> shapes = {
        {"Shown", [](View&, View&) {}},
        {"Hidden", [](View&, View& v) { v.setHidden(true); }},
        {"Faded", [](View&, View& v) { v.setAlpha(0); }},
        {"Under a hidden bar", [](View& bar, View&) { bar.setHidden(true); }},
    };
    // Keeps every screen alive until the dump is taken. One laid over the page is no controller's
    // child, so losing it early could leave it unlisted for the wrong reason.
    std::vector<std::shared_ptr<ViewController>> keep;
    for (const auto& [name, hide] : shapes) {
        // Four shapes, each laid over and as a child, put eight screens on the page at once.
        for (bool child : {false, true}) {
            auto bar = std::make_shared<View>(Rect{0, 0, 768, 100});
            page->view()->addSubview(bar);
            auto inside = screen(name + (child ? " child" : " over"));
            auto button = std::make_shared<Button>(Button::Type::System, Rect{0, 0, 200, 40});
            button->setTitle(inside->name() + " button");
            inside->view()->addSubview(button);
            if (child) page->addChildViewController(inside);
            bar->addSubview(inside->view());
            hide(*bar, *inside->view());
            keep.push_back(inside);
        }
    }
    // Text and items are both taken once, after all eight screens are in place, so every check
    // below looks at the same moment.
    const std::string text = describeScreen();
    const auto items = frontItems();
    for (const auto& [name, hide] : shapes) {
        for (const char* way : {" over", " child"}) {
            const std::string title = name + way + " button";
            const bool shown = name == "Shown";
            EXPECT_EQ(text.find("screen=\"" + name + way + "\"") != std::string::npos, shown) << title << "\n" << text;
            EXPECT_EQ(text.find(title) != std::string::npos, shown) << title << "\n" << text;
            // Names and buttons are unique, so a shown title has to match exactly one item and a
            // hidden one none.
            EXPECT_EQ(matchItems(items, title).size(), shown ? 1u : 0u) << title;
        }
    }
}

} // namespace
