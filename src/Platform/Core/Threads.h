#pragma once

#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace platform {

// Starts a thread running `body`. When the system cannot make one (no memory
// or address space left for its stack) it says so on the console, naming
// `what`, and returns nullopt instead of throwing.
std::optional<std::thread> startThread(const std::string& what, std::function<void()> body);

// Tests: the next `count` starts fail as if the system had refused them.
void failNextThreadStarts(int count);

} // namespace platform
