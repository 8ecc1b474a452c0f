#include "Foundation/KVTImageCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <optional>
#include <string_view>

#include "Foundation/Helpers.h"
#include "Foundation/ImageCacheEmptying.h"
#include "Foundation/ImageCacheFolder.h"
#include "Foundation/ImageCacheState.h"
#include "Foundation/ImageCacheTrim.h"
#include "Foundation/NSString+Helpers.h"
#include "Foundation/Settings.h"
#include "Foundation/URLConnection.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/ImageMemoryCache.h"
#include "Platform/UI/PictureSight.h"

namespace fs = std::filesystem;
using platform::Value;

namespace imagecache {
namespace {

// Leaves room for the temporary name of an atomic write within the usual 255-byte limit.
constexpr std::size_t kMaxNameLength = 200;

bool isPlainComponent(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameLength) return false;
    if (name == "." || name == "..") return false;
    return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

// An entry's file, a regular one of at most an entry's bound; a link, a
// FIFO or anything larger is none of the cache's.
std::optional<platform::Bytes> readStored(const std::string& key) {
    if (FolderState::shared().servesNothing(KVTImageCache::cacheFolder())) return std::nullopt;
    auto dirs = openCacheDirs(false);
    if (!dirs.folder) return std::nullopt;
    Fd file(::openat(dirs.folder.get(), key.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (!file || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uintmax_t>(st.st_size) > KVTImageCache::kMaxEntryBytes)
        return std::nullopt;
    // One byte beyond the size, to see a file that grew past the bound.
    platform::Bytes bytes(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t used = 0;
    while (used < bytes.size()) {
        const ssize_t n = ::read(file.get(), bytes.data() + used, bytes.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    if (used > KVTImageCache::kMaxEntryBytes) return std::nullopt;
    bytes.resize(used);
    return bytes;
}

bool entryExists(const std::string& key) {
    if (FolderState::shared().servesNothing(KVTImageCache::cacheFolder())) return false;
    auto dirs = openCacheDirs(true);
    if (!dirs.folder) return false;
    struct stat st {};
    if (::fstatat(dirs.folder.get(), key.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISREG(st.st_mode)) return true;
    // A link in place of an entry is no entry.
    if (S_ISLNK(st.st_mode)) ::unlinkat(dirs.folder.get(), key.c_str(), 0);
    return false;
}

// Only a picture the decoder takes, within an entry's bound, is kept.
bool isStorable(const platform::Bytes& data) {
    return data.size() <= KVTImageCache::kMaxEntryBytes && platform::Image::readStoredSize(data).has_value();
}

bool writeEntry(const std::string& key, const platform::Bytes& data) {
    if (!isStorable(data)) return false;
    const fs::path folder = KVTImageCache::cacheFolder();
    if (FolderState::shared().servesNothing(folder)) {
        retryRefusedEmptying(folder);
        return false;
    }
    auto dirs = openCacheDirs(true);
    if (!dirs.folder) return false;
    const int dir = dirs.folder.get();
    const std::uint64_t deletionsBefore = entryDeletions();
    struct stat before {};
    bool replacing = ::fstatat(dir, key.c_str(), &before, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(before.st_mode);
    std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
    // The rename replaces a link in place of the entry, not what it points to.
    if (!platform::writeFileAtomicallyUnsyncedAt(dir, key, bytes)) return false; // a lost write only costs a later download
    // The entry replaced may have been deleted and counted out meanwhile:
    // then this one is taken as new, which at worst brings a trim forward.
    if (entryDeletions() != deletionsBefore) replacing = false;
    struct stat after {};
    after.st_size = static_cast<off_t>(data.size());
    ::fstatat(dir, key.c_str(), &after, AT_SYMLINK_NOFOLLOW);
    const std::int64_t addedBytes = diskBytes(after) - (replacing ? diskBytes(before) : 0);
    const std::int64_t addedEntries = replacing ? 0 : 1;
    if (FolderState::shared().written(folder, addedBytes, addedEntries)) startTrim(folder);
    return true;
}

// No picture is decoded larger than the screen can show. On the main loop, a
// decode that finds no room runs again after the pictures out of sight have
// made some; elsewhere their holders cannot be asked.
std::shared_ptr<platform::Image> decodeForScreen(const platform::Bytes& data) {
    const auto fit = platform::pixelsToShow({});
    if (platform::isMainThread()) {
        for (int attempt = 1; attempt < platform::kDecodeAttemptsForRoom; ++attempt) {
            std::size_t needed = 0;
            auto image = platform::Image::fromData(data, 1.0, fit, &needed);
            if (image || needed == 0) return image;
            if (!platform::letGoOfPicturesOutOfSight(needed).worthTrying) break;
        }
    }
    return platform::Image::fromData(data, 1.0, fit);
}

std::shared_ptr<platform::Image> readEntry(const std::string& key) {
    auto bytes = readStored(key);
    return bytes ? decodeForScreen(*bytes) : nullptr;
}

// Synchronous download on this thread; the raw bytes when the answer is an image body.
std::optional<platform::Bytes> download(const std::string& url) {
    URLConnection connection;
    Value answer = connection.getRequestForURL(url, true);
    Value data = answer.isDictionary() ? answer.objectForKey("data") : Value();
    if (!data.isData()) return std::nullopt;
    return data.asData();
}

// The entry's picture, else downloaded from `url` and kept; an entry that
// does not decode goes, so the download replaces it.
std::shared_ptr<platform::Image> fetchEntry(const std::string& key, const std::string& url) {
    if (entryExists(key)) {
        if (auto image = readEntry(key)) return image;
        KVTImageCache::removeEntry(key);
    }
    auto data = download(url);
    if (!data) return nullptr;
    writeEntry(key, *data);
    return decodeForScreen(*data);
}

} // namespace
} // namespace imagecache

KVTImageCache& KVTImageCache::sharedInstance() {
    static KVTImageCache* instance = new KVTImageCache(); // lives for the process
    return *instance;
}

// Only named here: the folders are reached by descriptor, never by this path.
fs::path KVTImageCache::cacheFolder() {
    return platform::Paths::dataRoot() / "Library" / "Caches" / imagecache::kFolderName;
}

std::string KVTImageCache::keyForName(const std::string& name) {
    return imagecache::isPlainComponent(name) ? name : MD5(name);
}

std::string KVTImageCache::keyForURL(const std::string& url) { return MD5(url); }

fs::path KVTImageCache::pathForKey(const std::string& key) { return cacheFolder() / key; }

bool KVTImageCache::imageIsCached(const std::string& name) { return imagecache::entryExists(keyForName(name)); }

bool KVTImageCache::imageWithUrlIsCached(const std::string& url) { return imagecache::entryExists(keyForURL(url)); }

bool KVTImageCache::saveImageNamed(const std::string& name, const platform::Bytes& data) {
    return imagecache::writeEntry(keyForName(name), data);
}

bool KVTImageCache::saveImageWithURL(const std::string& url, const platform::Bytes& data) {
    return imagecache::writeEntry(keyForURL(url), data);
}

std::shared_ptr<platform::Image> KVTImageCache::fetchImageNamed(const std::string& name) {
    return imagecache::fetchEntry(keyForName(name), Helpers::imagePathForImageName(name));
}

std::shared_ptr<platform::Image> KVTImageCache::fetchImageWithURL(const std::string& url) {
    return imagecache::fetchEntry(keyForURL(url), url);
}

void KVTImageCache::clearImageCache() {
    const double lifetimeSeconds = Settings::sharedInstance().imageCacheLifetimeMinutes() * 60;
    const auto now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    imagecache::expire(lifetimeSeconds, now);
}

void KVTImageCache::tryBustImageCache() {
    double buster = Settings::sharedInstance().imageCacheBuster();
    int current = std::isfinite(buster) && std::fabs(buster) < 2e9 ? static_cast<int>(buster) : 0;
    auto& defaults = platform::UserDefaults::standard();
    if (defaults.object("ImageCacheBuster").isNil()) defaults.set("ImageCacheBuster", Value(std::to_string(current)));
    if (defaults.integer("ImageCacheBuster") != current) {
        bustImageCache();
        defaults.set("ImageCacheBuster", Value(std::to_string(current)));
    } else {
        clearImageCache();
    }
}

void KVTImageCache::bustImageCache() {
    platform::ImageMemoryCache::shared().removeAll(); // pictures decoded from the entries go with them
    imagecache::empty();
}

void KVTImageCache::removeLeftoversOfEarlierRuns() { imagecache::resumeAtStart(); }

namespace {
std::atomic<platform::WorkQueue*> housekeepingInstead{nullptr};
}

platform::WorkQueue& KVTImageCache::housekeeping() {
    if (auto* instead = housekeepingInstead.load()) return *instead;
    static auto* queue = new platform::WorkQueue(1, platform::WorkQueue::Kind::upkeep); // lives for the process
    return *queue;
}

void KVTImageCache::setHousekeeping(platform::WorkQueue* queue) { housekeepingInstead = queue; }

void KVTImageCache::setMaxEntries(std::size_t entries) { imagecache::FolderState::shared().setCapEntries(entries); }

void KVTImageCache::setMaxFolderBytes(std::uintmax_t bytes) { imagecache::FolderState::shared().setCapBytes(bytes); }

void KVTImageCache::removeEntry(const std::string& key) {
    if (!imagecache::isPlainComponent(key)) return;
    auto dirs = imagecache::openCacheDirs(false);
    if (dirs.folder && ::unlinkat(dirs.folder.get(), key.c_str(), 0) == 0) imagecache::entryDeleted();
}

std::optional<platform::Bytes> KVTImageCache::storedBody(const std::string& key) {
    return imagecache::isPlainComponent(key) ? imagecache::readStored(key) : std::nullopt;
}

std::optional<platform::Bytes> KVTImageCache::storedBodyForURL(const std::string& url) {
    return imagecache::readStored(keyForURL(url));
}

void KVTImageCache::stopDeletingAfter(std::int64_t files) { imagecache::stopDeletingAfter(files); }

void KVTImageCache::failSettingAside(int error) { imagecache::failSettingAside(error); }

void KVTImageCache::failDeleting(int error) { imagecache::failDeletingEntries(error); }
