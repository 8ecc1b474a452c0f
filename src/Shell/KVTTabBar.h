#pragma once

#include "Platform/UI/TabBarController.h"

// Slides a tab bar controller's bar off the bottom of its view or back on.
struct KVTTabBar {
    KVTTabBar() = delete;
    static constexpr double kSlideDuration = 0.3;

    // Hidden, or slid below the bottom of the controller's view.
    static bool isTabBarHidden(platform::TabBarController& controller);
    static void hideTabBar(platform::TabBarController& controller, bool hide) { hideTabBar(controller, hide, false); }
    // The shown screen grows into the bar's place, or gives it back; the bar
    // is flagged hidden once it is off the screen.
    static void hideTabBar(platform::TabBarController& controller, bool hide, bool animated);
};
