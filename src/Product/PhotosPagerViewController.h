#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/UI/EditMenu.h"
#include "Platform/UI/PageViewController.h"
#include "Platform/UI/PhotoPage.h"
#include "Product/ProductGalleryPhoto.h"

class PhotosPagerViewController;

// What a photo pager may ask its owner. Every operation is optional: the
// defaults answer "not implemented" (none, or false).
class KVTPhotosViewControllerDelegate {
public:
    virtual ~KVTPhotosViewControllerDelegate() = default;
    virtual void photosViewControllerDidNavigateToPhoto(PhotosPagerViewController&,
                                                        const std::shared_ptr<ProductGalleryPhoto>&, std::size_t) {}
    virtual void photosViewControllerWillDismiss(PhotosPagerViewController&) {}
    virtual void photosViewControllerDidDismiss(PhotosPagerViewController&) {}
    virtual std::optional<std::string> titleForPhoto(PhotosPagerViewController&,
                                                     const std::shared_ptr<ProductGalleryPhoto>&, std::size_t index,
                                                     std::size_t total) {
        return std::nullopt;
    }
    virtual std::shared_ptr<platform::View> loadingViewForPhoto(PhotosPagerViewController&,
                                                                const std::shared_ptr<ProductGalleryPhoto>&) {
        return nullptr;
    }
    virtual std::shared_ptr<platform::View> referenceViewForPhoto(PhotosPagerViewController&,
                                                                  const std::shared_ptr<ProductGalleryPhoto>&) {
        return nullptr;
    }
    virtual std::optional<double> maximumZoomScaleForPhoto(PhotosPagerViewController&,
                                                           const std::shared_ptr<ProductGalleryPhoto>&) {
        return std::nullopt;
    }
    // Answers whether the owner handled the press itself (then no copy menu).
    virtual std::optional<bool> handleLongPressForPhoto(PhotosPagerViewController&,
                                                        const std::shared_ptr<ProductGalleryPhoto>&,
                                                        platform::GestureRecognizer&) {
        return std::nullopt;
    }
};

// The photo list under a pager: count, photo at an index (none outside the
// list), index of a photo.
class PhotosDataSource {
public:
    explicit PhotosDataSource(SharedGalleryPhotos photos) : photos_(photos ? std::move(photos) : std::make_shared<ProductGalleryPhotos>()) {}
    std::size_t numberOfPhotos() const { return photos_->size(); }
    std::shared_ptr<ProductGalleryPhoto> photoAtIndex(std::size_t index) const {
        return index < photos_->size() ? (*photos_)[index] : nullptr;
    }
    std::optional<std::size_t> indexOfPhoto(const std::shared_ptr<ProductGalleryPhoto>& photo) const;
    bool containsPhoto(const std::shared_ptr<ProductGalleryPhoto>& photo) const { return indexOfPhoto(photo).has_value(); }
    const SharedGalleryPhotos& photos() const { return photos_; }

private:
    SharedGalleryPhotos photos_;
};

// A horizontal pager of zoomable product photos: swipe to page, double tap to
// zoom, long press to copy the shown image, jump to a page by index. The
// product page's gallery and the zoom screen's pager are two kinds of it.
class PhotosPagerViewController : public platform::ViewController,
                                  public platform::PageViewControllerDataSource,
                                  public platform::PageViewControllerDelegate,
                                  public platform::PhotoViewControllerDelegate,
                                  public platform::EditMenuTarget {
public:
    static constexpr double kInterPageSpacing = 16.0;

    PhotosPagerViewController(SharedGalleryPhotos photos, std::shared_ptr<ProductGalleryPhoto> initialPhoto);
    ~PhotosPagerViewController() override;

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    // A page whose picture was let go of while out of sight asks for it again.
    void viewWillAppear(bool animated) override;

    // The photo at the index, without animation; outside the list nothing changes.
    virtual void goToPage(std::size_t index);
    // That photo, when the list holds it.
    void displayPhoto(const std::shared_ptr<ProductGalleryPhoto>& photo, bool animated);
    // The page showing the photo (if any) shows its new image.
    void updateImageForPhoto(const std::shared_ptr<ProductGalleryPhoto>& photo);
    std::shared_ptr<ProductGalleryPhoto> currentlyDisplayedPhoto() const;
    std::optional<std::size_t> currentIndex() const;
    std::shared_ptr<platform::PhotoViewController> currentPhotoViewController() const;
    std::shared_ptr<platform::View> referenceViewForCurrentPhoto();

    void dismissViewControllerAnimated(bool animated, bool userInitiated, std::function<void()> completion);
    void doneButtonTapped() { dismissViewControllerAnimated(true, true, {}); }

    // The copy menu.
    bool canBecomeFirstResponder() override { return true; }
    bool canPerformAction(const std::string& action) override;
    void performAction(const std::string& action) override;
    void copy();
    bool shouldHandleLongPress() const { return shouldHandleLongPress_; }

    // Pager callbacks.
    std::shared_ptr<platform::ViewController> viewControllerBefore(platform::PageViewController&,
                                                                   platform::ViewController& page) override;
    std::shared_ptr<platform::ViewController> viewControllerAfter(platform::PageViewController&,
                                                                  platform::ViewController& page) override;
    void didFinishAnimating(platform::PageViewController&, bool finished,
                            const std::vector<std::shared_ptr<platform::ViewController>>& previous,
                            bool completed) override;
    void photoViewControllerDidLongPress(platform::PhotoViewController&, platform::GestureRecognizer&) override;

    std::shared_ptr<platform::PageViewController> pageViewController() const { return pageViewController_; }
    const PhotosDataSource& dataSource() const { return dataSource_; }
    std::shared_ptr<platform::TapGestureRecognizer> singleTapGestureRecognizer() const { return singleTap_; }
    std::shared_ptr<platform::NotificationCenter> notificationCenter() const { return notificationCenter_; }

    // What the shown page holds, for the screen dump.
    std::string screenNameForDump() const override;

protected:
    virtual std::shared_ptr<KVTPhotosViewControllerDelegate> pagerDelegate() const = 0;
    virtual void didSingleTapWithGestureRecognizer(platform::GestureRecognizer&) = 0;
    // After a completed swipe.
    virtual void didCompleteSwipe() = 0;
    // Posted on the default centre after a completed swipe.
    virtual const char* didNavigateNotificationName() const = 0;
    virtual const char* willDismissNotificationName() const = 0;
    virtual const char* didDismissNotificationName() const = 0;

    void didNavigateToPhoto(const std::shared_ptr<ProductGalleryPhoto>& photo);
    std::shared_ptr<platform::PhotoViewController> newPhotoViewControllerForPhoto(
        const std::shared_ptr<ProductGalleryPhoto>& photo);
    void setCurrentlyDisplayedViewController(const std::shared_ptr<platform::PhotoViewController>& page, bool animated);

private:
    PhotosDataSource dataSource_;
    std::shared_ptr<ProductGalleryPhoto> initialPhoto_;
    std::shared_ptr<platform::PageViewController> pageViewController_;
    std::shared_ptr<platform::TapGestureRecognizer> singleTap_;
    std::shared_ptr<platform::NotificationCenter> notificationCenter_;
    bool shouldHandleLongPress_ = false;
};
