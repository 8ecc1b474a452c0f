#include "Foundation/KVTImageView.h"

#include <algorithm>

#include "Foundation/Helpers.h"
#include "Foundation/KVTEnvironment.h"
#include "Foundation/KVTImageCache.h"
#include "Foundation/URLConnection.h"

using platform::Value;

namespace {

std::optional<platform::Bytes> imageData(const Value& dictionary) {
    Value data = dictionary.isDictionary() ? dictionary.objectForKey("data") : Value();
    if (!data.isData()) return std::nullopt;
    return data.asData();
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

void KVTImageView::setImageWithUrl(const std::optional<std::string>& url, Completion completion) {
    // Whatever was pending belongs to the view's previous content.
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
        removePlaceholder();
        setImage(KVTImageCache::sharedInstance().fetchImageWithURL(fixed));
        return;
    }
    showPlaceholder("imageComingSoon1");
    auto view = self();
    URLConnection::getRequestForURL(fixed, [view, fixed, completion](const Value& dictionary) {
        auto data = imageData(dictionary);
        if (view->mImageUrl_ == fixed) {
            view->connectionDidFinishWithDictionary(dictionary);
            if (completion) completion(data ? platform::Image::fromData(*data) : nullptr);
        } else if (data) {
            KVTImageCache::saveImageWithURL(fixed, *data);
        }
    });
}

void KVTImageView::setImageNamed(const std::string& name) {
    std::string imageName = name.find("http") != std::string::npos ? lastPathComponent(name) : name;
    setImageNamed(imageName, Helpers::imagePathForImageName(imageName));
}

void KVTImageView::setImageNamed(const std::string& name, const std::string& url) {
    mImageUrl_.reset();
    if (KVTImageCache::imageIsCached(name)) {
        mImageName_.reset();
        removePlaceholder();
        setImage(KVTImageCache::sharedInstance().fetchImageNamed(name));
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
            KVTImageCache::saveImageNamed(name, *data);
        }
    });
}

void KVTImageView::connectionDidFinishWithDictionary(const Value& dictionary) {
    if (auto data = imageData(dictionary)) {
        removePlaceholder();
        if (mImageName_)
            KVTImageCache::saveImageNamed(*mImageName_, *data);
        else if (mImageUrl_)
            KVTImageCache::saveImageWithURL(*mImageUrl_, *data);
        setImage(platform::Image::fromData(*data));
    }
    mImageUrl_.reset();
    mImageName_.reset();
}
