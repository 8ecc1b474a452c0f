#include "Foundation/KVTImageView.h"

#include <algorithm>

#include "Foundation/Helpers.h"
#include "Foundation/KVTEnvironment.h"
#include "Foundation/KVTImageCache.h"
#include "Foundation/URLConnection.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/Queues.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/ImageMemoryCache.h"

using platform::Value;

namespace {

std::optional<platform::Bytes> imageData(const Value& dictionary) {
    Value data = dictionary.isDictionary() ? dictionary.objectForKey("data") : Value();
    if (!data.isData()) return std::nullopt;
    return data.asData();
}

// Decoding runs here, off the main loop; results come back to it.
platform::WorkQueue& decodeQueue() {
    static auto* queue = new platform::WorkQueue(2); // lives for the process
    return *queue;
}

// Memory-cache keys, apart for names and URLs as the file names are.
std::string memoryKeyForURL(const std::string& url) { return "url\n" + KVTImageCache::keyForURL(url); }
std::string memoryKeyForName(const std::string& name) { return "name\n" + KVTImageCache::keyForName(name); }

std::shared_ptr<platform::Image> decode(const platform::Bytes& data, platform::PixelSize fit,
                                        const std::string& memoryKey) {
    auto image = platform::Image::fromData(data, 1.0, fit);
    if (!memoryKey.empty()) platform::ImageMemoryCache::shared().store(memoryKey, image);
    return image;
}

// A new body replaces the entry's file, and what was decoded from the old one.
void saveURL(const std::string& url, const platform::Bytes& data) {
    KVTImageCache::saveImageWithURL(url, data);
    platform::ImageMemoryCache::shared().remove(memoryKeyForURL(url));
}
void saveName(const std::string& name, const platform::Bytes& data) {
    KVTImageCache::saveImageNamed(name, data);
    platform::ImageMemoryCache::shared().remove(memoryKeyForName(name));
}

std::string lastPathComponent(std::string text) {
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    auto slash = text.rfind('/');
    return slash == std::string::npos || text.size() == 1 ? text : text.substr(slash + 1);
}

} // namespace

KVTImageView::~KVTImageView() { dict_ = Value(); }

std::shared_ptr<KVTImageView> KVTImageView::self() {
    return std::static_pointer_cast<KVTImageView>(shared_from_this());
}

void KVTImageView::removePlaceholder() {
    if (mComingSoonImageView_) mComingSoonImageView_->removeFromSuperview();
    mComingSoonImageView_.reset();
}

void KVTImageView::showPlaceholder(const std::string& imageName) {
    removePlaceholder();
    auto placeholder = platform::Image::named(imageName);
    platform::Rect f = frame();
    if (f.width == f.height) {
        setImage(placeholder);
        return;
    }
    // A reused view must not keep showing the previous image around the placeholder.
    setImage(nullptr);
    setBackgroundColor(platform::Color::white());
    double side = std::min(f.width, f.height);
    double x = f.width > f.height ? (f.width - side) / 2 : 0;
    double y = f.height > f.width ? (f.height - side) / 2 : 0;
    auto view = std::make_shared<platform::ImageView>(platform::Rect{x, y, side, side});
    view->setImage(placeholder);
    addSubview(view);
    mComingSoonImageView_ = view;
}

platform::PixelSize KVTImageView::pixelsToShow() const { return platform::pixelsToShow(frame().size()); }

void KVTImageView::showDecoded(const platform::Bytes& data, const std::string& memoryKey, Completion completion) {
    auto view = self();
    const auto generation = generation_;
    const auto fit = pixelsToShow();
    // The view travels to the worker and back by move, so it is never
    // released off the main loop.
    decodeQueue().async([view = std::move(view), generation, data, fit, memoryKey,
                         completion = std::move(completion)]() mutable {
        auto image = decode(data, fit, memoryKey);
        platform::RunLoop::main().post([view = std::move(view), generation, image, completion = std::move(completion)] {
            // Given other content since: only the cache keeps the picture.
            if (view->generation_ != generation) return;
            view->removePlaceholder();
            view->setImage(image);
            if (completion) completion(image);
        });
    });
}

void KVTImageView::showCached(const std::string& cacheKey, const std::string& memoryKey) {
    removePlaceholder();
    if (auto image = platform::ImageMemoryCache::shared().find(memoryKey, pixelsToShow())) {
        setImage(image);
        return;
    }
    // A reused view must not keep showing its previous picture meanwhile.
    setImage(nullptr);
    auto view = self();
    const auto generation = generation_;
    const auto fit = pixelsToShow();
    const auto file = KVTImageCache::pathForKey(cacheKey);
    decodeQueue().async([view = std::move(view), generation, file, fit, memoryKey]() mutable {
        auto text = platform::readFile(file);
        auto image = text ? decode(platform::Bytes(text->begin(), text->end()), fit, memoryKey) : nullptr;
        platform::RunLoop::main().post([view = std::move(view), generation, image] {
            if (view->generation_ == generation) view->setImage(image);
        });
    });
}

void KVTImageView::setImageWithUrl(const std::optional<std::string>& url, Completion completion) {
    // Whatever was pending belongs to the view's previous content.
    ++generation_;
    mImageName_.reset();
    if (!url) {
        mImageUrl_.reset();
        removePlaceholder();
        setImage(platform::Image::named("imageComingSoon"));
        return;
    }
    std::string fixed = DecodeHelper::preFixURL(*url);
    mImageUrl_ = fixed;
    if (KVTImageCache::imageWithUrlIsCached(fixed)) {
        showCached(KVTImageCache::keyForURL(fixed), memoryKeyForURL(fixed));
        return;
    }
    showPlaceholder("imageComingSoon1");
    auto view = self();
    URLConnection::getRequestForURL(fixed, [view, fixed, completion](const Value& dictionary) {
        if (view->mImageUrl_ == fixed) {
            view->apply(dictionary, completion);
        } else if (auto data = imageData(dictionary)) {
            saveURL(fixed, *data);
        }
    });
}

void KVTImageView::setImageNamed(const std::string& name) {
    std::string imageName = name.find("http") != std::string::npos ? lastPathComponent(name) : name;
    setImageNamed(imageName, Helpers::imagePathForImageName(imageName));
}

void KVTImageView::setImageNamed(const std::string& name, const std::string& url) {
    ++generation_;
    mImageUrl_.reset();
    if (KVTImageCache::imageIsCached(name)) {
        mImageName_.reset();
        showCached(KVTImageCache::keyForName(name), memoryKeyForName(name));
        return;
    }
    mImageName_ = name;
    showPlaceholder("imageComingSoon");
    auto view = self();
    URLConnection::getRequestForURL(url, [view, name](const Value& dictionary) {
        // Same test as for URLs: an answer for a name the view no longer waits
        // for only fills the cache, so a reused row never shows another row's image.
        if (view->mImageName_ == name) {
            view->connectionDidFinishWithDictionary(dictionary);
        } else if (auto data = imageData(dictionary)) {
            saveName(name, *data);
        }
    });
}

void KVTImageView::connectionDidFinishWithDictionary(const Value& dictionary) { apply(dictionary, {}); }

void KVTImageView::apply(const Value& dictionary, const Completion& completion) {
    auto data = imageData(dictionary);
    if (data) {
        // The body is decoded once, off the main loop, for the view and the
        // completion; the placeholder goes when the picture is there.
        std::string memoryKey;
        if (mImageName_) {
            saveName(*mImageName_, *data);
            memoryKey = memoryKeyForName(*mImageName_);
        } else if (mImageUrl_) {
            saveURL(*mImageUrl_, *data);
            memoryKey = memoryKeyForURL(*mImageUrl_);
        }
        showDecoded(*data, memoryKey, completion);
    }
    mImageUrl_.reset();
    mImageName_.reset();
    if (!data && completion) completion(nullptr);
}
