/*
 * Holds one process-wide cache setting behind a mutex; callers share ownership, so a replaced
 * setting lives on while someone still holds it.
 */
#include "Platform/Net/URLCache.h"

#include <mutex>

namespace platform {

namespace {
std::mutex& cacheMutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<const URLCache>& installed() {
    static std::shared_ptr<const URLCache> cache;
    return cache;
}
} // namespace

std::shared_ptr<const URLCache> URLCache::sharedURLCache() {
    std::lock_guard<std::mutex> lock(cacheMutex());
    if (!installed()) installed() = std::make_shared<const URLCache>(512 * 1024, 10 * 1024 * 1024, "");
    return installed();
}

void URLCache::setSharedURLCache(std::shared_ptr<const URLCache> cache) {
    std::lock_guard<std::mutex> lock(cacheMutex());
    // A null pointer here brings the default back on the next sharedURLCache call.
    installed() = std::move(cache);
}

} // namespace platform
