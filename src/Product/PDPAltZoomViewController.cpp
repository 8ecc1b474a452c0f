/*
 * Builds the zoom screen's pager and lays a tutorial image over it for a short time. viewDidLoad
 * adds the image and starts the timer; the timer, a tap and the start of a page turn all end in
 * hideTutorialNow, whichever comes first. A finished swipe is reported through the base pager's
 * didNavigateToPhoto, and sharing screens are presented from here too.
 */
#include "Product/PDPAltZoomViewController.h"

#include "Foundation/UIDevice+Info.h"
#include "Platform/Core/RunLoop.h"

std::shared_ptr<PDPAltZoomViewController> PDPAltZoomViewController::initWithPhotos(
    SharedGalleryPhotos photos, std::shared_ptr<ProductGalleryPhoto> initialPhoto,
    std::weak_ptr<KVTPhotosViewControllerDelegate> delegate) {
    auto pager = std::make_shared<PDPAltZoomViewController>(std::move(photos), std::move(initialPhoto));
    pager->setDelegate(std::move(delegate));
    return pager;
}

PDPAltZoomViewController::PDPAltZoomViewController(SharedGalleryPhotos photos,
                                                   std::shared_ptr<ProductGalleryPhoto> initialPhoto)
    : PhotosPagerViewController(std::move(photos), std::move(initialPhoto)) {}

void PDPAltZoomViewController::viewDidLoad() {
    PhotosPagerViewController::viewDidLoad();
    pageViewController()->view()->setAccessibilityLabel("Zoomed images");
    addOverlayView();
    hideOverLayTutorial();
}

void PDPAltZoomViewController::addOverlayView() {
    auto image = platform::Image::named("AltImageOverLay");
    // Without the image the tutorial is a blank view of 240 by 160, so the label and the hiding
    // still have a view to work on.
    tutorialOverLay_ = image ? std::make_shared<platform::ImageView>(image)
                             : std::make_shared<platform::ImageView>(platform::Rect{0, 0, 240, 160});
    tutorialOverLay_->setAccessibilityLabel("Swipe to see more images, pinch to zoom");
    auto host = pageViewController()->view();
    host->addSubview(tutorialOverLay_);
    auto b = host->bounds();
    tutorialOverLay_->setCenter({b.x + b.width / 2, b.y + b.height / 2});
}

void PDPAltZoomViewController::hideOverLayTutorial() {
    // The scheduled work keeps the screen alive until it has run.
    auto self = this->self<PDPAltZoomViewController>();
    // Nothing cancels this work: after an earlier tap or page turn it hides a view that is already
    // hidden, which changes nothing.
    platform::RunLoop::main().postAfter(kTutorialSeconds, [self] {
        platform::View::animate(0.2, [self] { self->hideTutorialNow(); });
    });
}

void PDPAltZoomViewController::hideTutorialNow() {
    if (tutorialOverLay_) tutorialOverLay_->setHidden(true);
}

void PDPAltZoomViewController::didSingleTapWithGestureRecognizer(platform::GestureRecognizer&) { hideTutorialNow(); }

void PDPAltZoomViewController::willTransitionTo(platform::PageViewController&,
                                                const std::vector<std::shared_ptr<platform::ViewController>>&) {
    hideTutorialNow();
}

void PDPAltZoomViewController::didCompleteSwipe() { didNavigateToPhoto(currentlyDisplayedPhoto()); }

void PDPAltZoomViewController::displayActivityViewController(const std::shared_ptr<platform::ViewController>& controller,
                                                             bool animated) {
    if (!controller) return;
    if (UIDevice::isIPad()) {
        // A popover needs its anchor before it is presented, so rightBarButtonItem has to be set
        // by then. On other devices the controller keeps its own style.
        controller->setModalPresentationStyle(platform::ModalPresentationStyle::Popover);
        controller->popoverPresentationController().barButtonItem = rightBarButtonItem;
    }
    presentViewController(controller, animated);
}
