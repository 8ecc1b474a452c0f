#pragma once

#include <memory>

#include "Product/PhotosPagerViewController.h"

inline constexpr const char* kKVTPhotosDidNavigateNotification = "KVTPhotosViewControllerDidNavigateToPhotoNotification";
inline constexpr const char* kKVTPhotosWillDismissNotification = "KVTPhotosViewControllerWillDismissNotification";
inline constexpr const char* kKVTPhotosDidDismissNotification = "KVTPhotosViewControllerDidDismissNotification";

// The zoom screen's pager: the gallery's pager with a tutorial image laid
// over it until the first tap, the first page turn or 3 s, and no page label.
class PDPAltZoomViewController : public PhotosPagerViewController {
public:
    static constexpr double kTutorialSeconds = 3.0;

    static std::shared_ptr<PDPAltZoomViewController> initWithPhotos(
        SharedGalleryPhotos photos, std::shared_ptr<ProductGalleryPhoto> initialPhoto,
        std::weak_ptr<KVTPhotosViewControllerDelegate> delegate);

    PDPAltZoomViewController(SharedGalleryPhotos photos, std::shared_ptr<ProductGalleryPhoto> initialPhoto);

    void viewDidLoad() override;
    void addOverlayView();
    // Hides the tutorial 3 s from now.
    void hideOverLayTutorial();
    std::shared_ptr<platform::ImageView> tutorialOverLay() const { return tutorialOverLay_; }

    void willTransitionTo(platform::PageViewController&,
                          const std::vector<std::shared_ptr<platform::ViewController>>& pending) override;

    void setDelegate(std::weak_ptr<KVTPhotosViewControllerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<KVTPhotosViewControllerDelegate> delegate() const { return delegate_.lock(); }

    // Presents a sharing screen (a popover from the right bar item on a tablet).
    void displayActivityViewController(const std::shared_ptr<platform::ViewController>& controller, bool animated);
    std::shared_ptr<platform::BarButtonItem> rightBarButtonItem;

protected:
    std::shared_ptr<KVTPhotosViewControllerDelegate> pagerDelegate() const override { return delegate(); }
    void didSingleTapWithGestureRecognizer(platform::GestureRecognizer&) override;
    void didCompleteSwipe() override;
    const char* didNavigateNotificationName() const override { return kKVTPhotosDidNavigateNotification; }
    const char* willDismissNotificationName() const override { return kKVTPhotosWillDismissNotification; }
    const char* didDismissNotificationName() const override { return kKVTPhotosDidDismissNotification; }

private:
    void hideTutorialNow();

    std::weak_ptr<KVTPhotosViewControllerDelegate> delegate_;
    std::shared_ptr<platform::ImageView> tutorialOverLay_;
};
