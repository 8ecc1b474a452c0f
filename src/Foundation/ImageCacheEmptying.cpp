#include "Foundation/ImageCacheEmptying.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <memory>

#include "Foundation/ImageCacheFolder.h"
#include "Foundation/ImageCacheState.h"
#include "Foundation/ImageCacheTrim.h"
#include "Foundation/KVTImageCache.h"

namespace fs = std::filesystem;

namespace imagecache {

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
                                        if (setAside) return Emptying::aside;
                                        if (!made) return Emptying::none;
                                        // It stays (busy, refused): its files go where they are.
                                        inPlace = std::make_shared<Folder>(std::move(made));
                                        return Emptying::inPlace;
                                    })
                             .second;
    if (inPlace) {
        KVTImageCache::housekeeping().async([inPlace, folder, emptied] {
            walkInSlices(
                inPlace, [](Folder& dir, const char* name) { removeEntryFileAt(dir.fd, name); },
                [folder, emptied] { FolderState::shared().emptiedInPlace(folder, emptied); });
        });
    }
    KVTImageCache::housekeeping().async(
        [caches = std::make_shared<Folder>(std::move(caches))] { deleteFoldersSetAside(caches); });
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
    if (Fd caches = openCaches(true)) {
        KVTImageCache::housekeeping().async(
            [cachesFolder = std::make_shared<Folder>(std::move(caches))] { deleteFoldersSetAside(cachesFolder); });
    }
    // The count deletes what earlier runs' writes left, whether or not this run stores a picture.
    if (FolderState::shared().trimWanted(folder, true)) startTrim(folder);
}

} // namespace imagecache
