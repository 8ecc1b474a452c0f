#include "Foundation/KVTImageCache.h"

#include <chrono>
#include <cmath>
#include <string_view>
#include <system_error>

#include "Foundation/Helpers.h"
#include "Foundation/NSString+Helpers.h"
#include "Foundation/Settings.h"
#include "Foundation/URLConnection.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/ImageMemoryCache.h"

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

bool writeEntry(const fs::path& file, const platform::Bytes& data) {
    std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
    return platform::writeFileAtomicallyUnsynced(file, bytes); // a lost write only costs a later download
}

// No picture is decoded larger than the screen can show.
std::shared_ptr<platform::Image> decodeForScreen(const platform::Bytes& data) {
    return platform::Image::fromData(data, 1.0, platform::pixelsToShow({}));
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
    if (imageIsCached(name)) return readEntry(pathForKey(keyForName(name)));
    auto data = download(Helpers::imagePathForImageName(name));
    if (!data) return nullptr;
    saveImageNamed(name, *data);
    return decodeForScreen(*data);
}

std::shared_ptr<platform::Image> KVTImageCache::fetchImageWithURL(const std::string& url) {
    if (imageWithUrlIsCached(url)) return readEntry(pathForKey(keyForURL(url)));
    auto data = download(url);
    if (!data) return nullptr;
    saveImageWithURL(url, *data);
    return decodeForScreen(*data);
}

void KVTImageCache::clearImageCache() {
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
    std::error_code ec;
    for (fs::directory_iterator it(cacheFolder(), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code removeError;
        fs::remove_all(it->path(), removeError);
    }
}
