#include "Foundation/KVTImageCache.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string_view>
#include <system_error>
#include <vector>

#include "Foundation/Helpers.h"
#include "Foundation/NSString+Helpers.h"
#include "Foundation/Settings.h"
#include "Foundation/URLConnection.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/ImageMemoryCache.h"
#include "Platform/UI/PictureSight.h"

namespace fs = std::filesystem;
using platform::Value;

namespace {

// Leaves room for the temporary name of an atomic write within the usual 255-byte limit.
constexpr std::size_t kMaxNameLength = 200;

bool isPlainComponent(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameLength) return false;
    if (name == "." || name == "..") return false;
    return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

bool entryExists(const fs::path& file) {
    std::error_code ec;
    fs::path folder = KVTImageCache::cacheFolder();
    if (!fs::is_directory(folder, ec)) {
        platform::createPrivateDirectories(folder);
        return false;
    }
    return fs::exists(file, ec);
}

// What the folder holds, as last counted plus what was written since (-1:
// not counted yet). Counts, trims and the sums of writes take one lock; a
// write racing a count may leave the figure off by about one entry, which the
// next count puts right.
std::int64_t folderBytes = -1;
std::uintmax_t folderCap = KVTImageCache::kMaxFolderBytes;
std::mutex& folderMutex() {
    static auto* mutex = new std::mutex(); // lives for the process
    return *mutex;
}

// A write of this process still under way, which a trim leaves alone.
bool isOwnWriteUnderWay(const std::string& name) {
    return name.find(".tmp." + std::to_string(::getpid()) + ".") != std::string::npos;
}

// Past the cap, the oldest entries go (modification time, then name) until
// the folder holds three quarters of it, so that not every write counts the
// folder again. Under the folder's lock.
void trimLocked() {
    struct Entry {
        fs::file_time_type modified;
        std::string name;
        std::uintmax_t size;
    };
    std::vector<Entry> entries;
    std::uintmax_t total = 0;
    std::error_code ec;
    for (fs::directory_iterator it(KVTImageCache::cacheFolder(), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code statError;
        if (!it->is_regular_file(statError)) continue;
        const auto size = it->file_size(statError);
        if (statError) continue;
        const auto modified = it->last_write_time(statError);
        if (statError) continue;
        total += size;
        std::string name = it->path().filename().string();
        if (!isOwnWriteUnderWay(name)) entries.push_back({modified, std::move(name), size});
    }
    if (total > folderCap) {
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return a.modified != b.modified ? a.modified < b.modified : a.name < b.name;
        });
        const std::uintmax_t target = folderCap / 4 * 3;
        for (const auto& entry : entries) {
            if (total <= target) break;
            std::error_code removeError;
            if (fs::remove(KVTImageCache::pathForKey(entry.name), removeError)) total -= entry.size;
        }
    }
    folderBytes = static_cast<std::int64_t>(total);
}

// Only a picture the decoder takes, within an entry's bound, is kept.
bool isStorable(const platform::Bytes& data) {
    return data.size() <= KVTImageCache::kMaxEntryBytes && platform::Image::readStoredSize(data).has_value();
}

bool writeEntry(const fs::path& file, const platform::Bytes& data) {
    if (!isStorable(data)) return false;
    std::error_code ec;
    const auto replaced = fs::file_size(file, ec);
    std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
    if (!platform::writeFileAtomicallyUnsynced(file, bytes)) return false; // a lost write only costs a later download
    std::lock_guard<std::mutex> lock(folderMutex());
    if (folderBytes >= 0)
        folderBytes += static_cast<std::int64_t>(data.size()) - static_cast<std::int64_t>(ec ? 0 : replaced);
    if (folderBytes < 0 || static_cast<std::uintmax_t>(folderBytes) > folderCap) trimLocked();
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

std::shared_ptr<platform::Image> readEntry(const fs::path& file) {
    auto text = platform::readFile(file);
    return text ? decodeForScreen(platform::Bytes(text->begin(), text->end())) : nullptr;
}

// Synchronous download on this thread; the raw bytes when the answer is an image body.
std::optional<platform::Bytes> download(const std::string& url) {
    URLConnection connection;
    Value answer = connection.getRequestForURL(url, true);
    Value data = answer.isDictionary() ? answer.objectForKey("data") : Value();
    if (!data.isData()) return std::nullopt;
    return data.asData();
}

} // namespace

KVTImageCache& KVTImageCache::sharedInstance() {
    static KVTImageCache* instance = new KVTImageCache(); // lives for the process
    return *instance;
}

fs::path KVTImageCache::cacheFolder() { return platform::Paths::caches() / "ImageCache"; }

std::string KVTImageCache::keyForName(const std::string& name) {
    return isPlainComponent(name) ? name : MD5(name);
}

std::string KVTImageCache::keyForURL(const std::string& url) { return MD5(url); }

fs::path KVTImageCache::pathForKey(const std::string& key) { return cacheFolder() / key; }

bool KVTImageCache::imageIsCached(const std::string& name) { return entryExists(pathForKey(keyForName(name))); }

bool KVTImageCache::imageWithUrlIsCached(const std::string& url) { return entryExists(pathForKey(keyForURL(url))); }

bool KVTImageCache::saveImageNamed(const std::string& name, const platform::Bytes& data) {
    return writeEntry(pathForKey(keyForName(name)), data);
}

bool KVTImageCache::saveImageWithURL(const std::string& url, const platform::Bytes& data) {
    return writeEntry(pathForKey(keyForURL(url)), data);
}

std::shared_ptr<platform::Image> KVTImageCache::fetchImageNamed(const std::string& name) {
    if (imageIsCached(name)) {
        if (auto image = readEntry(pathForKey(keyForName(name)))) return image;
        removeEntry(keyForName(name)); // downloaded again
    }
    auto data = download(Helpers::imagePathForImageName(name));
    if (!data) return nullptr;
    saveImageNamed(name, *data);
    return decodeForScreen(*data);
}

std::shared_ptr<platform::Image> KVTImageCache::fetchImageWithURL(const std::string& url) {
    if (imageWithUrlIsCached(url)) {
        if (auto image = readEntry(pathForKey(keyForURL(url)))) return image;
        removeEntry(keyForURL(url)); // downloaded again
    }
    auto data = download(url);
    if (!data) return nullptr;
    saveImageWithURL(url, *data);
    return decodeForScreen(*data);
}

void KVTImageCache::clearImageCache() {
    std::lock_guard<std::mutex> lock(folderMutex());
    folderBytes = -1; // counted again at the next write
    double lifetimeSeconds = Settings::sharedInstance().imageCacheLifetimeMinutes() * 60;
    auto now = fs::file_time_type::clock::now();
    std::error_code ec;
    for (fs::directory_iterator it(cacheFolder(), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code timeError;
        auto modified = it->last_write_time(timeError);
        if (timeError) continue;
        double age = std::chrono::duration<double>(now - modified).count();
        if (std::fabs(age) > lifetimeSeconds) {
            std::error_code removeError;
            fs::remove_all(it->path(), removeError);
        }
    }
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
    std::lock_guard<std::mutex> lock(folderMutex());
    folderBytes = -1;
    std::error_code ec;
    for (fs::directory_iterator it(cacheFolder(), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code removeError;
        fs::remove_all(it->path(), removeError);
    }
}

void KVTImageCache::setMaxFolderBytes(std::uintmax_t bytes) {
    std::lock_guard<std::mutex> lock(folderMutex());
    folderCap = bytes ? bytes : kMaxFolderBytes;
}

void KVTImageCache::removeEntry(const std::string& key) {
    std::error_code ec;
    fs::remove(pathForKey(key), ec);
}

std::optional<platform::Bytes> KVTImageCache::storedBodyForURL(const std::string& url) {
    const fs::path file = pathForKey(keyForURL(url));
    std::error_code ec;
    if (fs::is_symlink(file, ec)) return std::nullopt; // not followed out of the folder
    auto text = platform::readFile(file);
    if (!text) return std::nullopt;
    return platform::Bytes(text->begin(), text->end());
}
