/*
 * Builds Basic authorization values. encodeLogin joins login and password with a colon, sizes a
 * buffer with encodedSize and lets encodeWithSrcLen fill it in groups of three bytes to four
 * characters.
 */
#include "Foundation/Base64Encoder.h"

#include <vector>

#include "Platform/Core/Console.h"

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

bool Base64Encoder::encodeWithSrcLen(std::size_t srcLen, const std::uint8_t* src, std::size_t dstLen, char* dst) {
    // Each group of up to 3 input bytes needs 4 output characters.
    while (srcLen > 0) {
        if (dstLen < 4) return false;
        std::uint32_t b0 = src[0];
        std::uint32_t b1 = srcLen > 1 ? src[1] : 0;
        std::uint32_t b2 = srcLen > 2 ? src[2] : 0;
        // For the two bytes "Ma" the group is 0x4D6100; its six-bit pieces 19, 22 and 4 give
        // "TWE", and the absent third byte gives "=".
        std::uint32_t group = (b0 << 16) | (b1 << 8) | b2;
        dst[0] = kAlphabet[(group >> 18) & 0x3F];
        dst[1] = kAlphabet[(group >> 12) & 0x3F];
        dst[2] = srcLen > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=';
        dst[3] = srcLen > 2 ? kAlphabet[group & 0x3F] : '=';
        std::size_t used = srcLen > 3 ? 3 : srcLen;
        src += used;
        srcLen -= used;
        dst += 4;
        dstLen -= 4;
    }
    // The loop leaves no room reserved for the zero, so it is checked here; empty input still
    // needs this one byte.
    if (dstLen < 1) return false;
    *dst = '\0';
    return true;
}

std::optional<std::string> Base64Encoder::encodeLogin(std::string_view login, std::string_view password) {
    std::string credentials;
    credentials.reserve(login.size() + 1 + password.size());
    credentials.append(login).append(":").append(password);
    // Sized to the credentials: a fixed buffer would silently drop long ones.
    std::vector<char> encoded(encodedSize(credentials.size()), '\0');
    if (!encodeWithSrcLen(credentials.size(), reinterpret_cast<const std::uint8_t*>(credentials.data()),
                          encoded.size(), encoded.data())) {
        platform::Console::log("encodeLogin.Base64Encoder FAILED\n");
        return std::nullopt;
    }
    // Reading up to the terminating zero leaves it out of the result.
    return "Basic " + std::string(encoded.data());
}
