/*
 * Shows one photo in a zoomable page and keeps it current as its image arrives. Loading the view
 * builds the scroll view, image view and gestures, subscribes to the photo's update notification
 * and then calls displayPhoto, which each later update calls again. That method picks image or
 * placeholder and sets the loading view to match.
 */
#include "Platform/UI/PhotoPage.h"

#include <algorithm>

namespace platform {

bool LongPressGestureRecognizer::simulateLongPress(Point location) {
    if (!canFire()) return false;
    // Stored before firing, so handlers can already read the location.
    location_ = location;
    fire(GestureState::Began);
    fire(GestureState::Ended);
    return true;
}

PhotoViewController::PhotoViewController(std::shared_ptr<PhotoItem> photo, std::shared_ptr<View> loadingView,
                                         std::shared_ptr<NotificationCenter> center)
    : photo_(std::move(photo)), loadingView_(std::move(loadingView)), center_(std::move(center)) {
    // Without a loading view from the caller, the page supplies a gray spinner.
    if (!loadingView_) {
        auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorView::Style::Gray);
        spinner->startAnimating();
        loadingView_ = spinner;
    }
}

PhotoViewController::~PhotoViewController() {
    // The observer captures a raw this, and the shared centre may outlive the page.
    if (center_) center_->removeObserver(this);
}

void PhotoViewController::setMaximumZoomScale(double scale) {
    maxZoom_ = scale;
    // Before the view loads the scale is only remembered; viewDidLoad applies it.
    if (scalingView_) scalingView_->setMaximumZoomScale(scale);
}

void PhotoViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    auto root = view();
    scalingView_ = std::make_shared<ScrollView>(root->bounds());
    scalingView_->setMinimumZoomScale(1.0);
    scalingView_->setMaximumZoomScale(maxZoom_);
    imageView_ = std::make_shared<ImageView>(root->bounds());
    imageView_->setContentMode(ContentMode::ScaleAspectFit);
    scalingView_->addSubview(imageView_);
    root->addSubview(scalingView_);
    // Added last, so it lies above the photo.
    root->addSubview(loadingView_);

    doubleTap_ = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& g) { didDoubleTap(g); });
    doubleTap_->setNumberOfTapsRequired(2);
    root->addGestureRecognizer(doubleTap_);
    longPress_ = std::make_shared<LongPressGestureRecognizer>([this](GestureRecognizer& g) {
        // A press fires Began and Ended; passing on only the first tells the delegate once.
        if (g.state() != GestureState::Began) return;
        if (auto d = delegate()) d->photoViewControllerDidLongPress(*this, g);
    });
    root->addGestureRecognizer(longPress_);

    if (center_) {
        const void* item = photo_.get();
        center_->addObserver(this, kPhotoImageUpdatedNotification, [this, item](const Notification& n) {
            // The centre can carry updates for other photos, so the sender is compared by address.
            if (n.sender == item) displayPhoto();
        });
    }
    displayPhoto();
}

void PhotoViewController::viewWillLayoutSubviews() {
    ViewController::viewWillLayoutSubviews();
    scalingView_->setFrame(view()->bounds());
    imageView_->setFrame(view()->bounds());
    auto b = view()->bounds();
    loadingView_->setCenter({b.x + b.width / 2, b.y + b.height / 2});
}

void PhotoViewController::displayPhoto() {
    // The image view does not exist before loading; viewDidLoad calls this again.
    if (!isViewLoaded()) return;
    std::shared_ptr<Image> image = photo_ ? photo_->image() : nullptr;
    if (!image && photo_) image = photo_->placeholderImage();
    imageView_->setImage(image);
    // A placeholder still counts as loading, so "Cat" is then announced as "Cat (loading)".
    const bool loading = !(photo_ && photo_->image());
    std::string label = photo_ ? photo_->accessibilityLabel() : std::string();
    imageView_->setAccessibilityLabel(label.empty() ? label : label + (loading ? " (loading)" : ""));
    loadingView_->setHidden(!loading);
    if (auto spinner = std::dynamic_pointer_cast<ActivityIndicatorView>(loadingView_)) {
        if (loading) spinner->startAnimating();
        else spinner->stopAnimating();
    }
}

// With a maximum of 5 a tap zooms to 2; with a maximum of 1.5 it stops there.
void PhotoViewController::didDoubleTap(GestureRecognizer&) {
    // In when at rest, back out when zoomed.
    if (scalingView_->zoomScale() > scalingView_->minimumZoomScale())
        scalingView_->setZoomScale(scalingView_->minimumZoomScale(), true);
    else
        scalingView_->setZoomScale(std::min(2.0, scalingView_->maximumZoomScale()), true);
}

void PhotoViewController::simulatePinch(double scale) {
    // The accessor loads the view if needed. With the default range of 1 to 5, a pinch to 9 gives
    // 5.
    auto sv = scalingView();
    sv->setZoomScale(std::clamp(scale, sv->minimumZoomScale(), sv->maximumZoomScale()), false);
}

} // namespace platform
