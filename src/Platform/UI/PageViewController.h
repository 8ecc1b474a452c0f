#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Platform/UI/ViewController.h"

namespace platform {

class PageViewController;

// Answers the pages around a page; none (nullptr) at either end.
class PageViewControllerDataSource {
public:
    virtual ~PageViewControllerDataSource() = default;
    virtual std::shared_ptr<ViewController> viewControllerBefore(PageViewController&, ViewController& page) = 0;
    virtual std::shared_ptr<ViewController> viewControllerAfter(PageViewController&, ViewController& page) = 0;
};

class PageViewControllerDelegate {
public:
    virtual ~PageViewControllerDelegate() = default;
    // A person's swipe starts moving towards these pages.
    virtual void willTransitionTo(PageViewController&, const std::vector<std::shared_ptr<ViewController>>& pending) {}
    // The swipe ended: completed (the new page shows) or abandoned (the old one stays).
    virtual void didFinishAnimating(PageViewController&, bool finished,
                                    const std::vector<std::shared_ptr<ViewController>>& previous, bool completed) {}
};

// A pager of screens, one shown at a time. Pages come from the data source as
// a person swipes, or are set directly. Its view is a horizontal paging scroll
// view one page wide per neighbour: scrolling it a page on is a swipe.
class PageViewController : public ViewController {
public:
    enum class TransitionStyle { PageCurl, Scroll };
    enum class NavigationOrientation { Horizontal, Vertical };
    enum class Direction { Forward, Reverse };

    PageViewController(TransitionStyle style, NavigationOrientation orientation, double interPageSpacing = 0);

    TransitionStyle transitionStyle() const { return style_; }
    NavigationOrientation navigationOrientation() const { return orientation_; }
    double interPageSpacing() const { return spacing_; }
    void setDataSource(std::weak_ptr<PageViewControllerDataSource> d) { dataSource_ = std::move(d); }
    std::shared_ptr<PageViewControllerDataSource> dataSource() const { return dataSource_.lock(); }
    void setDelegate(std::weak_ptr<PageViewControllerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<PageViewControllerDelegate> delegate() const { return delegate_.lock(); }

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return pages_; }
    // Shows these pages (the platform shows the first); no delegate call.
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> pages, Direction direction, bool animated,
                            std::function<void(bool)> completion = {});
    // Whether the last setViewControllers was animated.
    bool lastSetWasAnimated() const { return lastAnimated_; }

    // A person swipes towards the next (Forward) or previous (Reverse) page and
    // lets go past half-way (complete) or before it (abandoned). False when
    // there is no page that way.
    bool simulateSwipe(Direction direction, bool complete = true);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

private:
    void show(const std::shared_ptr<ViewController>& page);
    // Content one page wide per neighbour, resting on the shown page.
    void updateScrollGeometry();
    void didScroll();

    double restOffset_ = 0;
    bool adjusting_ = false;

    TransitionStyle style_;
    NavigationOrientation orientation_;
    double spacing_;
    std::weak_ptr<PageViewControllerDataSource> dataSource_;
    std::weak_ptr<PageViewControllerDelegate> delegate_;
    std::vector<std::shared_ptr<ViewController>> pages_;
    bool lastAnimated_ = false;
};

} // namespace platform
