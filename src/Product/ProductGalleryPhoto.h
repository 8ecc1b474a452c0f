#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Core/AttributedString.h"
#include "Platform/UI/PhotoPage.h"

// One image of the product page's gallery and zoom pager. The page sets the
// name from the product record and the image when its download finishes.
class ProductGalleryPhoto : public platform::PhotoItem {
public:
    std::shared_ptr<platform::Image> image() const override { return image_; }
    void setImage(std::shared_ptr<platform::Image> image) { image_ = std::move(image); }
    std::shared_ptr<platform::Image> placeholderImage() const override { return placeholderImage_; }
    void setPlaceholderImage(std::shared_ptr<platform::Image> image) { placeholderImage_ = std::move(image); }
    platform::Bytes imageData() const override { return imageData_; }
    std::string accessibilityLabel() const override { return imageName_.value_or("image"); }
    void setImageData(platform::Bytes data) { imageData_ = std::move(data); }

    // How the image is fetched, and fetching it: the pagers and the
    // thumbnail strip ask as a photo comes into view, so a product with
    // thousands of images loads only those the shopper gets to see. Only the
    // first request fetches.
    void setImageLoader(std::function<void()> loader) { loader_ = std::move(loader); }
    void requestImage() {
        if (auto loader = std::exchange(loader_, {})) loader();
    }
    bool imageRequested() const { return !loader_; }

    const std::optional<std::string>& imageName() const { return imageName_; }
    void setImageName(std::optional<std::string> name) { imageName_ = std::move(name); }

    std::optional<platform::AttributedString> attributedCaptionTitle, attributedCaptionSummary,
        attributedCaptionCredit;

private:
    std::shared_ptr<platform::Image> image_;
    std::shared_ptr<platform::Image> placeholderImage_;
    platform::Bytes imageData_;
    std::optional<std::string> imageName_;
    std::function<void()> loader_;
};

// The photo list that the product page, its gallery and its zoom screen share.
using ProductGalleryPhotos = std::vector<std::shared_ptr<ProductGalleryPhoto>>;
using SharedGalleryPhotos = std::shared_ptr<ProductGalleryPhotos>;
