#pragma once

// The allocator settings of the app, set once at the start of main (and by the
// benchmarks, which measure under them).
void applyAppHeapSettings();
