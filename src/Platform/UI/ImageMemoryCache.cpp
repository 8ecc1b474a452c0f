/*
 * Keeps decoded images by key within a byte budget, dropping the least recently used first. A list
 * holds the entries, newest at the front, and a map points into it; both change together with the
 * byte total under one mutex. Dropping an entry gives up only the cache's reference, so holders
 * keep their image.
 */
#include "Platform/UI/ImageMemoryCache.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Platform/Core/Device.h"

namespace platform {

ImageMemoryCache& ImageMemoryCache::shared() {
    static auto* cache = new ImageMemoryCache(); // lives for the process
    return *cache;
}

ImageMemoryCache::ImageMemoryCache(std::size_t budgetBytes) : budget_(budgetBytes) {}

std::shared_ptr<Image> ImageMemoryCache::find(const std::string& key, PixelSize fit) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = byKey_.find(key);
    if (it == byKey_.end()) return nullptr;
    const auto& image = it->second->image;
    // An image shrunk more than this fit allows is a miss: one reduced by 4 does not serve a fit
    // that needs 2. It stays cached for smaller fits.
    if (image->isReduced() && image->reduction() > Image::reductionFactor(image->storedSize(), fit)) return nullptr;
    order_.splice(order_.begin(), order_, it->second);
    return image;
}

void ImageMemoryCache::store(const std::string& key, const std::shared_ptr<Image>& image) {
    // An image above the whole budget would push out everything, itself included.
    if (!image || image->byteCount() > budget_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = byKey_.find(key); it != byKey_.end()) {
        const auto& kept = it->second->image;
        // A full-size or equally large copy is kept and only marked as recent, so a small decode
        // does not replace a better one.
        if (!kept->isReduced() || kept->byteCount() >= image->byteCount()) {
            order_.splice(order_.begin(), order_, it->second);
            return;
        }
        // `kept` refers into the list entry, so its bytes are subtracted before the erase.
        bytes_ -= kept->byteCount();
        order_.erase(it->second);
        byKey_.erase(it);
    }
    order_.push_front({key, image});
    byKey_[key] = order_.begin();
    bytes_ += image->byteCount();
    evictLocked();
}

// The caller must hold the mutex. The map entry goes first because its key is read from the list
// entry.
void ImageMemoryCache::evictLocked() {
    while (bytes_ > budget_ && !order_.empty()) {
        bytes_ -= order_.back().image->byteCount();
        byKey_.erase(order_.back().key);
        order_.pop_back();
    }
}

void ImageMemoryCache::remove(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = byKey_.find(key);
    if (it == byKey_.end()) return;
    bytes_ -= it->second->image->byteCount();
    order_.erase(it->second);
    byKey_.erase(it);
}

// Walks from the oldest entry until enough is freed: asked for 10 MB with unheld images of 6 MB
// each, it drops two.
void ImageMemoryCache::releaseUnheld(std::size_t bytes) {
    std::vector<std::shared_ptr<Image>> released; // let go of outside the lock
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::size_t freed = 0;
        for (auto it = order_.end(); it != order_.begin() && freed < bytes;) {
            --it;
            // A count of 1 means only the cache holds it. The lock keeps find from handing it out
            // meanwhile.
            if (it->image.use_count() != 1) continue;
            freed += it->image->byteCount();
            bytes_ -= it->image->byteCount();
            byKey_.erase(it->key);
            released.push_back(std::move(it->image));
            it = order_.erase(it);
        }
    }
}

void ImageMemoryCache::removeAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    order_.clear();
    byKey_.clear();
    bytes_ = 0;
}

std::size_t ImageMemoryCache::byteCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
}

PixelSize pixelsToShow(Size points) {
    const auto& device = Device::current();
    const Rect screen = device.screenBounds();
    const double longest = std::max(screen.width, screen.height);
    auto side = [&](double p) {
        // The negated test sends NaN to the longest side too. On a screen 800 points long at scale
        // 2, 100 points give 200 pixels and 2000 give 1600.
        if (!(p > 0) || p > longest) p = longest;
        return static_cast<int>(std::ceil(p * device.scale()));
    };
    // One unknown side makes both fall back to the screen's longest, since the known one alone
    // does not settle the fit.
    if (!(points.width > 0) || !(points.height > 0)) return {side(0), side(0)};
    return {side(points.width), side(points.height)};
}

} // namespace platform
