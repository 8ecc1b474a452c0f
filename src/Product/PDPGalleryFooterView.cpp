/*
 * Builds the gallery's footer strip in code and registers it as a nib view, from which
 * initWithFrame loads it and gives it the caller's frame. The owner then sets the page label and
 * the button title, and a tap on the button goes through btnVideoTapped to the weakly held
 * delegate.
 */
#include "Product/PDPGalleryFooterView.h"

#include "Platform/UI/ViewController.h"

std::shared_ptr<platform::View> PDPGalleryFooterView::makeFromNib() {
    auto footer = std::make_shared<PDPGalleryFooterView>(platform::Rect{0, 0, 768, 44});
    footer->pageNumberUILabel_ = std::make_shared<platform::Label>(platform::Rect{16, 8, 200, 28});
    footer->pageNumberUILabel_->setTextAlignment(platform::TextAlignment::Left);
    footer->videoUIButton_ = std::make_shared<platform::Button>(platform::Button::Type::System,
                                                                platform::Rect{768 - 136, 6, 120, 32});
    // Keeps the button 16 from the right edge: it starts at 632 in a strip 768 wide and at 888 in
    // one 1024 wide.
    footer->videoUIButton_->setAutoresizingMask(platform::Autoresizing::FlexibleLeftMargin);
    footer->videoUIButton_->setHidden(true);
    // The footer owns the button and the button its action, so a strong pointer here would keep
    // the footer alive for good.
    std::weak_ptr<PDPGalleryFooterView> weak = footer;
    footer->videoUIButton_->addAction(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock()) self->btnVideoTapped();
    });
    footer->addSubview(footer->pageNumberUILabel_);
    footer->addSubview(footer->videoUIButton_);
    return footer;
}

std::shared_ptr<PDPGalleryFooterView> PDPGalleryFooterView::initWithFrame(platform::Rect frame) {
    if (!platform::Nib::hasView("PDPGalleryFooterView"))
        platform::Nib::registerView("PDPGalleryFooterView", &PDPGalleryFooterView::makeFromNib);
    auto footer = std::dynamic_pointer_cast<PDPGalleryFooterView>(platform::Nib::loadView("PDPGalleryFooterView"));
    if (footer) footer->setFrame(frame);
    return footer;
}

void PDPGalleryFooterView::setTitle(const std::optional<std::string>& title) {
    if (pageNumberUILabel_) pageNumberUILabel_->setText(title.value_or(""));
}

void PDPGalleryFooterView::setVideoButtonTitle(const std::optional<std::string>& title) {
    if (!videoUIButton_) return;
    if (!title || title->empty()) {
        videoUIButton_->setHidden(true);
        return;
    }
    videoUIButton_->setTitle(*title);
    videoUIButton_->setHidden(false);
}

void PDPGalleryFooterView::btnVideoTapped() {
    if (auto d = delegate_.lock()) d->btnVideoTapped();
}
