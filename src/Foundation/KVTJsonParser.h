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

namespace platform {
class DocumentBuilder;
namespace doc {
struct Node;
}
} // namespace platform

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

    bool scanValue(platform::doc::Node& o);
    bool scanRestOfTrue(platform::doc::Node& o);
    bool scanRestOfFalse(platform::doc::Node& o);
    bool scanRestOfNull(platform::doc::Node& o);
    bool scanRestOfArray(platform::doc::Node& o);
    bool scanRestOfDictionary(platform::doc::Node& o);
    bool scanRestOfString(platform::doc::Node& o);
    bool scanUnicodeChar(std::uint32_t& x);
    bool scanHexQuad(std::uint32_t& x);
    bool scanNumber(platform::doc::Node& o);
    bool scanIsAtEnd();

    [[gnu::noinline]] bool scanEscapedString(platform::doc::Node& o);
    // A copy of the text in the document.
    const char* keep(const char* text, std::size_t length);
    [[gnu::noinline]] bool scanMemberKey();
    [[gnu::noinline]] void finishDictionary(std::size_t base, platform::doc::Node& o);
    bool enterContainer();
    [[gnu::noinline]] void fail(unsigned code, const char* text);
    [[gnu::noinline]] void failWithCode(unsigned code, const char* format, unsigned character);
    [[gnu::noinline]] void failForKey(std::string_view key);
    void skipWhitespace() {
        if (c_ < end_ && static_cast<unsigned char>(*c_) > ' ') return;
        skipWhitespaceRun();
    }
    void skipWhitespaceRun();
    int peek() const { return c_ < end_ ? static_cast<unsigned char>(*c_) : kEnd; }

    static constexpr int kEnd = -1;

    // The caller's text; strings and numbers are copied into the document
    // as they are read.
    const char* c_ = nullptr;
    const char* end_ = nullptr;
    bool invalidText_ = false;  // a string held bytes that are not UTF-8
    // Values read so far, and the most one text may hold.
    std::uint64_t elements_ = 0;
    std::uint64_t maxElements_ = 0;
    platform::DocumentBuilder* builder_ = nullptr;
    // Items and members of the open containers; each container takes its own
    // at its end, so it is written once, with its exact size. Kept per thread
    // between readers.
    std::unique_ptr<Scratch> scratch_;
};
