#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Product/PhotosPagerViewController.h"

// What the product page hears from its gallery, beside the pager's questions.
class PDPGalleryViewControllerDelegate : public KVTPhotosViewControllerDelegate {
public:
    // A single tap on the shown photo.
    virtual void onTapped(std::size_t index) {}
    // The page label changed ("2 of 5"; none for a single photo).
    virtual void updatePageNumber(const std::optional<std::string>& pageNumber) {}
};

inline constexpr const char* kPDPImageDidNavigateNotification = "PDPImageViewControllerDidNavigateToPhotoNotification";
inline constexpr const char* kPDPImageWillDismissNotification = "PDPImageViewControllerWillDismissNotification";
inline constexpr const char* kPDPImageDidDismissNotification = "PDPImageViewControllerDidDismissNotification";

// The product page's embedded pager: one full-size image per page; a tap
// opens the zoom screen, the page label follows the shown photo.
class PDPGalleryViewController : public PhotosPagerViewController {
public:
    // Starts on the initial photo when the list holds it, else on the first.
    static std::shared_ptr<PDPGalleryViewController> initWithPhotos(
        SharedGalleryPhotos photos, std::shared_ptr<ProductGalleryPhoto> initialPhoto = nullptr,
        std::weak_ptr<PDPGalleryViewControllerDelegate> delegate = {});

    PDPGalleryViewController(SharedGalleryPhotos photos, std::shared_ptr<ProductGalleryPhoto> initialPhoto);

    void viewDidLoad() override;
    void goToPage(std::size_t index) override;
    // Sends the label of the shown photo to the delegate.
    void updatePageNumber();

    void setDelegate(std::weak_ptr<PDPGalleryViewControllerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<PDPGalleryViewControllerDelegate> delegate() const { return delegate_.lock(); }

    bool prefersStatusBarHidden() const { return true; }
    // The shown photo and its label ("K1_2 2 of 3").
    std::string screenNameForDump() const override;

protected:
    std::shared_ptr<KVTPhotosViewControllerDelegate> pagerDelegate() const override { return delegate(); }
    void didSingleTapWithGestureRecognizer(platform::GestureRecognizer&) override;
    void didCompleteSwipe() override;
    const char* didNavigateNotificationName() const override { return kPDPImageDidNavigateNotification; }
    const char* willDismissNotificationName() const override { return kPDPImageWillDismissNotification; }
    const char* didDismissNotificationName() const override { return kPDPImageDidDismissNotification; }

private:
    std::weak_ptr<PDPGalleryViewControllerDelegate> delegate_;
    std::optional<std::string> lastLabel_;
};
