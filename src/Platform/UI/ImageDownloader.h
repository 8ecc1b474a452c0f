#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Platform/Core/Queues.h"
#include "Platform/UI/Image.h"

namespace platform {

// Downloads and decodes images on its own worker threads. The completion runs
// on a worker thread, never on the main loop: callers hop back themselves.
class ImageDownloader {
public:
    enum class Priority { Low, Default, High };
    // The image (nullptr when the download or the decoding failed).
    using Completion = std::function<void(std::shared_ptr<Image> image)>;
    // How an image is fetched; replaced by tests that finish downloads in an
    // order of their own. The default GETs the URL and decodes the body.
    using Loader = std::function<void(const std::string& url, Completion done)>;

    static ImageDownloader& shared();

    // Decoded no larger than the screen.
    void downloadImage(const std::string& url, Priority priority, Completion completion);
    // Decoded no larger than `fit` pixels on either side (Image::fromData).
    void downloadImage(const std::string& url, Priority priority, PixelSize fit, Completion completion);
    // Blocks until every download queued so far has completed.
    void waitUntilIdle();

    static void setLoader(Loader loader);

private:
    ImageDownloader();
    OperationQueue queue_;
};

} // namespace platform
