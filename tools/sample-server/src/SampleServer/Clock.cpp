/*
 * Keeps one atomic offset from the system clock: setNow stores start minus real time and now adds
 * it back, so a start one hour ahead stays 3600 seconds ahead.
 */
#include "SampleServer/Clock.h"

#include <atomic>
#include <chrono>

namespace sampleserver {

namespace {
std::atomic<long long> offsetSeconds{0};
}

std::time_t now() { return std::time(nullptr) + static_cast<std::time_t>(offsetSeconds.load()); }

void setNow(std::time_t start) { offsetSeconds.store(static_cast<long long>(start) - std::time(nullptr)); }

std::optional<std::time_t> parseUtcTime(const std::string& text) {
    std::tm tm{};
    const char* end = ::strptime(text.c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm);
    if (!end || *end != '\0') return std::nullopt;
    return ::timegm(&tm);
}

} // namespace sampleserver
