#pragma once

// Numbers read from files and answers are checked here before they become
// integers or times: converting a double the target cannot hold is undefined.

#include <chrono>
#include <cstdint>
#include <optional>

namespace platform {

// The whole part of `d` when it lies within [low, high]; none for NaN,
// infinities and anything outside.
std::optional<std::int64_t> integerWithin(double d, std::int64_t low, std::int64_t high);

// Far enough for any real date, near enough for the clock's range (its
// nanoseconds end in 2262): 2200-01-01, and as far before 1970.
inline constexpr std::int64_t kMaxEpochSeconds = 7258118400;

// The date `seconds` after 1970, fraction kept; none when not finite or
// beyond kMaxEpochSeconds either way.
std::optional<std::chrono::system_clock::time_point> dateFromEpochSeconds(double seconds);

} // namespace platform
