#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/Queues.h"
#include "Platform/Core/Value.h"
#include "Platform/UI/Image.h"

// The on-disk image cache: one file per downloaded image in
// <caches>/ImageCache, named by the image name or by the MD5 of its URL.
// No index. Every settings answer empties it (bustImageCache), and with it
// the pictures decoded from it that are kept in memory.
// Only pictures are kept (a PNG or JPEG whose header the decoder takes), of
// at most kMaxEntryBytes each, and the folder holds at most kMaxEntries
// entries taking at most kMaxFolderBytes of disk: past either, the oldest
// entries go first (by modification time, then name) until it holds three
// quarters of both.
// The class operations and the fetches run on any thread; concurrent writes
// of one entry are atomic, the last one wins. Whatever deletes many files
// (emptying, expiry, making room) runs on the cache's own worker, a slice of
// files per task, so no caller waits for it and the end of a run only waits
// for the slice under way. Of what a run leaves, the next start deletes the
// folders set aside and what writes cut short left, finishes an emptying in
// place, and trims a folder left over its bounds; entries an expiry did not
// reach wait for the next expiry.
// No link is followed: every folder from the data folder down is opened by
// descriptor. A link in place of the folder or of an entry is removed, never
// what it points to; one in place of Library or Caches turns the cache off
// (said once on the console), and nothing where it points is touched.
class KVTImageCache {
public:
    static constexpr std::size_t kMaxEntryBytes = 4u * 1024 * 1024;
    // What the entries take on disk, in whole blocks.
    static constexpr std::uintmax_t kMaxFolderBytes = 64u * 1024 * 1024;
    // Enough for every picture of a long browse (a 3,000-product grid and the
    // pages around it); a folder of that size is counted in a few milliseconds.
    static constexpr std::size_t kMaxEntries = 4096;

    static KVTImageCache& sharedInstance();

    // The image from the cache, else downloaded synchronously on this thread
    // and stored; null when nothing (decodable) arrives.
    std::shared_ptr<platform::Image> fetchImageNamed(const std::string& name);
    std::shared_ptr<platform::Image> fetchImageWithURL(const std::string& url);

    // Whether the entry exists; a missing folder is created and gives false.
    static bool imageIsCached(const std::string& name);
    static bool imageWithUrlIsCached(const std::string& url);
    // Atomic writes of a picture; false when the data is no picture, is
    // larger than an entry may be, or could not be written.
    static bool saveImageNamed(const std::string& name, const platform::Bytes& data);
    static bool saveImageWithURL(const std::string& url, const platform::Bytes& data);
    // Removes the entries older than the settings' lifetime, on the cache's worker.
    static void clearImageCache();
    // Empties the cache when the settings' generation number changed, else clearImageCache.
    static void tryBustImageCache();
    // Empties the cache: the folder is renamed aside, an empty one takes its
    // place at once, and the worker deletes the one set aside. A folder that
    // cannot be set aside (busy, refused) is emptied where it stands, on the
    // worker: it serves and keeps nothing until that is through, which the
    // next start finishes when the run ends first. One whose files cannot be
    // deleted serves nothing until an emptying gets through, and says once why.
    static void bustImageCache();
    // At start: finishes an emptying in place that an earlier run did not;
    // on the worker, deletes the folders set aside, then counts the folder,
    // deleting what writes cut short left, and trims it when over.
    static void removeLeftoversOfEarlierRuns();
    // The worker of the deletions and trims (tests hold it to see who waits
    // for it). A trim or an emptying it could not take (no thread) is asked
    // for again by the next write.
    static platform::WorkQueue& housekeeping();
    // Tests: the cache's tasks go to `queue` from now on (null: its own).
    static void setHousekeeping(platform::WorkQueue* queue);
    // Tests set fewer entries; 0 restores kMaxEntries.
    static void setMaxEntries(std::size_t entries);
    // Tests set a smaller folder cap; 0 restores kMaxFolderBytes.
    static void setMaxFolderBytes(std::uintmax_t bytes);
    // The end of a run (0): deletions stop between files, and the next start
    // goes on. Tests stop after a few files, and go on with kKeepDeleting.
    static constexpr std::int64_t kKeepDeleting = -1;
    static void stopDeletingAfter(std::int64_t files);
    // Tests: setting the folder aside fails with this error (0: as it may).
    static void failSettingAside(int error);
    // Tests: deleting an entry fails with this error, as in a read-only folder (0: as it may).
    static void failDeleting(int error);

    static std::filesystem::path cacheFolder();
    // The file name of an entry. A name is used as is only when it is one
    // plain path component; any other name is stored under its MD5, so no
    // server-supplied name reaches outside the folder.
    static std::string keyForName(const std::string& name);
    static std::string keyForURL(const std::string& url);
    static std::filesystem::path pathForKey(const std::string& key);
    // Removes one entry (one that does not decode), never what a link in its
    // place points to; the folder's count is put right by its next count.
    static void removeEntry(const std::string& key);
    // The bytes kept under a key or for a URL; none when there is no entry
    // (or only a link, or more than an entry may hold). Any thread.
    static std::optional<platform::Bytes> storedBody(const std::string& key);
    static std::optional<platform::Bytes> storedBodyForURL(const std::string& url);

private:
    KVTImageCache() = default;
};
