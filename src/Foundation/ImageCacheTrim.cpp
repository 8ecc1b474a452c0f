#include "Foundation/ImageCacheTrim.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/ImageCacheFolder.h"
#include "Foundation/ImageCacheState.h"
#include "Foundation/KVTImageCache.h"

namespace fs = std::filesystem;

namespace imagecache {

namespace {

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
    std::int64_t ownBytes = 0, ownEntries = 0; // this process's writes under way: they stay
    NewestThatFit newest;
    explicit TrimCount(const PassStart& start)
        : start(start), newest(start.capBytes / 4 * 3, start.capEntries / 4 * 3) {}
    bool isOver() const { return bytes > start.capBytes || entries > start.capEntries; }
};

void trimCounted(const fs::path& folder, std::shared_ptr<Folder> dir, std::shared_ptr<TrimCount> count);
void trimDeletes(const fs::path& folder, std::shared_ptr<Folder> dir, std::shared_ptr<TrimCount> count);

void trimEnded(const fs::path& folder, const PassStart& start, std::int64_t bytes, std::int64_t entries,
               bool couldDelete) {
    if (FolderState::shared().trimEnded(folder, start, bytes, entries, couldDelete)) startTrim(folder);
}

// Counts the folder and, past either bound, lets the oldest entries go
// (modification time, then name) until it holds three quarters of both, so
// that not every write counts the folder again. One pass counts and keeps
// the newest that may stay, a second deletes the rest and counts what
// stays, so that memory does not grow with the folder. A run that ends
// meanwhile leaves the trim on its way: none other starts.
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
    if (count->isOver()) {
        auto& newest = count->newest;
        newest.fitWithin(count->start.capBytes / 4 * 3 - count->ownBytes,
                         count->start.capEntries / 4 * 3 - count->ownEntries);
        newest.forgetKept();
        if (newest.anyGoes()) {
            // The deletions are a task of their own, after whatever was queued meanwhile.
            KVTImageCache::housekeeping().async([folder, dir, count] { trimDeletes(folder, dir, count); });
            return;
        }
    }
    trimEnded(folder, count->start, count->bytes, count->entries, true);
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
    auto failed = std::make_shared<bool>(false);
    dir->rewind();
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
        [folder, count, failed] { trimEnded(folder, count->start, count->bytes, count->entries, !*failed); });
}

} // namespace

void startTrim(const fs::path& folder) {
    KVTImageCache::housekeeping().async([folder] { trim(folder); });
}

} // namespace imagecache
