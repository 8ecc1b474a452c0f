#include "Platform/Core/CoalescedWrite.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "Platform/Core/RunLoopTurn.h"

namespace platform {

struct CoalescedWrite::State {
    std::function<void()> write;
    std::atomic<bool> pending{false};
    // Held while writing, so an owner going away on another thread waits for
    // a flush in progress, and a flush never runs after it.
    std::mutex writing;
    bool ownerGone = false;

    void flush() {
        std::lock_guard<std::mutex> lock(writing);
        if (!ownerGone && pending.exchange(false)) write();
    }
    void close() {
        std::lock_guard<std::mutex> lock(writing);
        if (pending.exchange(false)) write();
        ownerGone = true;
    }
};

namespace {
struct Registry {
    std::mutex mutex;
    std::vector<std::weak_ptr<CoalescedWrite::State>> states;
};
// Never destroyed: stores flush from destructors that run at exit.
Registry& registry() {
    static auto* r = new Registry();
    return *r;
}
} // namespace

CoalescedWrite::CoalescedWrite(std::function<void()> write) : state_(std::make_shared<State>()) {
    state_->write = std::move(write);
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.states.push_back(state_);
}

CoalescedWrite::~CoalescedWrite() {
    state_->close();
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::erase_if(r.states, [&](const auto& w) {
        auto s = w.lock();
        return !s || s == state_;
    });
}

bool CoalescedWrite::defer() {
    if (!isInRunLoopTurn()) {
        state_->pending.store(false); // the caller's write covers it
        return false;
    }
    if (!state_->pending.exchange(true))
        atEndOfTurn([weak = std::weak_ptr<State>(state_)] {
            if (auto s = weak.lock()) s->flush();
        });
    return true;
}

void CoalescedWrite::flush() { state_->flush(); }

void CoalescedWrite::cancel() { state_->pending.store(false); }

bool CoalescedWrite::isPending() const { return state_->pending.load(); }

void CoalescedWrite::flushAll() {
    std::vector<std::shared_ptr<State>> live;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        for (const auto& w : r.states)
            if (auto s = w.lock()) live.push_back(std::move(s));
    }
    for (const auto& s : live) s->flush();
}

void CoalescedWrite::flushAllThatFit() {
    // Under the registry's lock rather than from a copy of it: an owner
    // going away meanwhile waits, and its own flush has already run.
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (const auto& w : r.states) {
        auto s = w.lock();
        if (!s) continue;
        try {
            s->flush();
        } catch (...) {
            // Left unwritten; the process ends all the same.
        }
    }
}

} // namespace platform
