#pragma once

#include <functional>
#include <memory>

namespace platform {

// The pending write of a store kept in one file. Changes made within one turn
// of a run loop are written once, when the turn ends; changes made anywhere
// else are written at once. Declare it as the owner's last member,
// so it is destroyed (and flushes) while the rest of the owner still lives.
class CoalescedWrite {
public:
    // `write` writes the owner's current state; it takes the owner's lock itself.
    explicit CoalescedWrite(std::function<void()> write);
    ~CoalescedWrite();
    CoalescedWrite(const CoalescedWrite&) = delete;
    CoalescedWrite& operator=(const CoalescedWrite&) = delete;

    // Within a turn of a run loop: true, and the write runs when the turn
    // ends. Elsewhere: false, and the caller writes now (which also answers any
    // write still pending).
    bool defer();
    // Runs a pending write now.
    void flush();
    // Drops a pending write (the owner is writing its state itself).
    void cancel();
    bool isPending() const;

    // Runs every pending write of the process (before it exits).
    static void flushAll();
    // The same at the end of a process that ran out of memory: each write
    // runs in what memory is left, and one that does not fit is left while
    // the others still run. Allocates nothing of its own.
    static void flushAllThatFit();

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace platform
