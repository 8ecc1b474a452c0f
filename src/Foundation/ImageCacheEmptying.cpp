#include "Foundation/ImageCacheEmptying.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "Foundation/ImageCacheFolder.h"
#include "Foundation/ImageCacheState.h"
#include "Foundation/ImageCacheTrim.h"
#include "Foundation/KVTImageCache.h"
#include "Platform/Core/Console.h"

namespace fs = std::filesystem;

namespace imagecache {

namespace {

// Says once per folder and cause why its pictures are not used.
void sayCannotEmpty(const fs::path& folder, int error) {
    static auto* mutex = new std::mutex();                            // lives for the process
    static auto* said = new std::set<std::pair<std::string, int>>(); // lives for the process
    {
        std::lock_guard<std::mutex> lock(*mutex);
        if (!said->insert({folder.string(), error}).second) return;
    }
    platform::Console::log("The picture cache cannot empty " + folder.string() + ": " + std::strerror(error) +
                           "; none of its pictures is used until it is emptied");
}

// Deletes every file of the folder open as `dir` where it stands. Through,
// the mark in `caches` goes; a file that cannot be deleted leaves the folder
// serving nothing, and the mark for the next start.
void queueEmptyingInPlace(const fs::path& folder, std::shared_ptr<Folder> caches, std::shared_ptr<Folder> dir,
                          std::uint64_t emptied) {
    auto refused = [folder, emptied] { FolderState::shared().emptyingRefused(folder, emptied); };
    KVTImageCache::housekeeping().async(
        [folder, caches, dir, emptied, refused] {
            auto failure = std::make_shared<int>(0);
            walkInSlices(
                dir,
                [failure](Folder& dir, const char* name) {
                    // A folder in it is no entry and is never served.
                    if (!removeEntryFileAt(dir.fd, name) && errno != ENOENT && errno != EISDIR && errno != ECANCELED)
                        *failure = errno;
                },
                [folder, caches, emptied, failure] {
                    const bool current = FolderState::shared().emptiedInPlace(
                        folder, emptied, *failure, [&caches] { unmarkEmptying(caches->fd); });
                    if (current && *failure) sayCannotEmpty(folder, *failure);
                },
                refused);
        },
        refused);
}

} // namespace

void empty() {
    const fs::path folder = KVTImageCache::cacheFolder();
    Fd caches = openCaches(true);
    if (!caches) return; // no cache: nothing to empty
    std::shared_ptr<Folder> inPlace;
    using Emptying = FolderState::Emptying;
    const auto emptied = FolderState::shared()
                             .empty(folder,
                                    [&] {
                                        const bool setAside = setFolderAside(caches.get());
                                        Fd made = openCacheFolder(caches.get(), true);
                                        if (setAside) {
                                            unmarkEmptying(caches.get());
                                            return Emptying::aside;
                                        }
                                        if (!made) return Emptying::none;
                                        // It stays (busy, refused): its files go where they are.
                                        markEmptying(caches.get());
                                        inPlace = std::make_shared<Folder>(std::move(made));
                                        return Emptying::inPlace;
                                    })
                             .second;
    auto cachesFolder = std::make_shared<Folder>(std::move(caches));
    if (inPlace) queueEmptyingInPlace(folder, cachesFolder, inPlace, emptied);
    KVTImageCache::housekeeping().async([cachesFolder] { deleteFoldersSetAside(cachesFolder); });
}

void retryRefusedEmptying(const fs::path& folder) {
    const auto emptied = FolderState::shared().emptyingToRetry(folder);
    if (!emptied) return;
    auto dirs = openCacheDirs(false);
    auto dir = std::make_shared<Folder>(std::move(dirs.folder));
    queueEmptyingInPlace(folder, std::make_shared<Folder>(std::move(dirs.caches)), dir, *emptied);
}

void expire(double lifetimeSeconds, double now) {
    KVTImageCache::housekeeping().async([folder = KVTImageCache::cacheFolder(), lifetimeSeconds, now] {
        walkInSlices(
            std::make_shared<Folder>(openCacheDirs(true).folder),
            [lifetimeSeconds, now](Folder& dir, const char* name) {
                struct stat st {};
                if (::fstatat(dir.fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) return;
                const double modified = static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9;
                if (std::fabs(now - modified) > lifetimeSeconds) removeEntryFileAt(dir.fd, name);
            },
            [folder] { FolderState::shared().entriesWent(folder); });
    });
}

void resumeAtStart() {
    const fs::path folder = KVTImageCache::cacheFolder();
    {
        Fd caches = openCaches(true);
        if (caches && isMarkedEmptying(caches.get())) {
            empty(); // it deletes the folders set aside too
        } else if (caches) {
            KVTImageCache::housekeeping().async(
                [cachesFolder = std::make_shared<Folder>(std::move(caches))] { deleteFoldersSetAside(cachesFolder); });
        }
    }
    // The count deletes what earlier runs' writes left, whether or not this run stores a picture.
    if (FolderState::shared().trimWanted(folder, true)) startTrim(folder);
}

} // namespace imagecache
