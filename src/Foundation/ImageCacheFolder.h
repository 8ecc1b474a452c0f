#pragma once

// The picture cache's folders, reached by descriptor from the data folder
// down and never through a link, walked a slice of files at a time on the
// cache's worker; and the deletion of folders set aside.

#include <dirent.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

namespace imagecache {

inline constexpr const char* kFolderName = "ImageCache";
// Folders set aside for deletion, in the caches folder beside the cache's own.
inline constexpr std::string_view kAsidePrefix = "ImageCache.deleting.";
// Beside the folder while it is emptied where it stands: the next start
// finishes the emptying when a run ended before it was through.
inline constexpr const char* kEmptyingMark = "ImageCache.emptying";
// Files one task visits: a few milliseconds, all the end of a run waits for.
inline constexpr std::size_t kFilesPerSlice = 500;

// A descriptor, closed with it.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd();
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// A folder read by its descriptor, opened without following a link in its place.
struct Folder {
    int fd = -1;
    DIR* dir = nullptr;
    int error = 0; // why it could not be opened
    Folder(int parent, const char* name);
    explicit Folder(Fd&& opened);
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    // The next name but "." and ".."; null at the end.
    const char* next();
    // From the first name again.
    void rewind();

private:
    void adopt(int opened);
};

// The caches folder, reached from the data folder without following a link
// below it; with `make`, what is missing is made. Invalid when it cannot be
// had: a link or a file in place of Library or Caches turns the cache off
// (said once), and what it points to is never touched.
Fd openCaches(bool make);
// The cache's own folder in `caches`; with `make`, a link in its place is
// removed (never what it points to) and a missing folder is made. Invalid
// when something else is there.
Fd openCacheFolder(int caches, bool make);
struct CacheDirs {
    Fd caches;
    Fd folder;
};
CacheDirs openCacheDirs(bool make);

// What a file takes on disk: its blocks, and never less than its size in
// whole 4 KiB blocks, one at least (some file systems report a small file's
// blocks as none).
std::int64_t diskBytes(const struct stat& st);

// The end of a run stops every deletion between two files (0); tests stop
// after a few. Negative: no limit.
void stopDeletingAfter(std::int64_t files);
bool deletingStopped();
// Deletes one file (or link) of the folder open as `dir`, unless deleting has
// stopped (errno ECANCELED).
bool removeFileAt(int dir, const char* name);
// The same for an entry of the cache's own folder, counted in entryDeletions().
bool removeEntryFileAt(int dir, const char* name);
// Tests: deleting an entry fails with this error, as on a read-only folder (0: as it may).
void failDeletingEntries(int error);
// Entries deleted so far: a write that replaced an entry while one went
// cannot tell whether it replaced it or made it anew.
std::uint64_t entryDeletions();
void entryDeleted();

// Visits a folder's names on the cache's worker, a slice per task, then runs
// `done` there. A run that ends meanwhile drops the rest, between two names:
// nothing waits long for it. A worker that cannot be had for the next slice
// drops the rest too, and `dropped` runs. Visits may remove the name just
// visited.
using Visit = std::function<void(Folder&, const char* name)>;
void walkInSlices(std::shared_ptr<Folder> folder, Visit visit, std::function<void()> done,
                  std::function<void()> dropped = {});

// The mark of an emptying in place, in the caches folder open as `caches`.
void markEmptying(int caches);
void unmarkEmptying(int caches);
bool isMarkedEmptying(int caches);

// Renames the cache's folder aside in one atomic step: true when it went
// (or there was none); false when it stays (busy, refused).
bool setFolderAside(int caches);
// Tests: setting the folder aside fails with this error (0: as it may).
void failSettingAside(int error);
// Deletes the folders set aside in the caches folder, one after the other, on
// the worker; a link in place of one is only unlinked. One that cannot be
// deleted is left to a later start.
void deleteFoldersSetAside(std::shared_ptr<Folder> caches);

} // namespace imagecache
