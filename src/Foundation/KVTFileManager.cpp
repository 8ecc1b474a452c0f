/*
 * Locates app folders, does basic file operations by path, and makes bookmarks that recognise a
 * file later. A bookmark is JSON text with the absolute path, device and inode, kept as bytes
 * under a user defaults key. Resolving one parses those bytes and compares the stored identity
 * with the one on disk now, so making and resolving both rest on identityOf.
 */
#include "Foundation/KVTFileManager.h"

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "Platform/Core/Device.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Core/ValueJson.h"

namespace fs = std::filesystem;
using platform::Bytes;

namespace {

// A bookmark names the file by its absolute path and its identity on disk,
// so a file that has been deleted or replaced no longer resolves.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

std::optional<FileIdentity> identityOf(const fs::path& path) {
    struct stat st {};
    // stat follows links, so a link to a regular file yields its target's identity; a folder has
    // none and cannot be bookmarked.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

} // namespace

std::optional<fs::path> KVTFileManager::applicationCacheDirectory() {
    fs::path caches = platform::Paths::caches();
    if (caches.empty()) return std::nullopt;
    return caches / platform::Bundle::identifier();
}

std::optional<Bytes> KVTFileManager::bookmarkForURL(const fs::path& url) {
    std::error_code ec;
    // A relative path would depend on the working directory at the time the bookmark is resolved.
    fs::path absolute = fs::absolute(url, ec);
    if (ec) return std::nullopt;
    auto identity = identityOf(absolute);
    if (!identity) return std::nullopt;
    nlohmann::json j = {{"path", absolute.string()}, {"device", identity->device}, {"inode", identity->inode}};
    std::string text = j.dump();
    return Bytes(text.begin(), text.end());
}

void KVTFileManager::saveBookmarkInNSDefaults(const Bytes& bookmark, const std::string& key) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.set(key, platform::Value(bookmark));
    defaults.synchronize();
}

void KVTFileManager::createAndSaveBookmark(const fs::path& url, const std::string& key) {
    if (auto bookmark = bookmarkForURL(url)) {
        saveBookmarkInNSDefaults(*bookmark, key);
        return;
    }
    auto& defaults = platform::UserDefaults::standard();
    // An earlier bookmark left under this key could still resolve, to the previous file.
    defaults.remove(key);
    defaults.synchronize();
}

std::optional<Bytes> KVTFileManager::getBookmarkFromNSDefaults(const std::string& key) {
    platform::Value v = platform::UserDefaults::standard().object(key);
    if (!v.isData()) return std::nullopt;
    return v.asData();
}

std::optional<fs::path> KVTFileManager::urlForBookmark(const Bytes& bookmark) {
    auto j = platform::parseJson(std::string_view(reinterpret_cast<const char*>(bookmark.data()), bookmark.size()));
    // The types are checked first because get throws on a mismatch. bookmarkForURL writes both
    // numbers from unsigned 64-bit values, so its own bookmarks pass.
    if (!j.is_object() || !j.contains("path") || !j["path"].is_string() || !j.contains("device") ||
        !j["device"].is_number_unsigned() || !j.contains("inode") || !j["inode"].is_number_unsigned())
        return std::nullopt;
    fs::path path = j["path"].get<std::string>();
    auto identity = identityOf(path);
    if (!identity) return std::nullopt; // resolution failed
    // A file rewritten in place keeps its inode and still resolves; a new file renamed over the
    // path, say inode 812 where 540 was stored, does not.
    if (identity->device != j["device"].get<std::uint64_t>() || identity->inode != j["inode"].get<std::uint64_t>())
        return std::nullopt; // stale: another file now has that name
    return path;
}

std::optional<fs::path> KVTFileManager::urlForNSDefaultBookmark(const std::string& key) {
    auto bookmark = getBookmarkFromNSDefaults(key);
    if (!bookmark) return std::nullopt;
    return urlForBookmark(*bookmark);
}

void KVTFileManager::deleteIfFileExistsWithUrl(const fs::path& url) {
    std::error_code ec;
    if (fs::exists(url, ec)) fs::remove(url, ec);
}

// ---- FileManager -------------------------------------------------------------

std::string FileManager::applicationDocumentsDirectory() { return platform::Paths::documents().string(); }

std::string FileManager::applicationLibraryDirectory() {
    return (platform::Paths::dataRoot() / "Library").string();
}

namespace {
bool removeItem(const std::string& path) {
    std::error_code ec;
    // remove_all returns the number of items removed: 3 for a folder with two files, 0 when
    // nothing was there, which is reported as false.
    auto removed = fs::remove_all(path, ec);
    return !ec && removed != static_cast<std::uintmax_t>(-1) && removed > 0;
}
} // namespace

bool FileManager::deleteFile(const std::string& path) { return removeItem(path); }
bool FileManager::deleteDirectory(const std::string& path) { return removeItem(path); }
bool FileManager::deleteFilesInDirectory(const std::string& path) { return removeItem(path); }

bool FileManager::doesFileExist(const std::string& path) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a dangling link counts as existing; a failed
    // lookup gives false.
    return fs::exists(fs::symlink_status(path, ec));
}

bool FileManager::doesDirExist(const std::string& path) { return doesFileExist(path); }

bool FileManager::createDirectory(const std::string& path) {
    std::error_code ec;
    if (doesFileExist(path)) return true;
    // The return value only tells whether this call made the folder, so success is judged by the
    // error code and a fresh look.
    fs::create_directories(path, ec);
    return !ec && fs::exists(path, ec);
}

long FileManager::fileCount(const std::string& path) {
    long count = 0;
    std::error_code ec;
    // A folder that cannot be opened gives 0; an error midway ends the loop with the count so far.
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code statusError;
        // is_directory follows links: a link to a folder is left out, a dangling one is counted.
        if (!fs::is_directory(it->path(), statusError)) ++count;
    }
    return count;
}
