#include "Foundation/ImageCacheFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "Foundation/KVTImageCache.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/Paths.h"

namespace fs = std::filesystem;

namespace imagecache {

namespace {

// Files the worker may still delete; none at the end of a run, no limit when negative.
std::atomic<std::int64_t> deletionsLeft{KVTImageCache::kKeepDeleting};
std::atomic<std::uint64_t> entriesDeleted{0};
std::atomic<int> asideFailure{0};
std::atomic<int> entryDeletionFailure{0};

// A folder in `dir`, never through a link in its place (ELOOP) or a file (ENOTDIR).
int openFolderAt(int dir, const char* name) {
    return ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Says once per folder that a link or a file stands where the cache needs a folder.
void sayCacheIsOff(const fs::path& where) {
    static auto* mutex = new std::mutex();           // lives for the process
    static auto* said = new std::set<std::string>(); // lives for the process
    {
        std::lock_guard<std::mutex> lock(*mutex);
        if (!said->insert(where.string()).second) return;
    }
    platform::Console::log("The picture cache is off: " + where.string() +
                           " is a link or not a folder, and nothing in it is used");
}

} // namespace

Fd::~Fd() {
    if (fd_ >= 0) ::close(fd_);
}

Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

Folder::Folder(int parent, const char* name) { adopt(openFolderAt(parent, name)); }

Folder::Folder(Fd&& opened) {
    if (opened) adopt(opened.release());
    else error = ENOENT;
}

Folder::~Folder() {
    if (dir) ::closedir(dir);
}

const char* Folder::next() {
    if (!dir) return nullptr;
    while (const dirent* e = ::readdir(dir)) {
        const char* name = e->d_name;
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) return name;
    }
    return nullptr;
}

void Folder::rewind() {
    if (dir) ::rewinddir(dir);
}

void Folder::adopt(int opened) {
    fd = opened;
    if (fd < 0) {
        error = errno;
    } else if (!(dir = ::fdopendir(fd))) {
        error = errno;
        ::close(fd);
        fd = -1;
    }
}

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

CacheDirs openCacheDirs(bool make) {
    CacheDirs dirs;
    dirs.caches = openCaches(make);
    if (dirs.caches) dirs.folder = openCacheFolder(dirs.caches.get(), make);
    return dirs;
}

std::int64_t diskBytes(const struct stat& st) {
    constexpr std::int64_t kBlock = 4096;
    const std::int64_t rounded = (static_cast<std::int64_t>(st.st_size) + kBlock - 1) / kBlock * kBlock;
    return std::max(static_cast<std::int64_t>(st.st_blocks) * 512, std::max(rounded, kBlock));
}

void stopDeletingAfter(std::int64_t files) { deletionsLeft = files < 0 ? KVTImageCache::kKeepDeleting : files; }

bool deletingStopped() { return deletionsLeft.load() == 0; }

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

bool removeEntryFileAt(int dir, const char* name) {
    if (const int failure = entryDeletionFailure.load(); failure && !deletingStopped()) {
        errno = failure;
        return false;
    }
    if (!removeFileAt(dir, name)) return false;
    entryDeleted();
    return true;
}

void failDeletingEntries(int error) { entryDeletionFailure = error; }

std::uint64_t entryDeletions() { return entriesDeleted.load(); }

void entryDeleted() { entriesDeleted.fetch_add(1); }

void walkInSlices(std::shared_ptr<Folder> folder, Visit visit, std::function<void()> done,
                  std::function<void()> dropped) {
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
            [folder = std::move(folder), visit = std::move(visit), done = std::move(done), dropped]() mutable {
                walkInSlices(std::move(folder), std::move(visit), std::move(done), std::move(dropped));
            },
            dropped);
    } else if (done) {
        folder.reset();
        done();
    }
}

void markEmptying(int caches) {
    const int fd = ::openat(caches, kEmptyingMark, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
}

void unmarkEmptying(int caches) { ::unlinkat(caches, kEmptyingMark, 0); }

bool isMarkedEmptying(int caches) {
    struct stat st {};
    return ::fstatat(caches, kEmptyingMark, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool setFolderAside(int caches) {
    // A name taken by an earlier folder not yet deleted is passed over.
    static std::atomic<unsigned> asideCount{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string aside =
            std::string(kAsidePrefix) + std::to_string(::getpid()) + "." + std::to_string(asideCount++);
        if (const int failure = asideFailure.load()) errno = failure;
        else if (::renameat(caches, kFolderName, caches, aside.c_str()) == 0) return true;
        if (errno == ENOENT) return true; // a missing folder holds nothing
        if (errno != EEXIST && errno != ENOTEMPTY && errno != EISDIR && errno != ENOTDIR) return false;
    }
    return false;
}

void failSettingAside(int error) { asideFailure = error; }

namespace {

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

void deleteNextFolderSetAside(std::shared_ptr<Folder> caches, std::shared_ptr<std::set<std::string>> stuck);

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
                    job->top->rewind();
                    KVTImageCache::housekeeping().async([job] { deleteAsideSlice(job); });
                    return;
                }
                job->stuck->insert(job->name);
            }
            KVTImageCache::housekeeping().async(
                [caches = job->caches, stuck = job->stuck] { deleteNextFolderSetAside(caches, stuck); });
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
void deleteNextFolderSetAside(std::shared_ptr<Folder> caches, std::shared_ptr<std::set<std::string>> stuck) {
    if (!caches->dir || deletingStopped()) return;
    if (!stuck) stuck = std::make_shared<std::set<std::string>>();
    std::string found;
    caches->rewind();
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
        KVTImageCache::housekeeping().async([caches, stuck] { deleteNextFolderSetAside(caches, stuck); });
        return;
    }
    deleteAsideSlice(std::move(job));
}

} // namespace

void deleteFoldersSetAside(std::shared_ptr<Folder> caches) { deleteNextFolderSetAside(std::move(caches), nullptr); }

} // namespace imagecache
