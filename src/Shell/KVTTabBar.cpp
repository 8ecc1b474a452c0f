/*
 * Moves the tab bar and resizes the controller's other subviews in one animation, so that content
 * and bar stay edge to edge.
 */
#include "Shell/KVTTabBar.h"

using platform::Rect;

bool KVTTabBar::isTabBarHidden(platform::TabBarController& controller) {
    auto bar = controller.tabBar();
    // Both tests are needed: during a hiding slide the frame is already at the bottom while the
    // hidden flag is still unset.
    return bar->isHidden() || bar->frame().y >= controller.view()->bounds().height;
}

void KVTTabBar::hideTabBar(platform::TabBarController& controller, bool hide, bool animated) {
    if (isTabBarHidden(controller) == hide) return;
    auto view = controller.view();
    auto bar = controller.tabBar();
    const double height = view->bounds().height;
    const double barHeight = bar->frame().height;
    // Unhidden before the slide, or the bar would move in unseen.
    if (!hide) bar->setHidden(false);
    platform::View::animate(
        animated ? kSlideDuration : 0,
        [=] {
            Rect f = bar->frame();
            f.y = hide ? height : height - barHeight;
            bar->setFrame(f);
            for (const auto& sub : view->subviews()) {
                if (sub == bar) continue;
                Rect content = sub->frame();
                // With a height of 800, a 50-point bar and content at y 100, the content is 700
                // high when the bar is hidden and 650 when it is shown.
                content.height = hide ? height - content.y : height - barHeight - content.y;
                sub->setFrame(content);
            }
        },
        [bar, hide](bool) {
            if (hide) bar->setHidden(true);
        });
}
