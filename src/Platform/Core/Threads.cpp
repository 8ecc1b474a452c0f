#include "Platform/Core/Threads.h"

#include <atomic>
#include <new>
#include <system_error>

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

std::optional<std::thread> startThread(const std::string& what, std::function<void()> body) {
    try {
        if (injectFailure()) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::thread(std::move(body));
    } catch (const std::system_error& e) {
        Console::log("Could not start " + what + ": " + e.what());
    } catch (const std::bad_alloc&) {
        Console::log("Could not start " + what + ": out of memory");
    }
    return std::nullopt;
}

void failNextThreadStarts(int count) { failuresToInject.store(count > 0 ? count : 0); }

} // namespace platform
