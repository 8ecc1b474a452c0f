/*
 * Shows one page at a time in a paging scroll view and asks the data source for its neighbours.
 * The scroll view holds only the current page, plus empty room on the sides where a neighbour
 * exists. A drag into that room reaches didScroll, which turns it into simulateSwipe; that call
 * informs the delegate and either swaps the page or rests the offset again. The current page is
 * the front of pages_, which must be set before show runs.
 */
#include "Platform/UI/PageViewController.h"

#include <cmath>
#include <utility>

#include "Platform/Core/Device.h"

namespace platform {

namespace {

// Passes scroll changes on to a callback, after the base class has handled them.
class PagerScrollView : public ScrollView {
public:
    using ScrollView::ScrollView;
    std::function<void()> onScroll;

protected:
    void didScroll() override {
        ScrollView::didScroll();
        if (onScroll) onScroll();
    }
};

} // namespace

void PageViewController::loadView() {
    auto scroll = std::make_shared<PagerScrollView>(Device::current().screenBounds());
    scroll->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    scroll->setPagingEnabled(true);
    scroll->setShowsHorizontalScrollIndicator(false);
    scroll->setShowsVerticalScrollIndicator(false);
    // Captures a plain pointer: a shared one would form a cycle, since the controller owns this
    // view.
    scroll->onScroll = [this] { didScroll(); };
    setView(scroll);
}

// Lays out one to three page widths and rests on the current page. At width 320, two neighbours
// give a content width of 960 and a rest offset of 320; only a following page gives 640 and 0;
// only a preceding one gives 640 and 320.
void PageViewController::updateScrollGeometry() {
    auto scroll = std::dynamic_pointer_cast<ScrollView>(view());
    if (!scroll) return;
    const Rect b = scroll->bounds();
    bool before = false, after = false;
    auto source = dataSource();
    if (source && !pages_.empty() && pages_.front()) {
        before = source->viewControllerBefore(*this, *pages_.front()) != nullptr;
        after = source->viewControllerAfter(*this, *pages_.front()) != nullptr;
    }
    restOffset_ = before ? b.width : 0;
    // A smaller content brings the offset back too: neither move is a swipe.
    const bool wasAdjusting = std::exchange(adjusting_, true);
    scroll->setContentSize({b.width * (1 + (before ? 1 : 0) + (after ? 1 : 0)), b.height});
    scroll->setContentOffset({restOffset_, 0});
    adjusting_ = wasAdjusting;
    if (!pages_.empty() && pages_.front() && pages_.front()->isViewLoaded())
        pages_.front()->view()->setFrame({restOffset_, 0, b.width, b.height});
}

void PageViewController::didScroll() {
    if (adjusting_) return;
    auto scroll = std::dynamic_pointer_cast<ScrollView>(view());
    // Only a drag is a swipe: an offset brought back as the pager is turned
    // or resized just rests on the shown page again.
    if (scroll && !scroll->isDragging()) {
        updateScrollGeometry();
        return;
    }
    const double width = scroll ? scroll->bounds().width : 0;
    // Signed distance from rest. With width 320 and rest 320, offset 500 gives 180, a completed
    // forward swipe; offset 200 gives -120, a reverse swipe that springs back.
    const double moved = scroll ? scroll->contentOffset().x - restOffset_ : 0;
    if (width <= 0 || moved == 0) return;
    // Past half a page the swipe completes; short of it the page springs back.
    const bool complete = std::abs(moved) >= width / 2;
    if (!simulateSwipe(moved > 0 ? Direction::Forward : Direction::Reverse, complete)) updateScrollGeometry();
}

PageViewController::PageViewController(TransitionStyle style, NavigationOrientation orientation, double interPageSpacing)
    : style_(style), orientation_(orientation), spacing_(interPageSpacing) {}

void PageViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // Pages set before the view was loaded were only stored, so they are shown now.
    if (!pages_.empty()) show(pages_.front());
}

void PageViewController::viewWillLayoutSubviews() {
    ViewController::viewWillLayoutSubviews();
    updateScrollGeometry();
}

void PageViewController::show(const std::shared_ptr<ViewController>& page) {
    // Iterates a copy because removing a child changes the controller's own list.
    for (const auto& child : std::vector<std::shared_ptr<ViewController>>(childViewControllers())) {
        if (child == page) continue;
        if (child->isViewLoaded()) child->view()->removeFromSuperview();
        child->removeFromParentViewController();
    }
    if (!page) return;
    if (page->parentViewController().get() != this) addChildViewController(page);
    if (page->view()->superview() != view()) view()->addSubview(page->view());
    updateScrollGeometry();
}

void PageViewController::setViewControllers(std::vector<std::shared_ptr<ViewController>> pages, Direction,
                                            bool animated, std::function<void(bool)> completion) {
    pages_ = std::move(pages);
    lastAnimated_ = animated;
    if (isViewLoaded()) show(pages_.empty() ? nullptr : pages_.front());
    // Runs before this call returns, and also when the view isn't loaded yet.
    if (completion) completion(true);
}

// Returns whether there was a neighbour to swipe to, not whether the page changed: an incomplete
// swipe also returns true.
bool PageViewController::simulateSwipe(Direction direction, bool complete) {
    auto source = dataSource();
    if (!source || pages_.empty() || !pages_.front()) return false;
    auto current = pages_.front();
    auto next = direction == Direction::Forward ? source->viewControllerAfter(*this, *current)
                                                : source->viewControllerBefore(*this, *current);
    if (!next) return false;
    auto keep = shared_from_this();
    if (auto d = delegate()) d->willTransitionTo(*this, {next});
    // Saved before pages_ is replaced, so the delegate learns which page was left.
    std::vector<std::shared_ptr<ViewController>> previous = pages_;
    if (complete) {
        pages_ = {next};
        lastAnimated_ = true;
        if (isViewLoaded()) show(next);
    } else if (isViewLoaded()) {
        updateScrollGeometry();
    }
    if (auto d = delegate()) d->didFinishAnimating(*this, true, previous, complete);
    return true;
}

} // namespace platform
