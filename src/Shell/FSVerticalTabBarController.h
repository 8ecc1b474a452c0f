#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/TableView.h"
#include "Platform/UI/ViewController.h"
#include "Shell/MenuHeaderView.h"

class FSVerticalTabBarController;

// Told about the tab choices; every operation is optional.
class FSTabBarControllerDelegate {
public:
    virtual ~FSTabBarControllerDelegate() = default;
    virtual void didSelectViewController(FSVerticalTabBarController&, const std::shared_ptr<platform::ViewController>&) {}
    virtual bool shouldSelectViewController(FSVerticalTabBarController&, const std::shared_ptr<platform::ViewController>&) {
        return true;
    }
    // The shown tab was chosen again.
    virtual void didSelectSameTab(FSVerticalTabBarController&, std::size_t index) {}
};

// One tab of the column: a centred title, white on blue when selected.
class FSVerticalTabBarButton : public platform::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "vtbci";
    FSVerticalTabBarButton(std::string reuseIdentifier, double width);
    void setSelected(bool selected, bool animated = false) override;
    void setHighlighted(bool highlighted, bool animated = false) override;
};

// The column of text tabs: a table that is its own data source.
class FSVerticalTabBar : public platform::TableView, public platform::TableViewDataSource {
public:
    static constexpr double kRowHeight = 56.0;

    static std::shared_ptr<FSVerticalTabBar> make(platform::Rect frame);

    const std::vector<std::shared_ptr<platform::TabBarItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<platform::TabBarItem>> items);
    std::shared_ptr<platform::Image> selectionIndicatorImage() const { return selectionIndicatorImage_; }
    void setSelectionIndicatorImage(std::shared_ptr<platform::Image> image);
    std::optional<platform::Color> selectedImageTintColor() const { return selectedImageTintColor_; }
    void setSelectedImageTintColor(std::optional<platform::Color> color);
    const std::vector<platform::Color>& backgroundGradientColors() const { return backgroundGradientColors_; }
    void setBackgroundGradientColors(std::vector<platform::Color> colors);
    std::shared_ptr<platform::Image> backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(std::shared_ptr<platform::Image> image);
    // Selects the item's row, scrolled to the bottom; an item not listed changes nothing.
    void setSelectedItem(const std::shared_ptr<platform::TabBarItem>& item);
    std::shared_ptr<platform::TabBarItem> selectedItem() const;

    void layoutSubviews() override;
    using platform::TableView::cellForRow;
    using platform::TableView::numberOfRows;
    long numberOfRows(platform::TableView&, long section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;

    explicit FSVerticalTabBar(platform::Rect frame);

private:
    std::vector<std::shared_ptr<platform::TabBarItem>> items_;
    std::shared_ptr<platform::Image> backgroundImage_;
    std::optional<platform::Color> selectedImageTintColor_;
    std::shared_ptr<platform::Image> selectionIndicatorImage_;
    std::vector<platform::Color> backgroundGradientColors_;
};

// A column of text tabs on the left and the chosen tab's screen to its right,
// under a header strip with a close button.
class FSVerticalTabBarController : public platform::ViewController,
                                   public platform::TableViewDelegate,
                                   public MenuHeaderViewDelegate {
public:
    static constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);
    static constexpr double kHeaderHeight = 62;

    FSVerticalTabBarController();

    void setDelegate(std::weak_ptr<FSTabBarControllerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<FSTabBarControllerDelegate> delegate() const { return delegate_.lock(); }
    // Made on first use.
    std::shared_ptr<FSVerticalTabBar> tabBar();
    const std::vector<std::shared_ptr<platform::ViewController>>& viewControllers() const { return viewControllers_; }
    // Shows the first tab of a non-empty list.
    void setViewControllers(std::vector<std::shared_ptr<platform::ViewController>> controllers);
    void setViewControllers(std::vector<std::shared_ptr<platform::ViewController>> controllers, bool animated);
    std::size_t selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(std::size_t index);
    std::shared_ptr<platform::ViewController> selectedViewController() const;
    void setSelectedViewController(const std::shared_ptr<platform::ViewController>& controller);
    double tabBarWidth() const { return tabBarWidth_; }
    void setTabBarWidth(double width) { tabBarWidth_ = width; }
    std::shared_ptr<MenuHeaderView> headerView() const { return headerView_; }

    void loadView() override;
    // The tab column's selection.
    std::optional<platform::IndexPath> willSelectRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

    // Where the shown tab's view goes.
    platform::Rect contentFrame();

private:
    void performInitialization();

    std::weak_ptr<FSTabBarControllerDelegate> delegate_;
    std::shared_ptr<FSVerticalTabBar> tabBar_;
    std::shared_ptr<MenuHeaderView> headerView_;
    std::vector<std::shared_ptr<platform::ViewController>> viewControllers_;
    std::size_t selectedIndex_ = kNotFound;
    double tabBarWidth_ = 110.0;
};
