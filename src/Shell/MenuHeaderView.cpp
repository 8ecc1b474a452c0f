/*
 * Builds the side menu's header from a registered nib and passes taps on its close button to the
 * delegate. make() is the way in: loadViewFromNib calls shared_from_this, so a shared_ptr must
 * already own the header when it runs.
 */
#include "Shell/MenuHeaderView.h"

#include "Platform/UI/ViewController.h"

namespace {

// Searches depth first, the view itself before its subviews, and returns the first button found or
// null. The view passed in must not be null.
std::shared_ptr<platform::Button> firstButton(const std::shared_ptr<platform::View>& view) {
    if (auto button = std::dynamic_pointer_cast<platform::Button>(view)) return button;
    for (const auto& sub : view->subviews())
        if (auto button = firstButton(sub)) return button;
    return nullptr;
}

} // namespace

void MenuHeaderView::registerNib() {
    platform::Nib::registerView(kNibName, [] {
        auto strip = std::make_shared<platform::View>(platform::Rect{0, 0, 384, 62});
        strip->setBackgroundColor(platform::Color::white());
        auto close = std::make_shared<platform::Button>(platform::Button::Type::Custom, platform::Rect{324, 6, 50, 50});
        close->setImageName("menuClose");
        close->setTitle("Close");
        // The flexible left margin keeps the button 10 points from the right edge: at x 324 in the
        // 384-point strip, at x 440 if the strip is widened to 500.
        close->setAutoresizingMask(platform::Autoresizing::FlexibleLeftMargin);
        strip->addSubview(close);
        return strip;
    });
}

std::shared_ptr<MenuHeaderView> MenuHeaderView::make(platform::Rect frame) {
    auto header = std::make_shared<MenuHeaderView>(frame);
    header->loadViewFromNib();
    if (header->view_) header->view_->setFrame(frame);
    return header;
}

void MenuHeaderView::loadViewFromNib() {
    registerNib();
    auto content = platform::Nib::loadView(kNibName);
    if (!content) return;
    view_ = content;
    addSubview(content);
    if (auto close = firstButton(content)) {
        closeWithImageButton_ = close;
        // The header owns the button through its content view, so a strong reference in the
        // button's action would form a cycle and keep both alive.
        std::weak_ptr<MenuHeaderView> weak = std::dynamic_pointer_cast<MenuHeaderView>(shared_from_this());
        close->addAction(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
            if (auto self = weak.lock()) self->closeImageTapped();
        });
    }
}

void MenuHeaderView::closeImageTapped() {
    // The delegate is held weakly; once it is gone a tap does nothing.
    if (auto d = delegate()) d->closeButtonTapped();
}
