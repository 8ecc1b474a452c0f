#include "Platform/Core/Numbers.h"

#include <cmath>

namespace platform {

std::optional<std::int64_t> integerWithin(double d, std::int64_t low, std::int64_t high) {
    if (!std::isfinite(d)) return std::nullopt;
    d = std::trunc(d);
    // Compared as doubles first: the bounds may not be exact doubles, so a
    // value just outside is checked again as an integer.
    if (d < static_cast<double>(low) || d > static_cast<double>(high)) return std::nullopt;
    if (d >= 9223372036854775808.0 || d < -9223372036854775808.0) return std::nullopt;
    auto n = static_cast<std::int64_t>(d);
    if (n < low || n > high) return std::nullopt;
    return n;
}

std::optional<std::chrono::system_clock::time_point> dateFromEpochSeconds(double seconds) {
    if (!std::isfinite(seconds) || std::fabs(seconds) > static_cast<double>(kMaxEpochSeconds)) return std::nullopt;
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(seconds)));
}

} // namespace platform
