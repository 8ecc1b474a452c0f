#pragma once

#include <memory>

#include "Platform/Core/AttributedString.h"
#include "Platform/UI/ViewController.h"

class GridHeaderDelegate {
public:
    virtual ~GridHeaderDelegate() = default;
    // The sender is the bar button item the sort and filter popover is anchored to.
    virtual void btnSortFilterTapped(const std::shared_ptr<platform::BarButtonItem>& sender) {}
};

// The bar above a product grid: the product count and the filter button.
class GridHeaderView : public platform::View {
public:
    using platform::View::View;
    // The device's nib ("GridHeaderViewIpad" on a tablet; on a phone by the
    // screen's height) with the frame; nothing when the nib holds no header.
    static std::shared_ptr<GridHeaderView> initWithFrame(platform::Rect frame);
    static const char* nibNameForDevice();
    // The nib for a device kind and its screen's height in points (compared exactly).
    static const char* nibNameFor(bool tablet, double screenHeight);
    static void registerNibs();

    // The filter button's action: hands the bar button item to the delegate.
    void barButtonFilter();
    void btnSortFilterTapped(const std::shared_ptr<platform::BarButtonItem>& sender);

    void setDelegate(std::weak_ptr<GridHeaderDelegate> d) { delegate_ = std::move(d); }

    std::shared_ptr<platform::BarButtonItem> filterbarButton;
    std::shared_ptr<platform::View> filterToolbar;
    std::shared_ptr<platform::Button> button;
    std::shared_ptr<platform::ImageView> chevronImageView;
    std::shared_ptr<platform::Label> productCountLabel;
    std::shared_ptr<platform::View> customView;

    std::string className() const override { return "GridHeaderView"; }

private:
    std::weak_ptr<GridHeaderDelegate> delegate_;
};

class KVTPageLayout;

// The header of a search that found nothing, above the best sellers.
class NoResultsHeaderView : public platform::View {
public:
    using platform::View::View;
    static std::shared_ptr<NoResultsHeaderView> initWithFrame(platform::Rect frame);
    static void registerNib();
    void setup(const KVTPageLayout& page);

    std::shared_ptr<platform::Label> titleLabel, subTitleLabel, resultsCount;
    std::shared_ptr<platform::View> backGroundView;
    // The labels' runs with their colours (the labels hold the plain text).
    const platform::AttributedString& titleText() const { return titleText_; }
    const platform::AttributedString& subTitleText() const { return subTitleText_; }

    std::string className() const override { return "NoResultsHeaderView"; }

private:
    platform::AttributedString titleText_, subTitleText_;
};
