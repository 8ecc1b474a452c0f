/*
 * Small text helpers with no shared state: search, ASCII lower-casing, trimming, case-insensitive
 * comparison and an MD5 digest in hexadecimal. They read UTF-8 as plain bytes, except that the
 * comparison turns to ICU once either side holds a non-ASCII byte.
 */
#include "Foundation/NSString+Helpers.h"

#include <openssl/evp.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

bool myContainsString(std::string_view receiver, std::string_view text) {
    // The empty text needs its own test because find would report it at position 0.
    return !text.empty() && receiver.find(text) != std::string_view::npos;
}

std::string lowercaseString(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string trimWhitespace(std::string_view text) {
    constexpr std::string_view kSpace = " \t\n\r\v\f";
    auto first = text.find_first_not_of(kSpace);
    // Text of nothing but white space ends here, so the search from the end below is sure to find
    // a character.
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(kSpace) - first + 1));
}

bool isEqualIgnoringCase(std::string_view receiver, std::string_view other) {
    bool ascii = true;
    for (char c : receiver) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    for (char c : other) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    // Both sides must be ASCII for the byte loop: the Kelvin sign folds to "k", so unequal byte
    // lengths prove a difference only here.
    if (ascii) {
        if (receiver.size() != other.size()) return false;
        for (std::size_t i = 0; i < receiver.size(); ++i) {
            char a = receiver[i], b = other[i];
            if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
            if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
            if (a != b) return false;
        }
        return true;
    }
    auto a = icu::UnicodeString::fromUTF8(icu::StringPiece(receiver.data(), static_cast<int32_t>(receiver.size())));
    auto b = icu::UnicodeString::fromUTF8(icu::StringPiece(other.data(), static_cast<int32_t>(other.size())));
    return a.caseCompare(b, U_FOLD_CASE_DEFAULT) == 0;
}

std::string MD5(std::string_view receiver) {
    // The text as a C string: the digest stops at the first NUL.
    receiver = receiver.substr(0, receiver.find('\0'));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // A failure at any step gives an empty string instead of a digest.
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), receiver.data(), receiver.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1)
        return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0x3f becomes "3" and then "f".
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 0x0f]);
    }
    return out;
}
