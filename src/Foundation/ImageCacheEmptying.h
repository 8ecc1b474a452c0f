#pragma once

// What empties the picture cache's folder, in part or whole, on the cache's
// worker: the emptying after a settings answer, the expiry, and what the
// start takes over from an earlier run.

namespace imagecache {

// Empties the folder at once: it is renamed aside, an empty one takes its
// place, and the worker deletes the one set aside. A folder that cannot be
// set aside (busy, refused) is emptied where it is, and serves nothing until then.
void empty();
// Deletes the entries modified more than `lifetimeSeconds` from `now` (seconds since the epoch).
void expire(double lifetimeSeconds, double now);
// At start: deletes the folders set aside, and counts the folder, deleting
// what earlier runs' writes left and trimming it when over.
void resumeAtStart();

} // namespace imagecache
