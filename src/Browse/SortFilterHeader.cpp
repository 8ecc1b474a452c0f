/*
 * Builds the three-button bar and passes its taps on. A factory is registered once under the nib
 * name, and initWithFrame loads a header through it and gives it the caller's frame. A tap runs
 * from the button's action to the header's tapped method and from there to the delegate, if that
 * still exists.
 */
#include "Browse/SortFilterHeader.h"

#include "Platform/UI/ViewController.h"

using platform::Rect;

void SortFilterHeader::registerNib() {
    // initWithFrame comes through here on each call, so a second registration has to be a no-op.
    if (platform::Nib::hasView("SortFilterHeader")) return;
    platform::Nib::registerView("SortFilterHeader", [] {
        auto header = std::make_shared<SortFilterHeader>(Rect{0, 0, 320, 44});
        header->setBackgroundColor(platform::Color::white());
        auto make = [&](Rect frame, unsigned mask) {
            auto b = std::make_shared<platform::Button>(platform::Button::Type::System, frame);
            b->setAutoresizingMask(mask);
            header->addSubview(b);
            return b;
        };
        // The frames fill a width of 320: 8 to 78, 80 to 240 and 242 to 312. On a wider bar the
        // centre takes the extra width and the side buttons keep to their edges.
        header->leftButton = make({8, 6, 70, 32}, platform::Autoresizing::FlexibleRightMargin);
        header->centerButton = make({80, 6, 160, 32}, platform::Autoresizing::FlexibleWidth);
        header->centerButton->setUserInteractionEnabled(false);
        header->rightButton = make({242, 6, 70, 32}, platform::Autoresizing::FlexibleLeftMargin);
        // The header owns its buttons and they hold these actions, so a strong capture would keep
        // the header alive for good.
        std::weak_ptr<SortFilterHeader> weak = header;
        header->leftButton->addAction(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
            if (auto h = weak.lock()) h->leftButtonTapped();
        });
        header->rightButton->addAction(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
            if (auto h = weak.lock()) h->rightButtonTapped();
        });
        return header;
    });
}

std::shared_ptr<SortFilterHeader> SortFilterHeader::initWithFrame(Rect frame) {
    registerNib();
    auto header = std::dynamic_pointer_cast<SortFilterHeader>(platform::Nib::loadView("SortFilterHeader"));
    if (header) header->setFrame(frame);
    return header;
}

void SortFilterHeader::setLeftButtonTitle(const std::string& title) { leftButton->setTitle(title); }
void SortFilterHeader::setCenterButtonTitle(const std::string& title) { centerButton->setTitle(title); }
void SortFilterHeader::setRightButtonTitle(const std::string& title) { rightButton->setTitle(title); }

void SortFilterHeader::leftButtonTapped() {
    // Keeps the header alive until the delegate returns, as the delegate may drop the last other
    // reference to it.
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->btnLeftTapped(*leftButton);
}

void SortFilterHeader::rightButtonTapped() {
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->btnRightTapped(*rightButton);
}
