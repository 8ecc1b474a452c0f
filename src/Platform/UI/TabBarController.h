/*
 * Declares a tab bar that only stores its items and look, a delegate with permissive defaults, and
 * the controller that ties them to a list of screens. The controller owns its screens, its bar and
 * the view on show, but holds the delegate weakly, so whoever sets a delegate must keep it alive.
 * Every change of tab goes through the private select.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/ViewController.h"

namespace platform {

class TabBar : public View {
public:
    using View::View;
    const std::vector<std::shared_ptr<TabBarItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<TabBarItem>> items) { items_ = std::move(items); }
    std::shared_ptr<TabBarItem> selectedItem() const { return selected_.lock(); }
    void setSelectedItem(const std::shared_ptr<TabBarItem>& item) { selected_ = item; }
    std::optional<Color> barTintColor() const { return barTint_; }
    void setBarTintColor(std::optional<Color> c) { barTint_ = c; }
    std::optional<Color> selectedImageTintColor() const { return selectedTint_; }
    void setSelectedImageTintColor(std::optional<Color> c) { selectedTint_ = c; }
    const std::string& backgroundImageName() const { return backgroundImageName_; }
    void setBackgroundImageName(std::string n) { backgroundImageName_ = std::move(n); }

private:
    std::vector<std::shared_ptr<TabBarItem>> items_;
    // Weak, so selectedItem() turns null once nothing else owns the item.
    std::weak_ptr<TabBarItem> selected_;
    std::optional<Color> barTint_;
    std::optional<Color> selectedTint_;
    std::string backgroundImageName_;
};

class TabBarController;

class TabBarControllerDelegate {
public:
    virtual ~TabBarControllerDelegate() = default;
    virtual bool shouldSelectViewController(TabBarController&, const std::shared_ptr<ViewController>&) { return true; }
    virtual void didSelectViewController(TabBarController&, const std::shared_ptr<ViewController>&) {}
};

// Screens side by side, one shown. A tab chosen from code never asks the
// delegate; a person's tap asks shouldSelect and then reports didSelect.
class TabBarController : public ViewController {
public:
    // The largest size_t, so it fails each index < tabs_.size() test and needs no check of its
    // own.
    static constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

    // Null entries are dropped, the first remaining tab becomes selected, and animated has no
    // effect.
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs, bool animated = false);
    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return tabs_; }
    std::size_t selectedIndex() const { return selected_; }
    void setSelectedIndex(std::size_t index);
    std::shared_ptr<ViewController> selectedViewController() const;
    // A screen that is not among the tabs is ignored.
    void setSelectedViewController(const std::shared_ptr<ViewController>& vc);

    std::shared_ptr<TabBar> tabBar();
    void setDelegate(std::weak_ptr<TabBarControllerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<TabBarControllerDelegate> delegate() const { return delegate_.lock(); }

    // Test face: a person taps a tab. Returns whether it was selected. Tapping
    // the shown tab of a navigation stack pops it to its root, as the platform does.
    bool simulateTabTap(std::size_t index);

    void loadView() override;

protected:
    std::vector<std::shared_ptr<ViewController>> appearanceChildren() const override;

private:
    // Does not reject a bad index, so callers check the range first.
    void select(std::size_t index);
    void installSelectedView();

    std::vector<std::shared_ptr<ViewController>> tabs_;
    std::size_t selected_ = kNotFound;
    std::shared_ptr<TabBar> tabBar_;
    // The view last installed, kept so that the swap knows what to remove and can skip an
    // unchanged view.
    std::shared_ptr<View> shownView_;
    std::weak_ptr<TabBarControllerDelegate> delegate_;
};

} // namespace platform
