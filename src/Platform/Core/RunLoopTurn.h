#pragma once

#include <functional>

namespace platform {

// A turn is one task a run loop runs. Work that should happen once for all
// the changes a turn makes (a store's file write) waits for its end.

// True while the calling thread runs a task of a run loop.
bool isInRunLoopTurn();
// Runs fn on the calling thread when the task it runs ends (nested loops:
// the innermost task). Outside a turn it runs fn at once.
void atEndOfTurn(std::function<void()> fn);

} // namespace platform
