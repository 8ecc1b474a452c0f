#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Basic authorization values: Base64 with the standard alphabet and "=" padding.
class Base64Encoder {
public:
    // "Basic " and the Base64 of "login:password" in UTF-8; credentials of any
    // length are encoded.
    static std::optional<std::string> encodeLogin(std::string_view login, std::string_view password);

    // Encodes srcLen bytes of src into dst, zero-terminated. False, with dst
    // left incomplete, when dstLen bytes cannot hold the output and its zero.
    static bool encodeWithSrcLen(std::size_t srcLen, const std::uint8_t* src, std::size_t dstLen, char* dst);

    // Bytes needed in dst for srcLen bytes, terminating zero included.
    static constexpr std::size_t encodedSize(std::size_t srcLen) { return (srcLen + 2) / 3 * 4 + 1; }
};
