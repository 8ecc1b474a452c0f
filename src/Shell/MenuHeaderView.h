#pragma once

#include <memory>

#include "Platform/UI/View.h"

class MenuHeaderViewDelegate {
public:
    virtual ~MenuHeaderViewDelegate() = default;
    virtual void closeButtonTapped() {}
};

// The strip across the top of the side menu, with its close button; its
// content comes from the nib "MenuHeaderView".
class MenuHeaderView : public platform::View {
public:
    static constexpr const char* kNibName = "MenuHeaderView";

    // Loads the nib's content into a header of that frame.
    static std::shared_ptr<MenuHeaderView> make(platform::Rect frame);
    explicit MenuHeaderView(platform::Rect frame) : View(frame) {}

    void setDelegate(std::weak_ptr<MenuHeaderViewDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<MenuHeaderViewDelegate> delegate() const { return delegate_.lock(); }
    std::shared_ptr<platform::View> view() const { return view_; }
    std::shared_ptr<platform::Button> closeWithImageButton() const { return closeWithImageButton_.lock(); }

    void loadViewFromNib();
    void closeImageTapped();
    // The bundle's nib: the close button on the right of the strip.
    static void registerNib();

private:
    std::weak_ptr<MenuHeaderViewDelegate> delegate_;
    std::shared_ptr<platform::View> view_;
    std::weak_ptr<platform::Button> closeWithImageButton_;
};
