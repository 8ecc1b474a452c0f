#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "Platform/Core/Geometry.h"
#include "Platform/UI/Image.h"

namespace platform {

// Decoded pictures kept for reuse within a byte budget, as the platform's
// image caches do: past the budget the least recently used go. A picture a
// view still shows stays alive through the view; the cache only lets go of
// it. Any thread.
class ImageMemoryCache {
public:
    static constexpr std::size_t kDefaultBudget = 48u * 1024 * 1024;

    static ImageMemoryCache& shared();
    explicit ImageMemoryCache(std::size_t budgetBytes = kDefaultBudget);

    // The picture under key when it can be shown at `fit` pixels: decoded at
    // full size, or with at least the pixels a decode for that fit would give.
    std::shared_ptr<Image> find(const std::string& key, PixelSize fit);
    // Keeps the picture unless a larger one of the key is kept already. A
    // picture larger than the whole budget is not kept.
    void store(const std::string& key, const std::shared_ptr<Image>& image);
    void remove(const std::string& key);
    void removeAll();
    // Lets go of the least recently used pictures that nothing else holds
    // (no view shows them) until `bytes` are freed or none is left.
    void releaseUnheld(std::size_t bytes);

    std::size_t byteCount() const;
    std::size_t budget() const { return budget_; }

private:
    struct Entry {
        std::string key;
        std::shared_ptr<Image> image;
    };
    void evictLocked();

    const std::size_t budget_;
    mutable std::mutex mutex_;
    std::list<Entry> order_; // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> byKey_;
    std::size_t bytes_ = 0;
};

// The pixels a view of `points` needs on the main screen. A size not laid
// out yet (zero), or a side larger than the screen, counts as the screen's
// longest side: no picture needs more.
PixelSize pixelsToShow(Size points);

} // namespace platform
