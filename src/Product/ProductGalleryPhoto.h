#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Core/AttributedString.h"
#include "Platform/UI/PhotoPage.h"

// One image of the product page's gallery and zoom pager. The page sets the
// name from the product record and the image when its download finishes;
// the zoom screen's strip shows a small picture of its own, the thumbnail,
// decoded from the same download.
class ProductGalleryPhoto : public platform::PhotoItem {
public:
    std::shared_ptr<platform::Image> image() const override { return image_; }
    void setImage(std::shared_ptr<platform::Image> image) { image_ = std::move(image); }
    std::shared_ptr<platform::Image> thumbnail() const { return thumbnail_; }
    void setThumbnail(std::shared_ptr<platform::Image> image) { thumbnail_ = std::move(image); }
    std::shared_ptr<platform::Image> placeholderImage() const override { return placeholderImage_; }
    void setPlaceholderImage(std::shared_ptr<platform::Image> image) { placeholderImage_ = std::move(image); }
    platform::Bytes imageData() const override { return imageData_; }
    std::string accessibilityLabel() const override { return imageName_.value_or("image"); }
    void setImageData(platform::Bytes data) { imageData_ = std::move(data); }

    // How the pictures are fetched, and fetching them: the pagers ask for the
    // page's picture and the thumbnail strip for the thumbnail as a photo
    // comes into view, so a product with thousands of images loads only those
    // the shopper gets to see. Only the first request of each fetches, until
    // the picture is let go of.
    enum class Picture { Page, Thumbnail };
    void setImageLoader(std::function<void(Picture)> loader) {
        loader_ = std::move(loader);
        requested_ = {};
    }
    void requestImage() { request(Picture::Page); }
    void requestThumbnail() { request(Picture::Thumbnail); }
    // Nothing in sight shows the picture: it goes, and the next request fetches it again.
    void letGoOfImage() {
        image_.reset();
        requested_[0] = false;
    }
    void letGoOfThumbnail() {
        thumbnail_.reset();
        requested_[1] = false;
    }
    // The thumbnail is being made without being asked for: a request waits for it.
    void thumbnailOnItsWay() { requested_[1] = true; }

    const std::optional<std::string>& imageName() const { return imageName_; }
    void setImageName(std::optional<std::string> name) { imageName_ = std::move(name); }

    std::optional<platform::AttributedString> attributedCaptionTitle, attributedCaptionSummary,
        attributedCaptionCredit;

private:
    void request(Picture which) {
        bool& requested = requested_[which == Picture::Page ? 0 : 1];
        if (requested || !loader_) return;
        requested = true;
        loader_(which);
    }

    std::shared_ptr<platform::Image> image_;
    std::shared_ptr<platform::Image> thumbnail_;
    std::shared_ptr<platform::Image> placeholderImage_;
    platform::Bytes imageData_;
    std::optional<std::string> imageName_;
    std::function<void(Picture)> loader_;
    std::array<bool, 2> requested_{};
};

// The photo list that the product page, its gallery and its zoom screen share.
using ProductGalleryPhotos = std::vector<std::shared_ptr<ProductGalleryPhoto>>;
using SharedGalleryPhotos = std::shared_ptr<ProductGalleryPhotos>;
