#include "Platform/Core/Threads.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <system_error>

#include <pthread.h>

#include "Platform/Core/Console.h"

namespace platform {

namespace {
std::atomic<int> failuresToInject{0};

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

void endForLackOfMemory(const char* where) {
    try {
        Console::log(std::string("Out of memory in ") + where + ": the app ends");
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "Out of memory in %s: the app ends\n", where);
    }
    std::fflush(nullptr);
    std::_Exit(EXIT_FAILURE);
}

void failNextThreadStarts(int count) { failuresToInject.store(count > 0 ? count : 0); }

} // namespace platform
