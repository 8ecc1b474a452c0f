/*
 * Shows one child screen at a time with a 49-high bar at the bottom, and switches between the
 * children. Choices from code and from taps both end in select, which stores the index, marks the
 * bar's item and wraps the view swap in the children's appearance calls. setViewControllers
 * replaces the whole list and then picks the first tab by the same route. The parts share tabs_,
 * selected_ and shownView_; selected_ has to be set before installSelectedView runs, because that
 * method finds the new screen through it.
 */
#include "Platform/UI/TabBarController.h"

#include <algorithm>

#include "Platform/Core/Device.h"
#include "Platform/UI/NavigationController.h"

namespace platform {

namespace {
constexpr double kTabBarHeight = 49;
}

std::shared_ptr<TabBar> TabBarController::tabBar() {
    if (!tabBar_) {
        Rect screen = Device::current().screenBounds();
        // On a screen 568 high the bar starts at y = 568 - 49 = 519; the flexible top margin keeps
        // it at the bottom when the parent grows.
        tabBar_ = std::make_shared<TabBar>(Rect{0, screen.height - kTabBarHeight, screen.width, kTabBarHeight});
        tabBar_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleTopMargin);
    }
    return tabBar_;
}

void TabBarController::loadView() {
    auto v = std::make_shared<View>(Device::current().screenBounds());
    v->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    setView(v);
    v->addSubview(tabBar());
    installSelectedView();
}

std::vector<std::shared_ptr<ViewController>> TabBarController::appearanceChildren() const {
    auto vc = selectedViewController();
    if (!vc) return {};
    return {vc};
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const {
    return selected_ < tabs_.size() ? tabs_[selected_] : nullptr;
}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs, bool) {
    auto keep = shared_from_this();
    vcs.erase(std::remove(vcs.begin(), vcs.end(), nullptr), vcs.end());
    // Taken before tabs_ changes, since selected_ indexes the old list and could name another
    // screen afterwards.
    auto oldSelected = selectedViewController();
    bool onScreen = appearanceState() == AppearanceState::Appeared;
    if (oldSelected && onScreen) oldSelected->beginAppearanceTransition(false, false);
    for (auto& vc : tabs_)
        if (std::find(vcs.begin(), vcs.end(), vc) == vcs.end()) {
            vc->willMoveToParentViewController(nullptr);
            vc->removeFromParentViewController();
        }
    for (auto& vc : vcs)
        if (vc->parentViewController().get() != this) addChildViewController(vc);
    tabs_ = std::move(vcs);
    std::vector<std::shared_ptr<TabBarItem>> items;
    for (auto& vc : tabs_) items.push_back(vc->tabBarItem());
    tabBar()->setItems(items);
    if (oldSelected && onScreen) oldSelected->endAppearanceTransition();
    // Forgetting the old index makes select(0) see no previous screen, so it neither returns early
    // when the first tab is unchanged nor repeats the disappearance calls made above.
    selected_ = kNotFound;
    if (!tabs_.empty()) select(0);
    for (auto& vc : tabs_) vc->didMoveToParentViewController(this);
}

void TabBarController::installSelectedView() {
    if (!isViewLoaded()) return;
    auto vc = selectedViewController();
    auto next = vc ? vc->view() : nullptr;
    if (next == shownView_) return;
    if (shownView_) shownView_->removeFromSuperview();
    shownView_ = next;
    if (shownView_) {
        Rect b = view()->bounds();
        shownView_->setFrame({0, 0, b.width, b.height - (tabBar()->isHidden() ? 0 : kTabBarHeight)});
        shownView_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
        view()->insertSubviewBelow(shownView_, tabBar());
    }
}

void TabBarController::select(std::size_t index) {
    auto keep = shared_from_this();
    auto oldVc = selectedViewController();
    auto newVc = index < tabs_.size() ? tabs_[index] : nullptr;
    selected_ = index;
    if (newVc) tabBar()->setSelectedItem(newVc->tabBarItem());
    // The bar's item is refreshed even when the screen stays the same; the appearance calls are
    // not repeated.
    if (oldVc == newVc) return;
    bool onScreen = appearanceState() == AppearanceState::Appeared;
    // Loading comes first so that the new screen has its view by the time its appearance begins.
    if (newVc && isViewLoaded()) newVc->loadViewIfNeeded();
    if (onScreen) {
        if (oldVc) oldVc->beginAppearanceTransition(false, false);
        if (newVc) newVc->beginAppearanceTransition(true, false);
    }
    installSelectedView();
    if (onScreen) {
        if (oldVc) oldVc->endAppearanceTransition();
        if (newVc) newVc->endAppearanceTransition();
    }
}

void TabBarController::setSelectedIndex(std::size_t index) {
    if (index >= tabs_.size()) return;
    select(index);
}

void TabBarController::setSelectedViewController(const std::shared_ptr<ViewController>& vc) {
    auto it = std::find(tabs_.begin(), tabs_.end(), vc);
    if (it != tabs_.end()) select(static_cast<std::size_t>(it - tabs_.begin()));
}

bool TabBarController::simulateTabTap(std::size_t index) {
    if (index >= tabs_.size()) return false;
    auto keep = shared_from_this();
    if (isViewLoaded() && !tabBar()->receivesTouches()) return false;
    auto vc = tabs_[index];
    if (!vc->tabBarItem()->isEnabled()) return false;
    if (auto d = delegate_.lock())
        if (!d->shouldSelectViewController(*this, vc)) return false;
    // Has to be read before select, which makes index the selected one and would turn every tap
    // into a reselect.
    bool reselect = index == selected_;
    select(index);
    if (reselect)
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(vc)) nav->popToRootViewController(true);
    if (auto d = delegate_.lock()) d->didSelectViewController(*this, vc);
    return true;
}

} // namespace platform
