#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Shell/RootViewController.h"

// The player of one product video. On a tablet it is made with plain init, on
// a phone it comes from the storyboard "ProductVideo"; its URL is set before
// it loads.
class ProductVideoViewController : public RootViewController {
public:
    static std::shared_ptr<ProductVideoViewController> instantiateFromStoryboard();

    const std::optional<std::string>& videoURL() const { return videoURL_; }
    void setVideoURL(std::optional<std::string> url) { videoURL_ = std::move(url); }

    std::string screenNameForDump() const override { return videoURL_.value_or(""); }

private:
    std::optional<std::string> videoURL_;
};
