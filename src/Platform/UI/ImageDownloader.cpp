#include "Platform/UI/ImageDownloader.h"

#include <mutex>

#include "Platform/Net/HTTP.h"
#include "Platform/UI/ImageMemoryCache.h"

namespace platform {

namespace {

std::mutex& loaderMutex() {
    static std::mutex m;
    return m;
}

ImageDownloader::Loader& loaderSlot() {
    static ImageDownloader::Loader loader;
    return loader;
}

// Images larger than this are not decoded.
constexpr std::size_t kMaxImageBytes = 32u * 1024 * 1024;

void fetchAndDecode(const std::string& url, PixelSize fit, const ImageDownloader::Completion& done) {
    HTTPRequest request;
    request.url = url;
    HTTPResponse response = HTTPTransport::perform(request);
    std::shared_ptr<Image> image;
    if (!response.error && response.status >= 200 && response.status < 300 && response.body.size() <= kMaxImageBytes)
        image = Image::fromData(response.body, 1.0, fit);
    if (done) done(image);
}

} // namespace

ImageDownloader::ImageDownloader() : queue_(4) {}

ImageDownloader& ImageDownloader::shared() {
    static ImageDownloader* instance = new ImageDownloader(); // lives for the process
    return *instance;
}

void ImageDownloader::downloadImage(const std::string& url, Priority priority, Completion completion) {
    downloadImage(url, priority, pixelsToShow({}), std::move(completion));
}

void ImageDownloader::downloadImage(const std::string& url, Priority, PixelSize fit, Completion completion) {
    Loader loader;
    {
        std::lock_guard<std::mutex> lock(loaderMutex());
        loader = loaderSlot();
    }
    if (loader) {
        loader(url, std::move(completion));
        return;
    }
    queue_.addOperation([url, fit, completion = std::move(completion)] { fetchAndDecode(url, fit, completion); });
}

void ImageDownloader::waitUntilIdle() { queue_.waitUntilAllOperationsAreFinished(); }

void ImageDownloader::setLoader(Loader loader) {
    std::lock_guard<std::mutex> lock(loaderMutex());
    loaderSlot() = std::move(loader);
}

} // namespace platform
