#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// The shared URL cache setting of the HTTP stack. The transport answers every
// request from the network, so the cache is a setting it keeps and reports.
class URLCache {
public:
    URLCache(std::uint64_t memoryCapacity, std::uint64_t diskCapacity, std::string diskPath)
        : memoryCapacity_(memoryCapacity), diskCapacity_(diskCapacity), diskPath_(std::move(diskPath)) {}

    std::uint64_t memoryCapacity() const { return memoryCapacity_; }
    std::uint64_t diskCapacity() const { return diskCapacity_; }
    // Relative to the caches folder; empty for none.
    const std::string& diskPath() const { return diskPath_; }

    // The installed cache; until one is installed, the platform's default
    // (512 KiB in memory, 10 MiB on disk, no path).
    static std::shared_ptr<const URLCache> sharedURLCache();
    static void setSharedURLCache(std::shared_ptr<const URLCache> cache);

private:
    std::uint64_t memoryCapacity_;
    std::uint64_t diskCapacity_;
    std::string diskPath_;
};

} // namespace platform
