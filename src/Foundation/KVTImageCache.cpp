#include "Foundation/KVTImageCache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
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

// Folders set aside for deletion, in the caches folder beside the cache's own.
constexpr std::string_view kAsidePrefix = "ImageCache.deleting.";
// Files one task deletes: a few milliseconds, all the end of a run waits for.
constexpr std::size_t kFilesPerSlice = 500;

// What a file takes on disk: its blocks, and never less than its size in
// whole 4 KiB blocks, one at least (some file systems report a small file's
// blocks as none).
std::int64_t diskBytes(const struct stat& st) {
    constexpr std::int64_t kBlock = 4096;
    const std::int64_t rounded = (static_cast<std::int64_t>(st.st_size) + kBlock - 1) / kBlock * kBlock;
    return std::max(static_cast<std::int64_t>(st.st_blocks) * 512, std::max(rounded, kBlock));
}

// The folder as a real one: a link in its place is removed, never what it
// points to, and a missing folder is made. False when something else is there.
bool makeRealFolder(const fs::path& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        if (!S_ISLNK(st.st_mode)) return false;
        ::unlink(folder.c_str());
    } else if (errno != ENOENT) {
        return false;
    }
    return platform::createPrivateDirectories(folder);
}

bool entryExists(const fs::path& file) {
    if (!makeRealFolder(file.parent_path())) return false;
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return false;
    if (S_ISREG(st.st_mode)) return true;
    // A link in place of an entry is no entry.
    if (S_ISLNK(st.st_mode)) ::unlink(file.c_str());
    return false;
}

// A write of this process still under way, which a trim leaves alone.
bool isOwnWriteUnderWay(const std::string& name) {
    return name.find(".tmp." + std::to_string(::getpid()) + ".") != std::string::npos;
}

struct Entry {
    std::int64_t modified; // nanoseconds
    std::string name;
    std::int64_t disk;
};

Entry entryOf(const char* name, const struct stat& st) {
    return {static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec, name, diskBytes(st)};
}

// A folder opened without following a link in its place.
struct Folder {
    int fd = -1;
    DIR* dir = nullptr;
    int error = 0; // why it could not be opened
    explicit Folder(const fs::path& path) {
        fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            error = errno;
        } else if (!(dir = ::fdopendir(fd))) {
            error = errno;
            ::close(fd);
        }
    }
    ~Folder() {
        if (dir) ::closedir(dir);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    // The next name but "." and ".."; null at the end.
    const char* next() {
        while (const dirent* e = ::readdir(dir)) {
            const char* name = e->d_name;
            if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) return name;
        }
        return nullptr;
    }
};

// Visits a folder's names on the worker, a slice per task, then runs `done`
// there. A run that ends meanwhile drops the rest: nothing waits long for it.
// Visits may remove the name just visited.
using Visit = std::function<void(Folder&, const char* name)>;
void walkInSlices(std::shared_ptr<Folder> folder, Visit visit, std::function<void()> done) {
    bool more = false;
    if (folder->dir) {
        for (std::size_t n = 0; n < kFilesPerSlice; ++n) {
            const char* name = folder->next();
            if (!name) break;
            visit(*folder, name);
            more = n + 1 == kFilesPerSlice;
        }
    }
    if (more) {
        KVTImageCache::housekeeping().async(
            [folder = std::move(folder), visit = std::move(visit), done = std::move(done)]() mutable {
                walkInSlices(std::move(folder), std::move(visit), std::move(done));
            });
    } else if (done) {
        folder.reset();
        done();
    }
}
void walkInSlices(const fs::path& path, Visit visit, std::function<void()> done) {
    walkInSlices(std::make_shared<Folder>(path), std::move(visit), std::move(done));
}

// Removes the named entries of a folder, a slice per task, then runs `done`.
void removeInSlices(fs::path path, std::vector<std::string> names, std::size_t from, std::function<void()> done) {
    {
        Folder folder(path);
        const std::size_t to = std::min(names.size(), from + kFilesPerSlice);
        for (; folder.dir && from < to; ++from) ::unlinkat(folder.fd, names[from].c_str(), 0);
        if (!folder.dir) from = names.size();
    }
    if (from < names.size()) {
        KVTImageCache::housekeeping().async(
            [path = std::move(path), names = std::move(names), from, done = std::move(done)]() mutable {
                removeInSlices(std::move(path), std::move(names), from, std::move(done));
            });
    } else if (done) {
        done();
    }
}

// Deletes the folders set aside in `caches`, one after the other; a link in
// place of one is only unlinked. One that cannot be deleted is left to a
// later start.
void deleteFoldersSetAside(const fs::path& caches, std::shared_ptr<std::set<std::string>> stuck = nullptr) {
    if (!stuck) stuck = std::make_shared<std::set<std::string>>();
    std::optional<fs::path> aside;
    {
        Folder folder(caches);
        while (folder.dir && !aside)
            if (const char* name = folder.next()) {
                if (std::string_view(name).starts_with(kAsidePrefix) && !stuck->count(name)) aside = caches / name;
            } else {
                break;
            }
    }
    if (!aside) return;
    auto folder = std::make_shared<Folder>(*aside);
    if (!folder->dir) {
        const bool link = folder->error == ENOTDIR || folder->error == ELOOP;
        if (!link || ::unlink(aside->c_str()) != 0) stuck->insert(aside->filename());
        KVTImageCache::housekeeping().async([caches, stuck] { deleteFoldersSetAside(caches, stuck); });
        return;
    }
    walkInSlices(
        std::move(folder),
        [path = *aside](Folder& folder, const char* name) {
            if (::unlinkat(folder.fd, name, 0) != 0 && (errno == EISDIR || errno == EPERM)) {
                std::error_code ec; // not the cache's own, but within its folder: no link in it is followed
                fs::remove_all(path / name, ec);
            }
        },
        [caches, stuck, path = *aside] {
            if (::rmdir(path.c_str()) != 0) stuck->insert(path.filename());
            deleteFoldersSetAside(caches, stuck);
        });
}

// The folder's figures as last counted plus what was written since. Writes
// add under one lock; a trim counts and deletes on the worker, without it.
// A write racing a count may be counted twice, which only brings the next
// trim forward.
struct FolderState {
    fs::path folder; // another folder (a new data root) is counted afresh
    bool counted = false;
    std::int64_t bytes = 0;
    std::int64_t entries = 0;
    bool trimming = false; // a trim is queued or under way
    std::int64_t bytesSinceTrim = 0;
    std::int64_t entriesSinceTrim = 0;
    std::uint64_t emptied = 0; // emptyings so far: a count from before one is stale
    std::uintmax_t capBytes = KVTImageCache::kMaxFolderBytes;
    std::size_t capEntries = KVTImageCache::kMaxEntries;
};
std::mutex& folderMutex() {
    static auto* mutex = new std::mutex(); // lives for the process
    return *mutex;
}
FolderState& folderState() {
    static auto* state = new FolderState(); // lives for the process
    return *state;
}

// Under the folder's lock: the state of this folder.
FolderState& stateOf(const fs::path& folder) {
    auto& s = folderState();
    if (s.folder != folder) {
        s.folder = folder;
        s.counted = false;
        s.trimming = false;
        s.bytes = s.entries = 0;
    }
    return s;
}

// Under the folder's lock: the state when it is this folder's; a task of
// another folder (an earlier data root) leaves it alone.
FolderState* currentState(const fs::path& folder) {
    auto& s = folderState();
    return s.folder == folder ? &s : nullptr;
}

bool isOver(const FolderState& s) {
    return s.bytes > static_cast<std::int64_t>(s.capBytes) || s.entries > static_cast<std::int64_t>(s.capEntries);
}

void trim(const fs::path& folder);
void trimCounted(const fs::path& folder, std::vector<Entry> entries, std::uint64_t emptied);

// Under the folder's lock: a trim of the folder when it is over its bounds
// or not counted yet, unless one is on its way.
void trimIfNeededLocked(FolderState& s) {
    if (s.trimming || (s.counted && !isOver(s))) return;
    s.trimming = true;
    s.bytesSinceTrim = s.entriesSinceTrim = 0;
    KVTImageCache::housekeeping().async([folder = s.folder] { trim(folder); });
}

// Counts the folder and, past either bound, lets the oldest entries go
// (modification time, then name) until it holds three quarters of both, so
// that not every write counts the folder again.
void trim(const fs::path& folder) {
    std::uint64_t emptied;
    {
        std::lock_guard<std::mutex> lock(folderMutex());
        emptied = folderState().emptied;
    }
    auto entries = std::make_shared<std::vector<Entry>>();
    walkInSlices(
        folder,
        [entries](Folder& dir, const char* name) {
            struct stat st {};
            if (::fstatat(dir.fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
                entries->push_back(entryOf(name, st));
        },
        [folder, entries, emptied] { trimCounted(folder, std::move(*entries), emptied); });
}

void trimCounted(const fs::path& folder, std::vector<Entry> entries, std::uint64_t emptied) {
    std::int64_t capBytes, capEntries;
    {
        std::lock_guard<std::mutex> lock(folderMutex());
        const auto& s = folderState();
        capBytes = static_cast<std::int64_t>(s.capBytes);
        capEntries = static_cast<std::int64_t>(s.capEntries);
    }
    std::int64_t bytes = 0;
    auto count = static_cast<std::int64_t>(entries.size());
    for (const auto& entry : entries) bytes += entry.disk;
    std::vector<std::string> doomed;
    if (bytes > capBytes || count > capEntries) {
        std::erase_if(entries, [](const Entry& entry) { return isOwnWriteUnderWay(entry.name); });
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return a.modified != b.modified ? a.modified < b.modified : a.name < b.name;
        });
        for (auto& entry : entries) {
            if (bytes <= capBytes / 4 * 3 && count <= capEntries / 4 * 3) break;
            bytes -= entry.disk;
            --count;
            doomed.push_back(std::move(entry.name));
        }
    }
    {
        std::lock_guard<std::mutex> lock(folderMutex());
        if (auto* s = currentState(folder); s && s->emptied == emptied) {
            s->counted = true;
            s->bytes = bytes + s->bytesSinceTrim;
            s->entries = count + s->entriesSinceTrim;
        } else {
            doomed.clear(); // counted in a folder emptied since: the names now are new entries
        }
    }
    // The trim stays on its way until its files are gone: another would pick them again.
    removeInSlices(folder, std::move(doomed), 0, [folder] {
        std::lock_guard<std::mutex> lock(folderMutex());
        auto* s = currentState(folder);
        if (!s || !s->trimming) return;
        s->trimming = false;
        trimIfNeededLocked(*s);
    });
}

// Only a picture the decoder takes, within an entry's bound, is kept.
bool isStorable(const platform::Bytes& data) {
    return data.size() <= KVTImageCache::kMaxEntryBytes && platform::Image::readStoredSize(data).has_value();
}

bool writeEntry(const fs::path& file, const platform::Bytes& data) {
    if (!isStorable(data)) return false;
    const fs::path folder = file.parent_path();
    if (!makeRealFolder(folder)) return false;
    struct stat before {};
    const bool replacing = ::lstat(file.c_str(), &before) == 0 && !S_ISDIR(before.st_mode);
    std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
    // The rename replaces a link in place of the entry, not what it points to.
    if (!platform::writeFileAtomicallyUnsynced(file, bytes)) return false; // a lost write only costs a later download
    struct stat after {};
    after.st_size = static_cast<off_t>(data.size());
    ::lstat(file.c_str(), &after);
    const std::int64_t addedBytes = diskBytes(after) - (replacing ? diskBytes(before) : 0);
    const std::int64_t addedEntries = replacing ? 0 : 1;
    std::lock_guard<std::mutex> lock(folderMutex());
    auto& s = stateOf(folder);
    s.bytes += addedBytes;
    s.entries += addedEntries;
    s.bytesSinceTrim += addedBytes;
    s.entriesSinceTrim += addedEntries;
    trimIfNeededLocked(s);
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

// The entry's picture, else downloaded from `url` and kept; an entry that
// does not decode goes, so the download replaces it.
std::shared_ptr<platform::Image> fetchEntry(const std::string& key, const std::string& url) {
    const fs::path file = KVTImageCache::pathForKey(key);
    if (entryExists(file)) {
        if (auto image = readEntry(file)) return image;
        KVTImageCache::removeEntry(key);
    }
    auto data = download(url);
    if (!data) return nullptr;
    writeEntry(file, *data);
    return decodeForScreen(*data);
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
    return fetchEntry(keyForName(name), Helpers::imagePathForImageName(name));
}

std::shared_ptr<platform::Image> KVTImageCache::fetchImageWithURL(const std::string& url) {
    return fetchEntry(keyForURL(url), url);
}

void KVTImageCache::clearImageCache() {
    const double lifetimeSeconds = Settings::sharedInstance().imageCacheLifetimeMinutes() * 60;
    const auto now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    housekeeping().async([folder = cacheFolder(), lifetimeSeconds, now] {
        if (!makeRealFolder(folder)) return;
        walkInSlices(
            folder,
            [lifetimeSeconds, now](Folder& dir, const char* name) {
                struct stat st {};
                if (::fstatat(dir.fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) return;
                const double modified = static_cast<double>(entryOf(name, st).modified) / 1e9;
                if (std::fabs(now - modified) > lifetimeSeconds) ::unlinkat(dir.fd, name, 0);
            },
            [folder] {
                std::lock_guard<std::mutex> lock(folderMutex());
                if (auto* s = currentState(folder)) s->counted = false; // counted again at the next write
            });
    });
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
    const fs::path folder = cacheFolder();
    {
        std::lock_guard<std::mutex> lock(folderMutex());
        // One rename, atomic: a name taken by an earlier folder not yet deleted is passed over.
        static std::atomic<unsigned> asideCount{0};
        for (int attempt = 0; attempt < 100; ++attempt) {
            const fs::path aside = folder.parent_path() / (std::string(kAsidePrefix) + std::to_string(::getpid()) +
                                                           "." + std::to_string(asideCount++));
            if (::rename(folder.c_str(), aside.c_str()) == 0) break;
            if (errno != EEXIST && errno != ENOTEMPTY && errno != EISDIR && errno != ENOTDIR) break;
        }
        makeRealFolder(folder);
        auto& s = stateOf(folder);
        ++s.emptied;
        s.counted = true;
        s.bytes = s.entries = 0;
    }
    housekeeping().async([caches = folder.parent_path()] { deleteFoldersSetAside(caches); });
}

void KVTImageCache::removeLeftoversOfEarlierRuns() {
    housekeeping().async([folder = cacheFolder()] {
        deleteFoldersSetAside(folder.parent_path());
        if (!makeRealFolder(folder)) return;
        walkInSlices(
            folder,
            [](Folder& dir, const char* name) {
                if (platform::isStaleTemporaryFileName(name)) ::unlinkat(dir.fd, name, 0);
            },
            nullptr);
    });
}

platform::WorkQueue& KVTImageCache::housekeeping() {
    static auto* queue = new platform::WorkQueue(1, platform::WorkQueue::Kind::upkeep); // lives for the process
    return *queue;
}

void KVTImageCache::setMaxEntries(std::size_t entries) {
    std::lock_guard<std::mutex> lock(folderMutex());
    folderState().capEntries = entries ? entries : kMaxEntries;
}

void KVTImageCache::setMaxFolderBytes(std::uintmax_t bytes) {
    std::lock_guard<std::mutex> lock(folderMutex());
    folderState().capBytes = bytes ? bytes : kMaxFolderBytes;
}

void KVTImageCache::removeEntry(const std::string& key) {
    std::error_code ec;
    fs::remove(pathForKey(key), ec);
}

std::optional<platform::Bytes> KVTImageCache::storedBodyForURL(const std::string& url) {
    const fs::path file = pathForKey(keyForURL(url));
    if (!entryExists(file)) return std::nullopt; // a link in its place is removed, not followed
    auto text = platform::readFile(file);
    if (!text) return std::nullopt;
    return platform::Bytes(text->begin(), text->end());
}
