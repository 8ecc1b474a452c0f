#include "Foundation/HeapSettings.h"

#include <cstdlib>  // defines __GLIBC__ where it applies

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {
constexpr int kArenas = 2;
} // namespace

void applyAppHeapSettings() {
#ifdef __GLIBC__
    // Buffers of 4 MB and more (image bodies, large pictures) come straight
    // from the system and go back to it when freed. Left to itself glibc
    // raises this bound as such buffers are freed, and then keeps the freed
    // megabytes in every thread's arena: a page of large pictures held a
    // hundred megabytes it no longer used.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    // Every arena past the main one reserves 64 MB of address space, and glibc
    // gives each thread that allocates one of its own (up to eight per core):
    // two dozen threads reserved over a gigabyte to use a hundred megabytes.
    // The threads mostly wait on the network; two arenas are plenty for them.
    mallopt(M_ARENA_MAX, kArenas);
#endif
}
