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
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "Foundation/Helpers.h"
#include "Foundation/NSString+Helpers.h"
#include "Foundation/Settings.h"
#include "Foundation/URLConnection.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/ImageMemoryCache.h"
#include "Platform/UI/PictureSight.h"

namespace fs = std::filesystem;
using platform::Value;

namespace {

std::atomic<int> asideFailure{0};

// Leaves room for the temporary name of an atomic write within the usual 255-byte limit.
constexpr std::size_t kMaxNameLength = 200;

bool isPlainComponent(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameLength) return false;
    if (name == "." || name == "..") return false;
    return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

// Folders set aside for deletion, in the caches folder beside the cache's own.
constexpr std::string_view kAsidePrefix = "ImageCache.deleting.";
constexpr const char* kFolderName = "ImageCache";
// Files one task deletes: a few milliseconds, all the end of a run waits for.
constexpr std::size_t kFilesPerSlice = 500;

// Files the worker may still delete; none at the end of a run, no limit when negative.
std::atomic<std::int64_t> deletionsLeft{KVTImageCache::kKeepDeleting};

bool deletingStopped() { return deletionsLeft.load() == 0; }

// Deletes one file (or link) of the folder open as `dir`, unless deleting has
// stopped (errno ECANCELED).
bool removeFileAt(int dir, const char* name) {
    if (deletingStopped()) {
        errno = ECANCELED;
        return false;
    }
    if (::unlinkat(dir, name, 0) != 0) return false;
    std::int64_t left = deletionsLeft.load();
    while (left > 0 && !deletionsLeft.compare_exchange_weak(left, left - 1)) {
    }
    return true;
}

// What a file takes on disk: its blocks, and never less than its size in
// whole 4 KiB blocks, one at least (some file systems report a small file's
// blocks as none).
std::int64_t diskBytes(const struct stat& st) {
    constexpr std::int64_t kBlock = 4096;
    const std::int64_t rounded = (static_cast<std::int64_t>(st.st_size) + kBlock - 1) / kBlock * kBlock;
    return std::max(static_cast<std::int64_t>(st.st_blocks) * 512, std::max(rounded, kBlock));
}

// A descriptor, closed with it.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// A folder in `dir`, never through a link in its place (ELOOP) or a file (ENOTDIR).
int openFolderAt(int dir, const char* name) {
    return ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Says once per folder that a link or a file stands where the cache needs a folder.
void sayCacheIsOff(const fs::path& where) {
    static auto* mutex = new std::mutex();             // lives for the process
    static auto* said = new std::set<std::string>(); // lives for the process
    {
        std::lock_guard<std::mutex> lock(*mutex);
        if (!said->insert(where.string()).second) return;
    }
    platform::Console::log("The picture cache is off: " + where.string() +
                           " is a link or not a folder, and nothing in it is used");
}

// The caches folder, reached from the data folder without following a link
// below it; with `make`, what is missing is made. Invalid when it cannot be
// had: a link or a file in place of Library or Caches turns the cache off,
// and what it points to is never touched.
Fd openCaches(bool make) {
    const fs::path root = platform::Paths::dataRoot();
    if (make && !platform::createPrivateDirectories(root)) return {};
    Fd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    fs::path reached = root;
    for (const char* name : {"Library", "Caches"}) {
        if (!dir) return {};
        reached /= name;
        int fd = openFolderAt(dir.get(), name);
        if (fd < 0 && errno == ENOENT && make && (::mkdirat(dir.get(), name, 0700) == 0 || errno == EEXIST))
            fd = openFolderAt(dir.get(), name);
        if (fd < 0) {
            if (errno == ELOOP || errno == ENOTDIR) sayCacheIsOff(reached);
            return {};
        }
        dir = Fd(fd);
    }
    return dir;
}

// The cache's own folder in `caches`; with `make`, a link in its place is
// removed (never what it points to) and a missing folder is made. Invalid
// when something else is there.
Fd openCacheFolder(int caches, bool make) {
    int fd = openFolderAt(caches, kFolderName);
    if (fd >= 0 || !make) return Fd(fd);
    if (errno != ENOENT) {
        struct stat st {};
        if (::fstatat(caches, kFolderName, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) return {};
        ::unlinkat(caches, kFolderName, 0);
    }
    if (::mkdirat(caches, kFolderName, 0700) != 0 && errno != EEXIST) return {};
    return Fd(openFolderAt(caches, kFolderName));
}

struct CacheDirs {
    Fd caches;
    Fd folder;
};
CacheDirs openCacheDirs(bool make) {
    CacheDirs dirs;
    dirs.caches = openCaches(make);
    if (dirs.caches) dirs.folder = openCacheFolder(dirs.caches.get(), make);
    return dirs;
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

// A folder read by its descriptor, opened without following a link in its place.
struct Folder {
    int fd = -1;
    DIR* dir = nullptr;
    int error = 0; // why it could not be opened
    Folder(int parent, const char* name) { adopt(openFolderAt(parent, name)); }
    explicit Folder(Fd&& opened) {
        if (opened) adopt(opened.release());
        else error = ENOENT;
    }
    ~Folder() {
        if (dir) ::closedir(dir);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    // The next name but "." and ".."; null at the end.
    const char* next() {
        if (!dir) return nullptr;
        while (const dirent* e = ::readdir(dir)) {
            const char* name = e->d_name;
            if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) return name;
        }
        return nullptr;
    }

private:
    void adopt(int opened) {
        fd = opened;
        if (fd < 0) {
            error = errno;
        } else if (!(dir = ::fdopendir(fd))) {
            error = errno;
            ::close(fd);
            fd = -1;
        }
    }
};

// Visits a folder's names on the worker, a slice per task, then runs `done`
// there. A run that ends meanwhile drops the rest, between two names: nothing
// waits long for it. Visits may remove the name just visited.
using Visit = std::function<void(Folder&, const char* name)>;
void walkInSlices(std::shared_ptr<Folder> folder, Visit visit, std::function<void()> done) {
    bool more = false;
    if (folder->dir) {
        for (std::size_t n = 0; n < kFilesPerSlice; ++n) {
            if (deletingStopped()) return;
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

// The deletion of one folder set aside. A folder found in it is emptied in
// turn, and a folder found in that one is moved up beside it, so however
// deep the tree, two folders are open at a time and each step is one file.
struct AsideDeletion {
    std::shared_ptr<Folder> caches;
    std::shared_ptr<std::set<std::string>> stuck; // left to a later start
    std::string name;
    std::shared_ptr<Folder> top;
    std::shared_ptr<Folder> sub; // the folder in it being emptied
    std::string subName;
    bool progressed = false; // in this pass over the top
    unsigned lifted = 0;
};

void deleteFoldersSetAside(std::shared_ptr<Folder> caches, std::shared_ptr<std::set<std::string>> stuck);

// A folder within a folder within the one set aside goes up into the latter.
void liftUp(AsideDeletion& job, const char* name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string up = "lifted." + std::to_string(job.lifted++);
        if (::renameat2(job.sub->fd, name, job.top->fd, up.c_str(), RENAME_NOREPLACE) == 0) {
            job.progressed = true;
            return;
        }
        if (errno != EEXIST) return;
    }
}

void deleteAsideSlice(std::shared_ptr<AsideDeletion> job) {
    for (std::size_t n = 0; n < kFilesPerSlice; ++n) {
        if (deletingStopped()) return; // what is left, the next start deletes
        if (job->sub) {
            const char* name = job->sub->next();
            if (!name) {
                job->sub.reset();
                if (::unlinkat(job->top->fd, job->subName.c_str(), AT_REMOVEDIR) == 0) job->progressed = true;
            } else if (removeFileAt(job->sub->fd, name)) {
                job->progressed = true;
            } else if (errno == EISDIR || errno == EPERM) {
                liftUp(*job, name);
            }
            continue;
        }
        const char* name = job->top->next();
        if (!name) {
            // One pass over: done, or again when it got anywhere (folders lifted up meanwhile).
            if (::unlinkat(job->caches->fd, job->name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
                if (job->progressed) {
                    job->progressed = false;
                    ::rewinddir(job->top->dir);
                    KVTImageCache::housekeeping().async([job] { deleteAsideSlice(job); });
                    return;
                }
                job->stuck->insert(job->name);
            }
            KVTImageCache::housekeeping().async(
                [caches = job->caches, stuck = job->stuck] { deleteFoldersSetAside(caches, stuck); });
            return;
        }
        if (removeFileAt(job->top->fd, name)) {
            job->progressed = true;
        } else if (errno == EISDIR || errno == EPERM) {
            auto sub = std::make_shared<Folder>(job->top->fd, name);
            if (sub->dir) {
                job->sub = std::move(sub);
                job->subName = name;
            }
        }
    }
    KVTImageCache::housekeeping().async([job] { deleteAsideSlice(job); });
}

// Deletes the folders set aside in the caches folder, one after the other; a
// link in place of one is only unlinked. One that cannot be deleted is left
// to a later start.
void deleteFoldersSetAside(std::shared_ptr<Folder> caches, std::shared_ptr<std::set<std::string>> stuck) {
    if (!caches->dir || deletingStopped()) return;
    if (!stuck) stuck = std::make_shared<std::set<std::string>>();
    std::string found;
    ::rewinddir(caches->dir);
    while (const char* name = caches->next())
        if (std::string_view(name).starts_with(kAsidePrefix) && !stuck->count(name)) {
            found = name;
            break;
        }
    if (found.empty()) return;
    auto job = std::make_shared<AsideDeletion>();
    job->caches = caches;
    job->stuck = stuck;
    job->name = found;
    job->top = std::make_shared<Folder>(caches->fd, found.c_str());
    if (!job->top->dir) {
        const bool link = job->top->error == ENOTDIR || job->top->error == ELOOP;
        if (!link || !removeFileAt(caches->fd, found.c_str())) stuck->insert(found);
        KVTImageCache::housekeeping().async([caches, stuck] { deleteFoldersSetAside(caches, stuck); });
        return;
    }
    deleteAsideSlice(std::move(job));
}

// The folder's figures as last counted plus what was written since. Writes
// add under one lock; a trim counts and deletes on the worker, without it.
// A write racing a count may be counted twice, which only brings the next
// trim forward; no race counts an entry too few.
struct FolderState {
    fs::path folder; // another folder (a new data root) is counted afresh
    bool counted = false;
    std::int64_t bytes = 0;
    std::int64_t entries = 0;
    bool trimming = false; // a trim is queued or under way
    // What every write so far added: a pass takes it at its start, and what
    // was added by the end is what it may not have seen.
    std::int64_t writtenBytes = 0;
    std::int64_t writtenEntries = 0;
    std::uint64_t emptied = 0; // emptyings so far: a count from before one is stale
    // Emptied where it is (it could not be set aside): until the worker is
    // through, nothing in it is served and nothing is kept.
    bool emptyingInPlace = false;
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
        s.emptyingInPlace = false;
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

bool isBeingEmptiedInPlace(const fs::path& folder) {
    std::lock_guard<std::mutex> lock(folderMutex());
    auto* s = currentState(folder);
    return s && s->emptyingInPlace;
}

bool isOver(const FolderState& s) {
    return s.bytes > static_cast<std::int64_t>(s.capBytes) || s.entries > static_cast<std::int64_t>(s.capEntries);
}

// Whether `a` goes before `b`: the older, or on the same time the first by name.
bool isOlder(const Entry& a, const Entry& b) {
    return a.modified != b.modified ? a.modified < b.modified : a.name < b.name;
}

// The newest entries that fit within a budget. When one no longer fits, it
// goes and so does every entry older than it (the cut), even one small
// enough to fit: what stays is always the newest run of the folder. Holds at
// most the entry budget plus one, however large the folder.
class NewestThatFit {
public:
    NewestThatFit(std::int64_t bytes, std::int64_t entries) : budgetBytes_(bytes), budgetEntries_(entries) {}

    void add(Entry entry) {
        if (goes(entry)) return;
        bytes_ += entry.disk;
        heap_.push_back(std::move(entry));
        std::push_heap(heap_.begin(), heap_.end(), isNewer);
        fitWithin(budgetBytes_, budgetEntries_);
    }
    // Lets the oldest go until what stays fits this (smaller) budget.
    void fitWithin(std::int64_t bytes, std::int64_t entries) {
        while (!heap_.empty() && (bytes_ > bytes || static_cast<std::int64_t>(heap_.size()) > entries)) {
            std::pop_heap(heap_.begin(), heap_.end(), isNewer);
            bytes_ -= heap_.back().disk;
            cut_ = std::move(heap_.back()); // each newer than the one before
            heap_.pop_back();
        }
    }
    // The cut or older.
    bool goes(const Entry& entry) const { return cut_ && !isOlder(*cut_, entry); }
    bool anyGoes() const { return cut_.has_value(); }
    std::int64_t bytes() const { return bytes_; }
    std::int64_t entries() const { return static_cast<std::int64_t>(heap_.size()); }
    void forgetKept() { std::vector<Entry>().swap(heap_); }

private:
    static bool isNewer(const Entry& a, const Entry& b) { return isOlder(b, a); }
    std::int64_t budgetBytes_, budgetEntries_;
    std::vector<Entry> heap_; // the oldest on top
    std::int64_t bytes_ = 0;
    std::optional<Entry> cut_;
};

// One trim's count of the folder.
struct TrimCount {
    std::int64_t capBytes, capEntries;
    std::int64_t bytes = 0, entries = 0;
    std::int64_t ownBytes = 0, ownEntries = 0; // this process's writes under way: they stay
    NewestThatFit newest;
    std::uint64_t emptied = 0;                      // the emptyings when the count began
    std::int64_t writtenBytes = 0, writtenEntries = 0; // the writes when this pass began
    TrimCount(std::int64_t bytes, std::int64_t entries)
        : capBytes(bytes), capEntries(entries), newest(bytes / 4 * 3, entries / 4 * 3) {}
};

// Deletions in the cache's own folder: a write that replaced an entry while
// one was made takes its entry as new, since the trim may have deleted the
// old one after it had been counted.
std::atomic<std::uint64_t> entryDeletions{0};

bool removeEntryFileAt(int dir, const char* name) {
    if (!removeFileAt(dir, name)) return false;
    entryDeletions.fetch_add(1);
    return true;
}

void trim(const fs::path& folder);
void trimCounted(const fs::path& folder, std::shared_ptr<Folder> dir, std::shared_ptr<TrimCount> count);
void trimDeletes(const fs::path& folder, std::shared_ptr<Folder> dir, std::shared_ptr<TrimCount> count);

// Under the folder's lock: a trim of the folder when it is over its bounds
// or not counted yet, unless one is on its way.
void trimIfNeededLocked(FolderState& s) {
    if (s.trimming || (s.counted && !isOver(s))) return;
    s.trimming = true;
    KVTImageCache::housekeeping().async([folder = s.folder] { trim(folder); });
}

// Under the folder's lock: the trim is over; the folder counted `bytes` and
// `entries` in a pass that began at `count`'s figures. Another trim follows
// when it is still over (an entry picked to go was written again meanwhile),
// unless this one could not delete.
void trimEnded(const fs::path& folder, const TrimCount& count, std::int64_t bytes, std::int64_t entries,
               bool couldDelete) {
    auto* s = currentState(folder);
    if (!s || !s->trimming) return;
    if (s->emptied == count.emptied) {
        s->counted = true;
        s->bytes = bytes + s->writtenBytes - count.writtenBytes;
        s->entries = entries + s->writtenEntries - count.writtenEntries;
    }
    s->trimming = false;
    if (couldDelete) trimIfNeededLocked(*s);
}

// Counts the folder and, past either bound, lets the oldest entries go
// (modification time, then name) until it holds three quarters of both, so
// that not every write counts the folder again. One pass counts and keeps
// the newest that may stay, a second deletes the rest and counts what
// stays, so that memory does not grow with the folder. A run that ends
// meanwhile leaves the trim on its way: none other starts.
void trim(const fs::path& folder) {
    std::shared_ptr<TrimCount> count;
    {
        std::lock_guard<std::mutex> lock(folderMutex());
        const auto& s = folderState();
        count = std::make_shared<TrimCount>(static_cast<std::int64_t>(s.capBytes),
                                            static_cast<std::int64_t>(s.capEntries));
        count->emptied = s.emptied;
        count->writtenBytes = s.writtenBytes;
        count->writtenEntries = s.writtenEntries;
    }
    auto dir = std::make_shared<Folder>(openCacheDirs(true).folder);
    if (!dir->dir) {
        std::lock_guard<std::mutex> lock(folderMutex());
        if (auto* s = currentState(folder)) s->trimming = false;
        return;
    }
    walkInSlices(
        dir,
        [count](Folder& dir, const char* name) {
            struct stat st {};
            if (::fstatat(dir.fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) return;
            Entry entry = entryOf(name, st);
            count->bytes += entry.disk;
            ++count->entries;
            if (isOwnWriteUnderWay(entry.name)) {
                count->ownBytes += entry.disk;
                ++count->ownEntries;
            } else {
                count->newest.add(std::move(entry));
            }
        },
        [folder, dir, count] { trimCounted(folder, dir, count); });
}

void trimCounted(const fs::path& folder, std::shared_ptr<Folder> dir, std::shared_ptr<TrimCount> count) {
    if (count->bytes > count->capBytes || count->entries > count->capEntries) {
        auto& newest = count->newest;
        newest.fitWithin(count->capBytes / 4 * 3 - count->ownBytes, count->capEntries / 4 * 3 - count->ownEntries);
        newest.forgetKept();
        if (newest.anyGoes()) {
            // The deletions are a task of their own, after whatever was queued meanwhile.
            KVTImageCache::housekeeping().async([folder, dir, count] { trimDeletes(folder, dir, count); });
            return;
        }
    }
    std::lock_guard<std::mutex> lock(folderMutex());
    trimEnded(folder, *count, count->bytes, count->entries, true);
}

// The trim stays on its way until its files are gone: another would pick
// them again. An entry written since the count is newer than the cut and
// stays, and is counted with what stays.
void trimDeletes(const fs::path& folder, std::shared_ptr<Folder> dir, std::shared_ptr<TrimCount> count) {
    {
        std::lock_guard<std::mutex> lock(folderMutex());
        auto* s = currentState(folder);
        if (!s || s->emptied != count->emptied) {
            // Counted in a folder emptied since: the names now are new entries.
            trimEnded(folder, *count, 0, 0, true);
            return;
        }
        count->writtenBytes = s->writtenBytes;
        count->writtenEntries = s->writtenEntries;
        count->bytes = count->entries = 0;
    }
    auto failed = std::make_shared<bool>(false);
    ::rewinddir(dir->dir);
    walkInSlices(
        std::move(dir),
        [count, failed](Folder& dir, const char* name) {
            struct stat st {};
            if (::fstatat(dir.fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) return;
            const Entry entry = entryOf(name, st);
            if (!isOwnWriteUnderWay(name) && count->newest.goes(entry)) {
                if (removeEntryFileAt(dir.fd, name) || errno == ENOENT) return;
                *failed = true;
            }
            count->bytes += entry.disk;
            ++count->entries;
        },
        [folder, count, failed] {
            std::lock_guard<std::mutex> lock(folderMutex());
            trimEnded(folder, *count, count->bytes, count->entries, !*failed);
        });
}

// An entry's file, a regular one of at most an entry's bound; a link, a
// FIFO or anything larger is none of the cache's.
std::optional<platform::Bytes> readStored(const std::string& key) {
    if (isBeingEmptiedInPlace(KVTImageCache::cacheFolder())) return std::nullopt;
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
    if (isBeingEmptiedInPlace(KVTImageCache::cacheFolder())) return false;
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
    if (isBeingEmptiedInPlace(folder)) return false;
    auto dirs = openCacheDirs(true);
    if (!dirs.folder) return false;
    const int dir = dirs.folder.get();
    const std::uint64_t deletionsBefore = entryDeletions.load();
    struct stat before {};
    bool replacing = ::fstatat(dir, key.c_str(), &before, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(before.st_mode);
    std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
    // The rename replaces a link in place of the entry, not what it points to.
    if (!platform::writeFileAtomicallyUnsyncedAt(dir, key, bytes)) return false; // a lost write only costs a later download
    // The entry replaced may have been deleted and counted out meanwhile:
    // then this one is taken as new, which at worst brings a trim forward.
    if (entryDeletions.load() != deletionsBefore) replacing = false;
    struct stat after {};
    after.st_size = static_cast<off_t>(data.size());
    ::fstatat(dir, key.c_str(), &after, AT_SYMLINK_NOFOLLOW);
    const std::int64_t addedBytes = diskBytes(after) - (replacing ? diskBytes(before) : 0);
    const std::int64_t addedEntries = replacing ? 0 : 1;
    std::lock_guard<std::mutex> lock(folderMutex());
    auto& s = stateOf(folder);
    s.bytes += addedBytes;
    s.entries += addedEntries;
    s.writtenBytes += addedBytes;
    s.writtenEntries += addedEntries;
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

KVTImageCache& KVTImageCache::sharedInstance() {
    static KVTImageCache* instance = new KVTImageCache(); // lives for the process
    return *instance;
}

// Only named here: the folders are reached by descriptor, never by this path.
fs::path KVTImageCache::cacheFolder() { return platform::Paths::dataRoot() / "Library" / "Caches" / kFolderName; }

std::string KVTImageCache::keyForName(const std::string& name) {
    return isPlainComponent(name) ? name : MD5(name);
}

std::string KVTImageCache::keyForURL(const std::string& url) { return MD5(url); }

fs::path KVTImageCache::pathForKey(const std::string& key) { return cacheFolder() / key; }

bool KVTImageCache::imageIsCached(const std::string& name) { return entryExists(keyForName(name)); }

bool KVTImageCache::imageWithUrlIsCached(const std::string& url) { return entryExists(keyForURL(url)); }

bool KVTImageCache::saveImageNamed(const std::string& name, const platform::Bytes& data) {
    return writeEntry(keyForName(name), data);
}

bool KVTImageCache::saveImageWithURL(const std::string& url, const platform::Bytes& data) {
    return writeEntry(keyForURL(url), data);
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
        walkInSlices(
            std::make_shared<Folder>(openCacheDirs(true).folder),
            [lifetimeSeconds, now](Folder& dir, const char* name) {
                struct stat st {};
                if (::fstatat(dir.fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) return;
                const double modified = static_cast<double>(entryOf(name, st).modified) / 1e9;
                if (std::fabs(now - modified) > lifetimeSeconds) removeEntryFileAt(dir.fd, name);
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
    Fd caches = openCaches(true);
    if (!caches) return; // no cache: nothing to empty
    std::shared_ptr<Folder> inPlace;
    std::uint64_t emptied;
    {
        std::lock_guard<std::mutex> lock(folderMutex());
        // One rename, atomic: a name taken by an earlier folder not yet deleted is passed over.
        static std::atomic<unsigned> asideCount{0};
        bool setAside = false;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string aside =
                std::string(kAsidePrefix) + std::to_string(::getpid()) + "." + std::to_string(asideCount++);
            if (const int failure = asideFailure.load()) errno = failure;
            else if (::renameat(caches.get(), kFolderName, caches.get(), aside.c_str()) == 0) setAside = true;
            if (setAside || errno == ENOENT) {
                setAside = true; // a missing folder holds nothing
                break;
            }
            if (errno != EEXIST && errno != ENOTEMPTY && errno != EISDIR && errno != ENOTDIR) break;
        }
        Fd made = openCacheFolder(caches.get(), true);
        auto& s = stateOf(folder);
        emptied = ++s.emptied;
        if (setAside) {
            s.counted = true;
            s.bytes = s.entries = 0;
            s.emptyingInPlace = false;
        } else if (made) {
            // It stays (busy, refused): its files go where they are, and
            // until then none is served; it is counted afresh after.
            s.emptyingInPlace = true;
            s.counted = false;
            inPlace = std::make_shared<Folder>(std::move(made));
        }
    }
    if (inPlace) {
        housekeeping().async([inPlace, folder, emptied] {
            walkInSlices(
                inPlace, [](Folder& dir, const char* name) { removeEntryFileAt(dir.fd, name); },
                [folder, emptied] {
                    std::lock_guard<std::mutex> lock(folderMutex());
                    auto* s = currentState(folder);
                    if (!s || s->emptied != emptied) return;
                    s->emptyingInPlace = false;
                    s->counted = false;
                });
        });
    }
    housekeeping().async([caches = std::make_shared<Folder>(std::move(caches))] {
        deleteFoldersSetAside(caches, nullptr);
    });
}

void KVTImageCache::removeLeftoversOfEarlierRuns() {
    housekeeping().async([folder = cacheFolder()] {
        auto dirs = openCacheDirs(true);
        deleteFoldersSetAside(std::make_shared<Folder>(std::move(dirs.caches)), nullptr);
        // Then the folder is counted, and brought within its bounds when an
        // earlier run left it over them, whether or not this run stores a picture.
        walkInSlices(
            std::make_shared<Folder>(std::move(dirs.folder)),
            [](Folder& dir, const char* name) {
                if (platform::isStaleTemporaryFileName(name)) removeFileAt(dir.fd, name);
            },
            [folder] {
                std::lock_guard<std::mutex> lock(folderMutex());
                trimIfNeededLocked(stateOf(folder));
            });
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
    if (!isPlainComponent(key)) return;
    auto dirs = openCacheDirs(false);
    if (dirs.folder && ::unlinkat(dirs.folder.get(), key.c_str(), 0) == 0) entryDeletions.fetch_add(1);
}

std::optional<platform::Bytes> KVTImageCache::storedBody(const std::string& key) {
    return isPlainComponent(key) ? readStored(key) : std::nullopt;
}

std::optional<platform::Bytes> KVTImageCache::storedBodyForURL(const std::string& url) {
    return readStored(keyForURL(url));
}

void KVTImageCache::stopDeletingAfter(std::int64_t files) { deletionsLeft = files < 0 ? kKeepDeleting : files; }

void KVTImageCache::failSettingAside(int error) { asideFailure = error; }
