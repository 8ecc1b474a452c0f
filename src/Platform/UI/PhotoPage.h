#pragma once

#include <memory>
#include <string>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/UI/ViewController.h"

namespace platform {

// What a photo pager shows: an image, or a placeholder until it arrives.
class PhotoItem {
public:
    virtual ~PhotoItem() = default;
    virtual std::shared_ptr<Image> image() const = 0;
    virtual std::shared_ptr<Image> placeholderImage() const { return nullptr; }
    virtual Bytes imageData() const { return {}; }
    // What a person is told the photo shows.
    virtual std::string accessibilityLabel() const { return {}; }
};

// A press held on a view: Began once the finger rests long enough, then Ended.
class LongPressGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    bool simulateLongPress(Point location = {});
};

class PhotoViewController;

class PhotoViewControllerDelegate {
public:
    virtual ~PhotoViewControllerDelegate() = default;
    virtual void photoViewControllerDidLongPress(PhotoViewController&, GestureRecognizer&) {}
};

// Posted on a pager's private centre (sender: the photo item) when the
// photo's image changed; the page showing that photo reloads it.
inline constexpr const char* kPhotoImageUpdatedNotification = "PhotoViewControllerPhotoImageUpdatedNotification";

// One page of a photo pager: the photo in a zoomable scroll view, a loading
// view while it has no image, double tap to zoom, long press reported to the
// delegate.
class PhotoViewController : public ViewController {
public:
    PhotoViewController(std::shared_ptr<PhotoItem> photo, std::shared_ptr<View> loadingView,
                        std::shared_ptr<NotificationCenter> center);
    ~PhotoViewController() override;

    std::shared_ptr<PhotoItem> photo() const { return photo_; }
    void setDelegate(std::weak_ptr<PhotoViewControllerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<PhotoViewControllerDelegate> delegate() const { return delegate_.lock(); }

    std::shared_ptr<ScrollView> scalingView() { view(); return scalingView_; }
    std::shared_ptr<ImageView> imageView() { view(); return imageView_; }
    std::shared_ptr<View> loadingView() const { return loadingView_; }
    std::shared_ptr<TapGestureRecognizer> doubleTapGestureRecognizer() { view(); return doubleTap_; }
    std::shared_ptr<LongPressGestureRecognizer> longPressGestureRecognizer() { view(); return longPress_; }
    double maximumZoomScale() const { return maxZoom_; }
    void setMaximumZoomScale(double scale);

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    // Shows the photo's image now, or the loading view while it has none.
    void displayPhoto();

    // A person pinches to this zoom (clamped to the page's range).
    void simulatePinch(double scale);

private:
    void didDoubleTap(GestureRecognizer& g);

    std::shared_ptr<PhotoItem> photo_;
    std::shared_ptr<View> loadingView_;
    std::shared_ptr<NotificationCenter> center_;
    std::weak_ptr<PhotoViewControllerDelegate> delegate_;
    std::shared_ptr<ScrollView> scalingView_;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<TapGestureRecognizer> doubleTap_;
    std::shared_ptr<LongPressGestureRecognizer> longPress_;
    double maxZoom_ = 5.0;
};

} // namespace platform
