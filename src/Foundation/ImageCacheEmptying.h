#pragma once

// What empties the picture cache's folder, in part or whole, on the cache's
// worker: the emptying after a settings answer, the expiry, and what the
// start takes over from an earlier run.

#include <filesystem>

namespace imagecache {

// Empties the folder at once: it is renamed aside, an empty one takes its
// place, and the worker deletes the one set aside. A folder that cannot be
// set aside (busy, refused) is emptied where it stands and serves nothing
// until it is through, in this run or, marked, at the next start. One whose
// files cannot be deleted serves nothing, and says once why.
void empty();
// An emptying in place the worker could not take, asked for again (by the next write).
void retryRefusedEmptying(const std::filesystem::path& folder);
// Deletes the entries modified more than `lifetimeSeconds` from `now` (seconds since the epoch).
void expire(double lifetimeSeconds, double now);
// At start: finishes an emptying an earlier run did not, deletes the folders
// set aside, and counts the folder, deleting what earlier runs' writes left
// and trimming it when over.
void resumeAtStart();

} // namespace imagecache
