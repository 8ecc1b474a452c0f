#include "Foundation/ImageCacheTrim.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/ImageCacheFolder.h"
#include "Foundation/ImageCacheState.h"
#include "Foundation/KVTImageCache.h"
#include "Platform/Core/Paths.h"

namespace fs = std::filesystem;

namespace imagecache {

namespace {

std::int64_t modifiedOf(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

// When this run began, on the clock the file system stamps files with: no
// file of this run is older.
std::int64_t nowOnFileClock() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}
const std::int64_t runBegan = nowOnFileClock();

// The temporary file of an atomic write of this process's id:
// "<name>.tmp.<pid>.<n>".
bool hasOwnTemporaryName(const char* name) {
    static const std::string own = ".tmp." + std::to_string(::getpid()) + ".";
    return std::string_view(name).find(own) != std::string_view::npos;
}

// A write of this run still under way, which a trim leaves alone and counts.
// A temporary file of this process's id older than the run is an earlier
// run's (a container gives every run the same id).
bool isWriteOfThisRunUnderWay(const char* name, const struct stat& st) {
    return hasOwnTemporaryName(name) && modifiedOf(st) >= runBegan;
}

// What a write cut short left: another process's temporary file, or one of
// an earlier run of this id. (A clock set back since the start makes a write
// under way look so: it is lost, which only costs a download.)
bool isLeftOverTemporary(const char* name, const struct stat& st) {
    return platform::isStaleTemporaryFileName(name) || (hasOwnTemporaryName(name) && modifiedOf(st) < runBegan);
}

struct Entry {
    std::int64_t modified; // nanoseconds
    std::string name;
    std::int64_t disk;
};

Entry entryOf(const char* name, const struct stat& st) { return {modifiedOf(st), name, diskBytes(st)}; }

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
    PassStart start;
    std::int64_t bytes = 0, entries = 0;
    std::int64_t ownBytes = 0, ownEntries = 0; // this run's writes under way: they stay
    NewestThatFit newest;
    bool failed = false; // an entry that was to go could not be deleted
    explicit TrimCount(const PassStart& start)
        : start(start), newest(start.capBytes / 4 * 3, start.capEntries / 4 * 3) {}
    bool isOver() const { return bytes > start.capBytes || entries > start.capEntries; }
};

// What runs when the worker cannot take the trim's next task: the trim is
// no longer on its way, and the next write asks for another.
std::function<void()> dropped(const fs::path& folder) {
    return [folder] { FolderState::shared().trimDropped(folder); };
}

void trimCounted(const fs::path& folder, std::shared_ptr<Folder> dir, std::shared_ptr<TrimCount> count);
void trimDeletes(const fs::path& folder, std::shared_ptr<Folder> dir, std::shared_ptr<TrimCount> count);

void trimEnded(const fs::path& folder, const PassStart& start, std::int64_t bytes, std::int64_t entries,
               bool couldDelete) {
    if (FolderState::shared().trimEnded(folder, start, bytes, entries, couldDelete)) startTrim(folder);
}

// Deletes an entry that is to go; false when it stays (it could not be deleted).
bool deleteGoing(Folder& dir, const char* name, TrimCount& count) {
    if (removeEntryFileAt(dir.fd, name) || errno == ENOENT) return true;
    if (errno != ECANCELED) count.failed = true;
    return false;
}

// Counts the folder and, past either bound, lets the oldest entries go
// (modification time, then name) until it holds three quarters of both, so
// that not every write counts the folder again. One pass counts and keeps
// the newest that may stay, a second deletes the rest and counts what
// stays, so that memory does not grow with the folder. Once the count is
// past a bound, an entry older than the cut so far goes at once: it goes
// whatever the rest of the folder holds, and a run that ends before the
// count does (a folder of a million entries takes seconds) has still made
// room. A run that ends meanwhile leaves the trim on its way: none other
// starts. What writes cut short left is deleted on the way.
void trim(const fs::path& folder) {
    auto count = std::make_shared<TrimCount>(FolderState::shared().trimBegins());
    auto dir = std::make_shared<Folder>(openCacheDirs(true).folder);
    if (!dir->dir) {
        FolderState::shared().trimDropped(folder);
        return;
    }
    walkInSlices(
        dir,
        [count](Folder& dir, const char* name) {
            struct stat st {};
            if (::fstatat(dir.fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) return;
            if (isLeftOverTemporary(name, st)) {
                removeFileAt(dir.fd, name);
                return;
            }
            Entry entry = entryOf(name, st);
            count->bytes += entry.disk;
            ++count->entries;
            if (isWriteOfThisRunUnderWay(name, st)) {
                count->ownBytes += entry.disk;
                ++count->ownEntries;
            } else if (!(count->isOver() && count->newest.goes(entry) && deleteGoing(dir, name, *count))) {
                count->newest.add(std::move(entry));
            }
        },
        [folder, dir, count] { trimCounted(folder, dir, count); }, dropped(folder));
}

void trimCounted(const fs::path& folder, std::shared_ptr<Folder> dir, std::shared_ptr<TrimCount> count) {
    if (count->isOver()) {
        auto& newest = count->newest;
        newest.fitWithin(count->start.capBytes / 4 * 3 - count->ownBytes,
                         count->start.capEntries / 4 * 3 - count->ownEntries);
        newest.forgetKept();
        if (newest.anyGoes()) {
            // The deletions are a task of their own, after whatever was queued meanwhile.
            KVTImageCache::housekeeping().async([folder, dir, count] { trimDeletes(folder, dir, count); },
                                                dropped(folder));
            return;
        }
    }
    trimEnded(folder, count->start, count->bytes, count->entries, !count->failed);
}

// The trim stays on its way until its files are gone: another would pick
// them again. An entry written since the count is newer than the cut and
// stays, and is counted with what stays.
void trimDeletes(const fs::path& folder, std::shared_ptr<Folder> dir, std::shared_ptr<TrimCount> count) {
    const auto start = FolderState::shared().deletionsBegin(folder, count->start);
    if (!start) {
        trimEnded(folder, count->start, 0, 0, true);
        return;
    }
    count->start = *start;
    count->bytes = count->entries = 0;
    dir->rewind();
    walkInSlices(
        std::move(dir),
        [count](Folder& dir, const char* name) {
            struct stat st {};
            if (::fstatat(dir.fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) return;
            const Entry entry = entryOf(name, st);
            if (!isWriteOfThisRunUnderWay(name, st) && count->newest.goes(entry) && deleteGoing(dir, name, *count))
                return;
            count->bytes += entry.disk;
            ++count->entries;
        },
        [folder, count] { trimEnded(folder, count->start, count->bytes, count->entries, !count->failed); },
        dropped(folder));
}

} // namespace

void startTrim(const fs::path& folder) {
    KVTImageCache::housekeeping().async([folder] { trim(folder); }, dropped(folder));
}

} // namespace imagecache
