#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/ViewController.h"

namespace platform {

class NavigationBar : public View {
public:
    using View::View;
    std::optional<Color> barTintColor() const { return barTint_; }
    void setBarTintColor(std::optional<Color> c) { barTint_ = c; }
    // Background image for the default bar metrics (by bundle name).
    const std::string& backgroundImageName() const { return backgroundImageName_; }
    void setBackgroundImageName(std::string n) { backgroundImageName_ = std::move(n); }
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool t) { translucent_ = t; }

private:
    std::optional<Color> barTint_;
    std::string backgroundImageName_;
    bool translucent_ = true;
};

// One change of a navigation stack, as the log records it.
struct NavigationEvent {
    enum class Kind { Push, Pop, PopToRoot, PopTo, SetStack, BarHidden, BarShown };
    Kind kind;
    std::string screenClass; // the screen pushed, popped or shown on top
    bool animated;
    std::weak_ptr<ViewController> screen;
};

class NavigationController;

class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void willShowViewController(NavigationController&, const std::shared_ptr<ViewController>&, bool animated) {}
    virtual void didShowViewController(NavigationController&, const std::shared_ptr<ViewController>&, bool animated) {}
};

// A stack of screens. Transitions complete at once; the top screen's
// appearance callbacks follow the platform's order (the leaving screen's
// will-disappear, the arriving screen's will-appear, then the two "did"s).
class NavigationController : public ViewController {
public:
    NavigationController() = default;
    // A stack holding the root screen.
    static std::shared_ptr<NavigationController> withRoot(const std::shared_ptr<ViewController>& root);

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
    std::shared_ptr<ViewController> topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }
    // The top screen, or what it presents.
    std::shared_ptr<ViewController> visibleViewController() const;

    void pushViewController(const std::shared_ptr<ViewController>& vc, bool animated);
    // The popped screen goes back to the caller (and is gone once dropped);
    // nothing is popped from a stack of one.
    std::shared_ptr<ViewController> popViewController(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToViewController(const std::shared_ptr<ViewController>& vc, bool animated);
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs, bool animated = false);

    std::shared_ptr<NavigationBar> navigationBar();
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);

    void setDelegate(std::weak_ptr<NavigationControllerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<NavigationControllerDelegate> delegate() const { return delegate_.lock(); }

    // Test face: every change of the stack, in order.
    const std::vector<NavigationEvent>& events() const { return events_; }
    void clearEvents() { events_.clear(); }

    void loadView() override;

protected:
    std::vector<std::shared_ptr<ViewController>> appearanceChildren() const override;

private:
    // Replaces the stack and runs the transition from the old top to the new.
    void transition(std::vector<std::shared_ptr<ViewController>> newStack, bool animated);
    void installTopView();
    void layoutContent();
    void log(NavigationEvent::Kind kind, const std::shared_ptr<ViewController>& vc, bool animated);

    std::vector<std::shared_ptr<ViewController>> stack_;
    std::shared_ptr<NavigationBar> bar_;
    std::shared_ptr<View> shownView_;
    bool barHidden_ = false;
    std::weak_ptr<NavigationControllerDelegate> delegate_;
    std::vector<NavigationEvent> events_;
};

} // namespace platform
