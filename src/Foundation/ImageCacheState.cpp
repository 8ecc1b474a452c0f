/*
 * Keeps a running estimate of the cache folder's size and decides from it when a trim may start.
 * Writes add to the figures and learn whether to queue a trim; the trim takes a snapshot, counts
 * without the lock and hands its result back, to which writes made meanwhile are added. Each
 * emptying advances a number, by which late results of earlier work are recognised and ignored.
 * One non-recursive mutex guards the state, so callbacks run under it must not call back into this
 * object.
 */
#include "Foundation/ImageCacheState.h"

#include "Foundation/KVTImageCache.h"

namespace fs = std::filesystem;

namespace imagecache {

FolderState& FolderState::shared() {
    static auto* state = new FolderState(); // lives for the process
    return *state;
}

FolderState::FolderState() : capBytes_(KVTImageCache::kMaxFolderBytes), capEntries_(KVTImageCache::kMaxEntries) {}

// The written totals and the emptying number carry over to the new folder: passes use only
// differences of the totals, and a number is not reused.
void FolderState::adopt(const fs::path& folder) {
    if (folder_ == folder) return;
    folder_ = folder;
    counted_ = false;
    trimming_ = false;
    inPlace_ = InPlace::no;
    bytes_ = entries_ = 0;
}

bool FolderState::isOver() const {
    return bytes_ > static_cast<std::int64_t>(capBytes_) || entries_ > static_cast<std::int64_t>(capEntries_);
}

// True claims the trim: the caller must queue it, and until trimEnded or trimDropped clears the
// claim no other starts. An uncounted folder asks for one whatever its size, as the trim does the
// counting.
bool FolderState::trimWantedLocked() {
    // A folder emptied in place keeps nothing meanwhile: counted once it is through.
    if (trimming_ || inPlace_ != InPlace::no || (counted_ && !isOver())) return false;
    trimming_ = true;
    return true;
}

bool FolderState::servesNothing(const fs::path& folder) {
    std::lock_guard<std::mutex> lock(mutex_);
    return isCurrent(folder) && inPlace_ != InPlace::no;
}

bool FolderState::written(const fs::path& folder, std::int64_t bytes, std::int64_t entries) {
    std::lock_guard<std::mutex> lock(mutex_);
    adopt(folder);
    bytes_ += bytes;
    entries_ += entries;
    writtenBytes_ += bytes;
    writtenEntries_ += entries;
    return trimWantedLocked();
}

bool FolderState::trimWanted(const fs::path& folder, bool afresh) {
    std::lock_guard<std::mutex> lock(mutex_);
    adopt(folder);
    if (afresh) counted_ = false;
    return trimWantedLocked();
}

PassStart FolderState::trimBegins() {
    std::lock_guard<std::mutex> lock(mutex_);
    return {emptied_, writtenBytes_, writtenEntries_, static_cast<std::int64_t>(capBytes_),
            static_cast<std::int64_t>(capEntries_)};
}

std::optional<PassStart> FolderState::deletionsBegin(const fs::path& folder, const PassStart& count) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!isCurrent(folder) || emptied_ != count.emptied) return std::nullopt;
    PassStart start = count;
    start.writtenBytes = writtenBytes_;
    start.writtenEntries = writtenEntries_;
    return start;
}

bool FolderState::trimEnded(const fs::path& folder, const PassStart& start, std::int64_t bytes, std::int64_t entries,
                            bool couldDelete) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!isCurrent(folder) || !trimming_) return false;
    if (emptied_ == start.emptied) {
        counted_ = true;
        // With 1000 written at the start, 1300 now and 5000 counted, this gives 5300.
        bytes_ = bytes + writtenBytes_ - start.writtenBytes;
        entries_ = entries + writtenEntries_ - start.writtenEntries;
    }
    trimming_ = false;
    // After a failed deletion no trim is claimed here, or the same files would be tried over and
    // over.
    return couldDelete && trimWantedLocked();
}

void FolderState::trimDropped(const fs::path& folder) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (isCurrent(folder)) trimming_ = false;
}

std::pair<FolderState::Emptying, std::uint64_t> FolderState::empty(const fs::path& folder,
                                                                   const std::function<Emptying()>& empty) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Emptying how = empty();
    adopt(folder);
    // Advances even when nothing was emptied, so a trim that has counted but not begun deleting
    // gives up its deletions.
    ++emptied_;
    if (how == Emptying::aside) {
        counted_ = true;
        bytes_ = entries_ = 0;
        inPlace_ = InPlace::no;
    } else if (how == Emptying::inPlace) {
        // Counted afresh once its files are gone.
        inPlace_ = InPlace::underWay;
        counted_ = false;
    }
    return {how, emptied_};
}

void FolderState::emptyingRefused(const fs::path& folder, std::uint64_t emptied) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (isCurrent(folder) && emptied_ == emptied && inPlace_ == InPlace::underWay) inPlace_ = InPlace::refused;
}

std::optional<std::uint64_t> FolderState::emptyingToRetry(const fs::path& folder) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!isCurrent(folder) || inPlace_ != InPlace::refused) return std::nullopt;
    // Claimed under the lock, so that two writes cannot both queue the same emptying.
    inPlace_ = InPlace::underWay;
    return emptied_;
}

bool FolderState::emptiedInPlace(const fs::path& folder, std::uint64_t emptied, int failure,
                                 const std::function<void()>& through) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!isCurrent(folder) || emptied_ != emptied) return false;
    if (failure) {
        // Unlike a refused emptying, this one is not offered by emptyingToRetry.
        inPlace_ = InPlace::stuck;
        return true;
    }
    inPlace_ = InPlace::no;
    counted_ = false;
    if (through) through();
    return true;
}

void FolderState::entriesWent(const fs::path& folder) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (isCurrent(folder)) counted_ = false;
}

// A pass under way keeps the bounds it took in trimBegins.
void FolderState::setCapBytes(std::uintmax_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    capBytes_ = bytes ? bytes : KVTImageCache::kMaxFolderBytes;
}

void FolderState::setCapEntries(std::size_t entries) {
    std::lock_guard<std::mutex> lock(mutex_);
    capEntries_ = entries ? entries : KVTImageCache::kMaxEntries;
}

} // namespace imagecache
