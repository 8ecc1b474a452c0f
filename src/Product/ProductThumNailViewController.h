#pragma once

#include <memory>

#include "Platform/UI/CollectionView.h"
#include "Platform/UI/ViewController.h"
#include "Product/ProductGalleryPhoto.h"

// One 100 x 100 thumbnail; a selected one carries a blue bar along its top.
class ThumbNailCollectionViewCell : public platform::CollectionViewCell {
public:
    explicit ThumbNailCollectionViewCell(platform::Rect frame = {0, 0, 100, 100});
    void setUp(const std::shared_ptr<ProductGalleryPhoto>& photo);
    std::shared_ptr<platform::ImageView> productImageView() const { return productImageView_; }
    std::shared_ptr<platform::View> selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelected(bool selected) override;
    // Its layer is drawn once into a bitmap of this scale and reused while it scrolls.
    bool shouldRasterize() const { return rasterize_; }
    double rasterizationScale() const { return rasterizationScale_; }
    void setRasterized(double scale) {
        rasterize_ = true;
        rasterizationScale_ = scale;
    }

private:
    std::shared_ptr<platform::ImageView> productImageView_;
    std::shared_ptr<platform::View> selectedBackgroundView_;
    bool rasterize_ = false;
    double rasterizationScale_ = 1.0;
};

class ProductThumNailViewControllerDelegate {
public:
    virtual ~ProductThumNailViewControllerDelegate() = default;
    virtual void didSelectAtIndexPath(long index) {}
    virtual void updatePhotoAtIndexPath(long index, const SharedGalleryPhotos& photos) {}
};

// The zoom screen's strip of thumbnails. Made from the storyboard
// "ProductThumbnail"; selecting a thumbnail tells the delegate.
class ProductThumNailViewController : public platform::ViewController,
                                      public platform::CollectionViewDataSource,
                                      public platform::CollectionViewDelegateFlowLayout {
public:
    static std::shared_ptr<ProductThumNailViewController> instantiateFromStoryboard();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    static constexpr double kThumbnailSide = 100;

    // The photo at the index has its image now: that thumbnail is redrawn.
    void updatePhotoAtIndexPath(long index, const SharedGalleryPhotos& photos);
    // The photo at the index let go of its thumbnail: a cell showing it does too.
    void thumbnailLetGoOf(long index);

    long numberOfItems(platform::CollectionView&, long section) override;
    std::shared_ptr<platform::CollectionViewCell> cellForItem(platform::CollectionView&,
                                                              const platform::IndexPath& ip) override;
    void willDisplayCell(platform::CollectionView&, platform::CollectionViewCell&, const platform::IndexPath& ip) override;
    void didSelectItem(platform::CollectionView&, const platform::IndexPath& ip) override;
    std::optional<platform::Size> sizeForItem(platform::CollectionView&, const platform::IndexPath&) override {
        return platform::Size{kThumbnailSide, kThumbnailSide};
    }

    std::shared_ptr<platform::CollectionView> thumbNailCollectionView() { view(); return collectionView_; }
    std::shared_ptr<platform::CollectionViewFlowLayout> thumbNailCollectionFlowLayout() const { return flowLayout_; }
    const SharedGalleryPhotos& photos() const { return photos_; }
    void setPhotos(SharedGalleryPhotos photos) { photos_ = std::move(photos); }
    std::size_t pageNumberSelected() const { return pageNumberSelected_; }
    void setPageNumberSelected(std::size_t page) { pageNumberSelected_ = page; }
    void setDelegate(std::weak_ptr<ProductThumNailViewControllerDelegate> d) { delegate_ = std::move(d); }

private:
    std::shared_ptr<platform::CollectionView> collectionView_;
    std::shared_ptr<platform::CollectionViewFlowLayout> flowLayout_;
    SharedGalleryPhotos photos_;
    std::size_t pageNumberSelected_ = 0;
    std::weak_ptr<ProductThumNailViewControllerDelegate> delegate_;
};
