#pragma once

#include <memory>
#include <string>

#include "Platform/UI/NavigationController.h"

// The one place through which screens open other screens. Stateless; it
// always works on the navigation controller of the tab selected at the
// moment of the call.
class PushController {
public:
    PushController() = delete;

    // Pushes a web page screen for the URL, without animation; with isGame
    // the ARCADE tab is selected first. A text without escapes is escaped.
    static void loadWebViewController(const std::string& url, bool isGame = false);
    // Presents the search screen over the full screen.
    static void searchHistory();
    // The inbox on the ACCOUNT tab, as the only screen above its root.
    static void inbox();
    // The selected tab's navigation controller.
    static std::shared_ptr<platform::NavigationController> getNavigationController();
};
