#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace platform {

// Starts a thread running `body`. When the system cannot make one (no memory
// or address space left for its stack) it says so on the console, naming
// `what`, and returns nullopt instead of throwing.
std::optional<std::thread> startThread(const std::string& what, std::function<void()> body);
// The same without the line: `whyNot` gets the system's reason, for a caller
// that says it once however often it tries.
std::optional<std::thread> startThread(const std::string& what, std::function<void()> body, std::string& whyNot);

// The stack every thread of the process gets: what the deepest of them uses
// (a TLS handshake, a name lookup, a picture's decoding, a feed's parsing)
// with a wide margin, and more under the sanitizers, whose frames are larger.
// The system's default (8 MB each) reserved some 200 MB for two dozen threads.
std::size_t threadStackBytes();

// Makes `bytes` the stack of every thread started from now on, ours and those
// the libraries start without saying (the resolver's). Call it before the
// first thread starts. False when the system does not take it.
bool setThreadStackBytes(std::size_t bytes);

// Ends the process with a failure status after one line naming `where`: for
// memory that ran out where nothing can fail alone (a thread's own loop, the
// main loop). As the normal end does, it first runs the pending store writes
// (with the memory kept for it, each one that still does not fit is left)
// and then what was registered for it (naming the writes on their way).
// Allocates nothing else; a second caller waits for the first one's end.
[[noreturn]] void endForLackOfMemory(const char* where);
// Keeps `bytes` aside for the end above, given back when it starts.
void keepMemoryForLackOfMemoryEnd(std::size_t bytes);
// Adds a step to the end above. It must allocate nothing: what it says is
// made beforehand. At most a few are kept; false when there is no room.
bool atEndForLackOfMemory(void (*step)());

// Tests: the next `count` starts fail as if the system had refused them.
void failNextThreadStarts(int count);

} // namespace platform
