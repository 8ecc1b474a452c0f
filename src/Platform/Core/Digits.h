#pragma once

// Runs of ASCII digits, read eight bytes at a time.

#include <cstdint>
#include <cstring>

namespace platform {

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// Eight bytes as one word, the first byte lowest. A byte of the result is
// zero exactly where the byte is a digit, up to the first one that is not (a
// carry may spoil the bytes after it).
inline std::uint64_t nonDigitBytes(std::uint64_t w) {
    return ((w & 0xF0F0F0F0F0F0F0F0ull) ^ 0x3030303030303030ull) |
           (((w + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) ^ 0x3030303030303030ull);
}

#endif

// The end of the run of digits that starts at p.
inline const char* skipDigits(const char* p, const char* end) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    while (end - p >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
        if (const std::uint64_t stops = nonDigitBytes(w)) return p + (__builtin_ctzll(stops) >> 3);
        p += 8;
    }
#endif
    while (p < end && *p >= '0' && *p <= '9') ++p;
    return p;
}

} // namespace platform
