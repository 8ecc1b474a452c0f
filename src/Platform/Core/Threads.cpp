/*
 * Starts threads whose failure to start comes back as an empty optional, sets the default stack
 * size, and ends the process in order when memory runs out. A thread body that lets std::bad_alloc
 * escape goes from its wrapper straight into that end. What the end needs is put in place
 * beforehand in atomics: a spare block of memory and a few slots for steps.
 */
#include "Platform/Core/Threads.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <system_error>
#include <thread>

#include <pthread.h>

#include "Platform/Core/CoalescedWrite.h"
#include "Platform/Core/Console.h"

namespace platform {

namespace {
std::atomic<int> failuresToInject{0};

// Takes one from the count without a lock. A failed exchange reloads left, so threads racing for
// the last failure cannot both get it or push the count below zero.
bool injectFailure() {
    int left = failuresToInject.load();
    while (left > 0)
        if (failuresToInject.compare_exchange_weak(left, left - 1)) return true;
    return false;
}
} // namespace

std::optional<std::thread> startThread(const std::string& what, std::function<void()> body, std::string& whyNot) {
    try {
        if (injectFailure()) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        // The wrapper catches std::bad_alloc alone; another exception leaving body() reaches
        // std::terminate.
        return std::thread([what, body = std::move(body)] {
            try {
                body();
            } catch (const std::bad_alloc&) {
                endForLackOfMemory(what.c_str());
            }
        });
    } catch (const std::system_error& e) {
        whyNot = e.what();
    } catch (const std::bad_alloc&) {
        whyNot = "out of memory";
    }
    return std::nullopt;
}

std::optional<std::thread> startThread(const std::string& what, std::function<void()> body) {
    std::string whyNot;
    auto thread = startThread(what, std::move(body), whyNot);
    if (!thread) Console::log("Could not start " + what + ": " + whyNot);
    return thread;
}

std::size_t threadStackBytes() {
    // 512 << 10 is 524288 bytes (512 KiB); the sanitizer builds return four times that, 2 MiB.
    constexpr std::size_t base = std::size_t{512} << 10;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return 4 * base;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return 4 * base;
#else
    return base;
#endif
#else
    return base;
#endif
}

bool setThreadStackBytes(std::size_t bytes) {
#ifdef __GLIBC__
    pthread_attr_t attr;
    if (pthread_getattr_default_np(&attr) != 0) return false;
    int rc = pthread_attr_setstacksize(&attr, bytes);
    if (rc == 0) rc = pthread_setattr_default_np(&attr);
    pthread_attr_destroy(&attr);
    return rc == 0;
#else
    (void)bytes;
    return false;
#endif
}

namespace {
std::atomic<void*> reserve{nullptr};
constexpr std::size_t kEndSteps = 4;
std::atomic<void (*)()> endSteps[kEndSteps] = {};
std::atomic<bool> ending{false};
std::atomic<std::thread::id> ender{};
} // namespace

void keepMemoryForLackOfMemoryEnd(std::size_t bytes) {
    void* kept = std::malloc(bytes);
    // The exchange hands back the former block, so a repeated call replaces the reserve instead of
    // leaking it.
    std::free(reserve.exchange(kept));
}

bool atEndForLackOfMemory(void (*step)()) {
    for (auto& slot : endSteps) {
        void (*expected)() = nullptr;
        // A step already in a slot counts as added and takes no second one. expected is set to
        // null again for each slot because a failed exchange overwrites it.
        if (slot.load() == step || slot.compare_exchange_strong(expected, step)) return true;
    }
    return false;
}

void endForLackOfMemory(const char* where) {
    if (ending.exchange(true)) {
        // Out again within the end itself: it ends here.
        if (ender.load() == std::this_thread::get_id()) {
            std::fflush(nullptr);
            std::_Exit(EXIT_FAILURE);
        }
        // Another thread ran out too and is ending the process.
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    ender.store(std::this_thread::get_id());
    // The reserve goes back to the heap before the message is built and the writes run, since both
    // may need to allocate.
    std::free(reserve.exchange(nullptr));
    try {
        Console::log(std::string("Out of memory in ") + where + ": the app ends");
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "Out of memory in %s: the app ends\n", where);
    }
    CoalescedWrite::flushAllThatFit();
    for (auto& slot : endSteps)
        if (auto* step = slot.load()) step();
    std::fflush(nullptr);
    // _Exit runs no static destructors or atexit handlers, which could touch state other threads
    // still use; the streams are therefore flushed by hand just before.
    std::_Exit(EXIT_FAILURE);
}

void failNextThreadStarts(int count) { failuresToInject.store(count > 0 ? count : 0); }

} // namespace platform
