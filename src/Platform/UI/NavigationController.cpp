/*
 * Keeps a stack of screens and shows the last one beneath a navigation bar. The push, pop and set
 * calls build a new stack, log the event, then hand the stack to transition, which runs the
 * containment, delegate and appearance calls and swaps the view in one synchronous pass. Until the
 * controller's view is loaded, the stack, the log and the delegate still work, but no screen's
 * view is installed. The controller must be owned by a shared_ptr, since transition takes one from
 * itself.
 */
#include "Platform/UI/NavigationController.h"

#include <algorithm>

#include "Platform/Core/Console.h"
#include "Platform/Core/Device.h"
#include "Platform/UI/TabBarController.h"

namespace platform {

namespace {
// Compares pointers, so two instances of one screen class count as different screens.
bool contains(const std::vector<std::shared_ptr<ViewController>>& list, const std::shared_ptr<ViewController>& vc) {
    return std::find(list.begin(), list.end(), vc) != list.end();
}
} // namespace

std::shared_ptr<NavigationController> NavigationController::withRoot(const std::shared_ptr<ViewController>& root) {
    auto nav = std::make_shared<NavigationController>();
    if (root) nav->setViewControllers({root}, false);
    // Filling the stack logged a SetStack event; dropping it lets the log start with the caller's
    // first change.
    nav->clearEvents();
    return nav;
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
    auto top = topViewController();
    // What the controller itself presents wins over the top screen's chain, and is returned
    // without following what it presents in turn.
    if (auto p = presentedViewController()) return p;
    if (top) {
        for (auto p = top->presentedViewController(); p; p = p->presentedViewController()) top = p;
    }
    return top;
}

std::shared_ptr<NavigationBar> NavigationController::navigationBar() {
    if (!bar_) {
        bar_ = std::make_shared<NavigationBar>(Rect{0, 20, Device::current().screenBounds().width, 44});
        bar_->setAutoresizingMask(Autoresizing::FlexibleWidth);
        // The flag may have been set before the bar existed, when setNavigationBarHidden could
        // only store it.
        bar_->setHidden(barHidden_);
    }
    return bar_;
}

void NavigationController::loadView() {
    auto v = std::make_shared<View>(Device::current().screenBounds());
    v->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    setView(v);
    // The bar goes in first because installTopView inserts the screen's view below it.
    v->addSubview(navigationBar());
    installTopView();
}

std::vector<std::shared_ptr<ViewController>> NavigationController::appearanceChildren() const {
    if (stack_.empty()) return {};
    return {stack_.back()};
}

void NavigationController::layoutContent() {
    if (!shownView_ || !isViewLoaded()) return;
    shownView_->setFrame(view()->bounds());
}

void NavigationController::installTopView() {
    if (!isViewLoaded()) return;
    auto top = topViewController();
    std::shared_ptr<View> next = top ? top->view() : nullptr;
    if (next == shownView_) return;
    // The old view is detached only while it still sits in this controller's view; if another
    // parent has taken it, it stays there.
    if (shownView_ && shownView_->superview().get() == view().get()) shownView_->removeFromSuperview();
    shownView_ = next;
    if (shownView_) {
        shownView_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
        view()->insertSubviewBelow(shownView_, navigationBar());
        layoutContent();
    }
}

void NavigationController::log(NavigationEvent::Kind kind, const std::shared_ptr<ViewController>& vc, bool animated) {
    // The name is stored and the screen held weakly, so an event stays readable after its screen
    // is gone without keeping it alive.
    events_.push_back({kind, vc ? vc->className() : std::string(), animated, vc});
}

void NavigationController::transition(std::vector<std::shared_ptr<ViewController>> newStack, bool animated) {
    // A callback below may drop the last outside reference; this one keeps the controller alive to
    // the end.
    auto keep = shared_from_this();
    auto oldTop = topViewController();
    auto newTop = newStack.empty() ? nullptr : newStack.back();
    // Only the differences get containment calls. Going from [A, B, C] to [A, D] gives added = {D}
    // and removed = {B, C}; A stays a child untouched.
    std::vector<std::shared_ptr<ViewController>> added, removed;
    for (auto& vc : newStack)
        if (!contains(stack_, vc)) added.push_back(vc);
    for (auto& vc : stack_)
        if (!contains(newStack, vc)) removed.push_back(vc);

    for (auto& vc : removed) vc->willMoveToParentViewController(nullptr);
    for (auto& vc : added) addChildViewController(vc);
    stack_ = std::move(newStack);

    bool changedTop = oldTop != newTop;
    bool onScreen = appearanceState() == AppearanceState::Appeared;
    auto d = delegate_.lock();
    if (changedTop && newTop && d) d->willShowViewController(*this, newTop, animated);
    if (changedTop && newTop && isViewLoaded()) newTop->loadViewIfNeeded();
    // Appearance callbacks run only while the controller is on screen. The view swap falls between
    // the two begins and the two ends.
    if (changedTop && onScreen) {
        if (oldTop) oldTop->beginAppearanceTransition(false, animated);
        if (newTop) newTop->beginAppearanceTransition(true, animated);
    }
    installTopView();
    if (changedTop && onScreen) {
        if (oldTop) oldTop->endAppearanceTransition();
        if (newTop) newTop->endAppearanceTransition();
    }
    // Removed screens leave the parent only now, so the old top is still a child during its
    // disappearance callbacks.
    for (auto& vc : removed) vc->removeFromParentViewController();
    for (auto& vc : added) vc->didMoveToParentViewController(this);
    if (changedTop && newTop && d) d->didShowViewController(*this, newTop, animated);
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& vc, bool animated) {
    if (!vc) return;
    if (contains(stack_, vc)) {
        Console::log("Pushing the same view controller instance more than once is not supported (" + vc->className() + ")");
        return;
    }
    if (std::dynamic_pointer_cast<TabBarController>(vc) != nullptr) {
        Console::log("Pushing a tab bar controller is not supported");
        return;
    }
    auto next = stack_;
    next.push_back(vc);
    log(NavigationEvent::Kind::Push, vc, animated);
    transition(std::move(next), animated);
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
    if (stack_.size() < 2) return nullptr;
    auto popped = stack_.back();
    auto next = stack_;
    next.pop_back();
    log(NavigationEvent::Kind::Pop, popped, animated);
    transition(std::move(next), animated);
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated) {
    if (stack_.size() < 2) return {};
    std::vector<std::shared_ptr<ViewController>> popped(stack_.begin() + 1, stack_.end());
    // This event names the root that remains, whereas Pop names the screen that left.
    log(NavigationEvent::Kind::PopToRoot, stack_.front(), animated);
    transition({stack_.front()}, animated);
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    const std::shared_ptr<ViewController>& vc, bool animated) {
    auto it = std::find(stack_.begin(), stack_.end(), vc);
    if (it == stack_.end()) {
        Console::log("Tried to pop to a view controller that doesn't exist.");
        return {};
    }
    if (it + 1 == stack_.end()) return {};
    // With [A, B, C, D] and vc = B, popped is {C, D} and next is {A, B}.
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack_.end());
    std::vector<std::shared_ptr<ViewController>> next(stack_.begin(), it + 1);
    log(NavigationEvent::Kind::PopTo, vc, animated);
    transition(std::move(next), animated);
    return popped;
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs, bool animated) {
    vcs.erase(std::remove(vcs.begin(), vcs.end(), nullptr), vcs.end());
    log(NavigationEvent::Kind::SetStack, vcs.empty() ? nullptr : vcs.back(), animated);
    transition(std::move(vcs), animated);
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    if (hidden == barHidden_) return;
    barHidden_ = hidden;
    if (bar_) bar_->setHidden(hidden);
    log(hidden ? NavigationEvent::Kind::BarHidden : NavigationEvent::Kind::BarShown, topViewController(), animated);
}

} // namespace platform
