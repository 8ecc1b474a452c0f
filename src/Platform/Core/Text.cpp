/*
 * Decodes UTF-8 by hand to tell whether bytes are well formed, and escapes text so that it fits on
 * one line. Both public escapers run the same loop and differ in one flag, which puts a backslash
 * before quotes and backslashes.
 */
#include "Platform/Core/Text.h"

#include <cstdint>
#include <cstdio>

namespace platform {

bool isValidUTF8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n;
        std::uint32_t cp;
        if (c < 0x80) { ++i; continue; }
        if ((c & 0xE0) == 0xC0) { n = 1; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { n = 2; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { n = 3; cp = c & 0x07; }
        else return false;
        // The last continuation byte sits at i + n, so a sequence cut off by the end fails before
        // the loop reads past it: E2 82 at the end has n = 2 and needs a byte at i + 2, which is
        // the size.
        if (i + n >= s.size()) return false;
        for (std::size_t k = 1; k <= n; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // The length must be the shortest one for the value: C0 80 decodes to 0 with n = 1, below
        // 0x80, and is refused.
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

namespace {

std::string escaped(std::string_view text, bool quotes) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        case '\\':
        case '"':
            if (quotes) out += '\\';
            out += static_cast<char>(c);
            break;
        default:
            // The loop variable is unsigned, so UTF-8 bytes from 0x80 up are not below 0x20 and
            // pass through unchanged.
            if (c < 0x20 || c == 0x7f) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

} // namespace

std::string escapeControlCharacters(std::string_view text) { return escaped(text, false); }

std::string escapeText(std::string_view text) { return escaped(text, true); }

} // namespace platform
