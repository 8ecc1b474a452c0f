#pragma once

#include <memory>

#include "Product/PDPAltZoomViewController.h"
#include "Product/ProductThumNailViewController.h"
#include "Shell/RootViewController.h"

// The alternate-image screen: a large zoomable pager of the product's images
// above a strip of thumbnails, the two kept in step. Loaded from the nib
// "PDPAltView"; it shares the product page's photo list.
class PDPAltViewController : public RootViewController,
                             public KVTPhotosViewControllerDelegate,
                             public ProductThumNailViewControllerDelegate {
public:
    static constexpr double kMaximumZoomScale = 10.0;

    static std::shared_ptr<PDPAltViewController> initWithPhotos(SharedGalleryPhotos photos);

    void initViewControllers(SharedGalleryPhotos photos);
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // The photo to show as the screen opens.
    void didTapAtIndex(long index);
    // Pager: a completed swipe selects the thumbnail; zoom up to 10 times.
    void photosViewControllerDidNavigateToPhoto(PhotosPagerViewController&, const std::shared_ptr<ProductGalleryPhoto>&,
                                                std::size_t index) override;
    std::optional<double> maximumZoomScaleForPhoto(PhotosPagerViewController&,
                                                   const std::shared_ptr<ProductGalleryPhoto>&) override {
        return kMaximumZoomScale;
    }
    // Strip: a thumbnail turns the pager; an image that arrived redraws its thumbnail.
    void didSelectAtIndexPath(long index) override;
    void updatePhotoAtIndexPath(long index, const SharedGalleryPhotos& photos) override;

    std::shared_ptr<PDPAltZoomViewController> photosViewController() const { return photosViewController_; }
    std::shared_ptr<ProductThumNailViewController> productThumbnailViewController() const { return thumbnails_; }
    std::shared_ptr<platform::View> zoomUIView() { view(); return zoomUIView_; }
    std::shared_ptr<platform::View> thumbnailUIView() { view(); return thumbnailUIView_; }

    void loadView() override;

private:
    std::shared_ptr<PDPAltZoomViewController> photosViewController_;
    std::shared_ptr<ProductThumNailViewController> thumbnails_;
    std::shared_ptr<platform::View> zoomUIView_, thumbnailUIView_;
};
