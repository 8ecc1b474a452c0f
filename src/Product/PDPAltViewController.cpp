/*
 * Builds a screen from an image pager and a thumbnail strip and passes events between them. Both
 * controllers are created before the view loads; viewDidLoad then attaches them and makes this
 * screen their delegate. A swipe in the pager moves the strip's selection, and a choice in the
 * strip turns the pager. Either controller may be absent, so the handlers check before using one.
 */
#include "Product/PDPAltViewController.h"

#include "Platform/Core/Device.h"

std::shared_ptr<PDPAltViewController> PDPAltViewController::initWithPhotos(SharedGalleryPhotos photos) {
    // The builder is registered once, on first use. The cast gives null if the name was registered
    // for another kind of screen, and the caller then gets null.
    if (!platform::Nib::has("PDPAltView"))
        platform::Nib::registerViewController("PDPAltView", [] { return std::make_shared<PDPAltViewController>(); });
    auto screen = std::dynamic_pointer_cast<PDPAltViewController>(platform::Nib::instantiate("PDPAltView"));
    if (screen) screen->initViewControllers(std::move(photos));
    return screen;
}

// Must run before the view loads, because viewDidLoad attaches only the controllers that exist by
// then. The pager gets its copy of the shared list first; the strip takes the parameter over by
// move.
void PDPAltViewController::initViewControllers(SharedGalleryPhotos photos) {
    photosViewController_ = PDPAltZoomViewController::initWithPhotos(photos, nullptr, {});
    thumbnails_ = ProductThumNailViewController::instantiateFromStoryboard();
    if (thumbnails_) thumbnails_->setPhotos(std::move(photos));
}

void PDPAltViewController::loadView() {
    // The nib: the pager area above a 100-point strip.
    auto bounds = platform::Device::current().screenBounds();
    auto root = std::make_shared<platform::View>(platform::Rect{0, 0, bounds.width, bounds.height});
    root->setBackgroundColor(platform::Color::white());
    // On a 568-point-high screen the pager area covers 0 to 448 and the strip 458 to 558, leaving
    // 10 points between them and 10 below. The masks let the pager area absorb height changes
    // while the strip keeps its height and its distance from the bottom.
    zoomUIView_ = std::make_shared<platform::View>(platform::Rect{0, 0, bounds.width, bounds.height - 120});
    zoomUIView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    thumbnailUIView_ = std::make_shared<platform::View>(platform::Rect{0, bounds.height - 110, bounds.width, 100});
    thumbnailUIView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth |
                                          platform::Autoresizing::FlexibleTopMargin);
    root->addSubview(zoomUIView_);
    root->addSubview(thumbnailUIView_);
    setView(root);
}

void PDPAltViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    if (photosViewController_) {
        photosViewController_->setDelegate(weakSelf<KVTPhotosViewControllerDelegate>());
        addChildViewController(photosViewController_);
        photosViewController_->didMoveToParentViewController(this);
        view()->addSubview(photosViewController_->view());
    }
    if (thumbnails_) {
        thumbnails_->setDelegate(weakSelf<ProductThumNailViewControllerDelegate>());
        view()->addSubview(thumbnails_->view());
    }
    setScreenName(std::string("PDALTImages"));
    // Gives both child views their frames at once, without waiting for the next layout pass.
    viewDidLayoutSubviews();
}

void PDPAltViewController::viewDidLayoutSubviews() {
    RootViewController::viewDidLayoutSubviews();
    if (photosViewController_) {
        photosViewController_->view()->setFrame(zoomUIView_->bounds());
        photosViewController_->view()->setFrame(zoomUIView_->frame());
    }
    // Asking for view() would load the strip, so its frame is set only once it is loaded.
    if (thumbnails_ && thumbnails_->isViewLoaded()) thumbnails_->view()->setFrame(thumbnailUIView_->frame());
}

void PDPAltViewController::didTapAtIndex(long index) {
    if (index < 0) return;
    const auto i = static_cast<std::size_t>(index);
    if (photosViewController_) photosViewController_->goToPage(i);
    if (!thumbnails_) return;
    thumbnails_->setPageNumberSelected(i);
    // The strip keeps the page number either way, but a cell is selected only when the view is
    // loaded and the item exists. With three photos, index 2 is selected and index 3 is not.
    if (thumbnails_->isViewLoaded() && static_cast<long>(i) < thumbnails_->numberOfItems(*thumbnails_->thumbNailCollectionView(), 0))
        thumbnails_->thumbNailCollectionView()->selectItem(platform::IndexPath::forItem(index, 0), false,
                                                           platform::ScrollPosition::None);
}

// Changes only the strip, scrolling the selected thumbnail to the middle; the pager is already on
// that page.
void PDPAltViewController::photosViewControllerDidNavigateToPhoto(PhotosPagerViewController&,
                                                                  const std::shared_ptr<ProductGalleryPhoto>&,
                                                                  std::size_t index) {
    if (!thumbnails_) return;
    thumbnails_->thumbNailCollectionView()->selectItem(platform::IndexPath::forItem(static_cast<long>(index), 0), false,
                                                       platform::ScrollPosition::Middle);
}

// Turns only the pager, since the choice was made in the strip. Negative indexes are dropped
// before the cast, which would make them huge page numbers.
void PDPAltViewController::didSelectAtIndexPath(long index) {
    if (photosViewController_ && index >= 0) photosViewController_->goToPage(static_cast<std::size_t>(index));
}

void PDPAltViewController::updatePhotoAtIndexPath(long index, const SharedGalleryPhotos& photos) {
    if (thumbnails_) thumbnails_->updatePhotoAtIndexPath(index, photos);
}
