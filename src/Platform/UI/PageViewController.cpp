#include "Platform/UI/PageViewController.h"

namespace platform {

PageViewController::PageViewController(TransitionStyle style, NavigationOrientation orientation, double interPageSpacing)
    : style_(style), orientation_(orientation), spacing_(interPageSpacing) {}

void PageViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    if (!pages_.empty()) show(pages_.front());
}

void PageViewController::viewWillLayoutSubviews() {
    ViewController::viewWillLayoutSubviews();
    if (!pages_.empty() && pages_.front()->isViewLoaded()) pages_.front()->view()->setFrame(view()->bounds());
}

void PageViewController::show(const std::shared_ptr<ViewController>& page) {
    for (const auto& child : std::vector<std::shared_ptr<ViewController>>(childViewControllers())) {
        if (child == page) continue;
        if (child->isViewLoaded()) child->view()->removeFromSuperview();
        child->removeFromParentViewController();
    }
    if (!page) return;
    if (page->parentViewController().get() != this) addChildViewController(page);
    page->view()->setFrame(view()->bounds());
    if (page->view()->superview() != view()) view()->addSubview(page->view());
}

void PageViewController::setViewControllers(std::vector<std::shared_ptr<ViewController>> pages, Direction,
                                            bool animated, std::function<void(bool)> completion) {
    pages_ = std::move(pages);
    lastAnimated_ = animated;
    if (isViewLoaded()) show(pages_.empty() ? nullptr : pages_.front());
    if (completion) completion(true);
}

bool PageViewController::simulateSwipe(Direction direction, bool complete) {
    auto source = dataSource();
    if (!source || pages_.empty() || !pages_.front()) return false;
    auto current = pages_.front();
    auto next = direction == Direction::Forward ? source->viewControllerAfter(*this, *current)
                                                : source->viewControllerBefore(*this, *current);
    if (!next) return false;
    auto keep = shared_from_this();
    if (auto d = delegate()) d->willTransitionTo(*this, {next});
    std::vector<std::shared_ptr<ViewController>> previous = pages_;
    if (complete) {
        pages_ = {next};
        lastAnimated_ = true;
        if (isViewLoaded()) show(next);
    }
    if (auto d = delegate()) d->didFinishAnimating(*this, true, previous, complete);
    return true;
}

} // namespace platform
