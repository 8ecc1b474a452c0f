#pragma once

#include <memory>
#include <string>

#include "Platform/UI/View.h"

class SortFilterHeaderDelegate {
public:
    virtual ~SortFilterHeaderDelegate() = default;
    virtual void btnLeftTapped(platform::Button&) {}
    virtual void btnRightTapped(platform::Button&) {}
};

// The three-button bar of the sort and filter panel and its pickers (and of
// the product videos screen): left and right act, the centre is the title.
class SortFilterHeader : public platform::View {
public:
    using platform::View::View;
    // From the nib "SortFilterHeader", with the frame; nothing when the nib
    // holds no header.
    static std::shared_ptr<SortFilterHeader> initWithFrame(platform::Rect frame);
    static void registerNib();

    void setLeftButtonTitle(const std::string& title);
    void setCenterButtonTitle(const std::string& title);
    void setRightButtonTitle(const std::string& title);
    void leftButtonTapped();
    void rightButtonTapped();
    void setDelegate(std::weak_ptr<SortFilterHeaderDelegate> d) { delegate_ = std::move(d); }

    std::shared_ptr<platform::Button> leftButton, centerButton, rightButton;
    std::string className() const override { return "SortFilterHeader"; }

private:
    std::weak_ptr<SortFilterHeaderDelegate> delegate_;
};
