#pragma once

// What the picture cache knows of its folder between two counts, and every
// change of it, under one lock.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

namespace imagecache {

// What a pass of a trim starts from.
struct PassStart {
    std::uint64_t emptied = 0; // the emptyings so far: a pass from before one counted another folder
    // What the writes had added when the pass began.
    std::int64_t writtenBytes = 0;
    std::int64_t writtenEntries = 0;
    std::int64_t capBytes = 0;
    std::int64_t capEntries = 0;
};

// The folder's figures as last counted plus what was written since. Writes
// add under the lock; a trim counts and deletes on the worker, without it.
// A write racing a count may be counted twice, which only brings the next
// trim forward; no race counts an entry too few.
//
// Each task names the folder it works in: a task of another folder (an
// earlier data root) changes nothing, and a new folder is counted afresh.
class FolderState {
public:
    static FolderState& shared();

    // Whether nothing in the folder may be served or kept: it is being
    // emptied where it stands.
    bool servesNothing(const std::filesystem::path& folder);

    // A write added `bytes` and `entries`; true when a trim is to start now
    // (it is then on its way).
    bool written(const std::filesystem::path& folder, std::int64_t bytes, std::int64_t entries);
    // True when a trim is to start now: the folder is over its bounds or was
    // not counted yet, and no trim is on its way. With `afresh`, a count
    // kept from before is not trusted (the start).
    bool trimWanted(const std::filesystem::path& folder, bool afresh = false);
    // The trim's count begins.
    PassStart trimBegins();
    // The trim's deletions begin; none when the folder was emptied since the
    // count (its names now are new entries).
    std::optional<PassStart> deletionsBegin(const std::filesystem::path& folder, const PassStart& count);
    // The trim is over: its last pass, begun at `start`, counted `bytes` and
    // `entries`. True when another trim is to start now (the folder is still
    // over: an entry picked to go was written again meanwhile), unless
    // it could not delete what it meant to.
    bool trimEnded(const std::filesystem::path& folder, const PassStart& start, std::int64_t bytes,
                   std::int64_t entries, bool couldDelete = true);
    // The trim could not run (no folder, no worker): the next write tries again.
    void trimDropped(const std::filesystem::path& folder);

    enum class Emptying { none, aside, inPlace };
    // Empties the folder as `empty` does, run under the lock so that no write
    // is counted between: set aside, the folder is new and counted empty; in
    // place, nothing in it is served until emptiedInPlace. Returns how, and
    // the emptying's number.
    std::pair<Emptying, std::uint64_t> empty(const std::filesystem::path& folder,
                                             const std::function<Emptying()>& empty);
    // The worker could not take the emptying in place numbered `emptied`:
    // the next write asks for it again (emptyingToRetry).
    void emptyingRefused(const std::filesystem::path& folder, std::uint64_t emptied);
    // The emptying in place to queue again, when one was refused; it is then on its way.
    std::optional<std::uint64_t> emptyingToRetry(const std::filesystem::path& folder);
    // The emptying in place numbered `emptied` went over every file, unless a
    // later one came: through when `failure` is 0, and then `through` runs
    // under the lock; otherwise (files that cannot be deleted) the folder
    // still serves nothing, until a later emptying gets through. False when
    // a later one came.
    bool emptiedInPlace(const std::filesystem::path& folder, std::uint64_t emptied, int failure,
                        const std::function<void()>& through);
    // Entries went that no count knows of: counted again at the next write.
    void entriesWent(const std::filesystem::path& folder);

    // Tests: smaller bounds (0 restores those shipped).
    void setCapBytes(std::uintmax_t bytes);
    void setCapEntries(std::size_t entries);

private:
    FolderState();
    // Under the lock: the figures, reset when the folder is another.
    void adopt(const std::filesystem::path& folder);
    bool isCurrent(const std::filesystem::path& folder) const { return folder_ == folder; }
    bool isOver() const;
    bool trimWantedLocked();

    std::mutex mutex_;
    std::filesystem::path folder_;
    bool counted_ = false;
    std::int64_t bytes_ = 0;
    std::int64_t entries_ = 0;
    bool trimming_ = false; // a trim is queued or under way
    // What every write so far added: a pass takes it at its start, and what
    // was added by its end is what it may not have seen.
    std::int64_t writtenBytes_ = 0;
    std::int64_t writtenEntries_ = 0;
    std::uint64_t emptied_ = 0;
    // Emptied where it is (it could not be set aside): until the worker is
    // through, nothing in it is served and nothing is kept.
    enum class InPlace {
        no,
        underWay,
        refused, // the worker could not take it: the next write asks again
        stuck,   // some files could not be deleted
    };
    InPlace inPlace_ = InPlace::no;
    std::uintmax_t capBytes_;
    std::size_t capEntries_;
};

} // namespace imagecache
