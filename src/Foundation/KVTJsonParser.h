#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/KVTJsonBase.h"
#include "Platform/Core/Value.h"

// Strict JSON reader whose tree holds every scalar as a string: numbers keep
// their literal text, true/false/null become "true"/"false"/"null".
// One reader serves one call at a time; use a reader per thread.
class KVTJsonParser : public KVTJsonBase {
public:
    // Any JSON value, scalars included. nil on error (see errorTrace()).
    // No text (nullopt), or text that is not UTF-8, counts as nil input.
    platform::Value fragmentWithString(std::optional<std::string_view> text);
    // Only an object or an array.
    platform::Value objectWithString(std::optional<std::string_view> text);

    static bool isValidUTF8(std::string_view text);

    KVTJsonParser();
    ~KVTJsonParser() override;
    KVTJsonParser(const KVTJsonParser&) = delete;
    KVTJsonParser& operator=(const KVTJsonParser&) = delete;

private:
    struct Scratch;
    static std::unique_ptr<Scratch>& threadScratch();
    void acquireScratch();
    void releaseScratch();

    bool scanValue(platform::Value& o);
    bool scanRestOfTrue(platform::Value& o);
    bool scanRestOfFalse(platform::Value& o);
    bool scanRestOfNull(platform::Value& o);
    bool scanRestOfArray(platform::Value& o);
    bool scanRestOfDictionary(platform::Value& o);
    bool scanRestOfString(std::string& o);
    bool scanUnicodeChar(std::uint32_t& x);
    bool scanHexQuad(std::uint32_t& x);
    bool scanNumber(platform::Value& o);
    bool scanIsAtEnd();

    [[gnu::noinline]] bool scanStringValue(platform::Value& o);
    [[gnu::noinline]] bool scanMemberKey();
    [[gnu::noinline]] void finishArray(std::size_t base, platform::Value& o);
    [[gnu::noinline]] void finishDictionary(std::size_t base, platform::Value& o);
    bool enterContainer();
    [[gnu::noinline]] void fail(unsigned code, const char* text);
    [[gnu::noinline]] void failWithCode(unsigned code, const char* format, unsigned character);
    [[gnu::noinline]] void failForKey(const std::string& key);
    void skipWhitespace();
    int peek() const { return c_ < end_ ? static_cast<unsigned char>(*c_) : kEnd; }

    static constexpr int kEnd = -1;

    const char* c_ = nullptr;
    const char* end_ = nullptr;
    bool invalidText_ = false;  // a string held bytes that are not UTF-8
    // Members and items of the open containers; each container takes its own
    // at its end, so trees are built with exact sizes and few allocations.
    // Kept per thread between readers.
    std::unique_ptr<Scratch> scratch_;
};
