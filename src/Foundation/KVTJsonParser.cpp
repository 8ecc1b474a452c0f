/*
 * Reads JSON text in one pass by recursive descent and builds a document tree in an arena, with
 * numbers, true, false and null held as strings. fragmentWithString sets up the cursor, the limits
 * and the arena; scanValue then picks a scan step by the first character, and containers call it
 * again for their contents. Open containers share the stacks in Scratch: each remembers where its
 * part begins and hands that part to the builder when it closes. A failing step returns false, and
 * its callers may add their own errors while the recursion unwinds.
 */
#include "Foundation/KVTJsonParser.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "Platform/Core/Configuration.h"
#include "Platform/Core/Digits.h"
#include "Platform/Core/Document.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using platform::Value;
namespace doc = platform::doc;

namespace {

// Lookup tables indexed by byte value, built at compile time. The index must come from an unsigned
// char, since a negative char would fall outside the array. Bytes from 0x80 up stay false in stop
// because scanRun handles them before it looks there.
struct CharTables {
    std::array<bool, 256> space{};
    std::array<bool, 256> stop{};  // ends a plain run inside a string
    constexpr CharTables() {
        for (int ch : {' ', '\t', '\n', '\v', '\f', '\r'}) space[ch] = true;
        for (int ch = 0; ch < 0x20; ++ch) stop[ch] = true;
        stop['"'] = true;
        stop['\\'] = true;
    }
};
constexpr CharTables kTables;

inline bool isDigit(int ch) { return ch >= '0' && ch <= '9'; }

// Length of the UTF-8 sequence starting at p (a byte of 0x80 or more), or 0
// when it is not well formed: no overlong forms, surrogates or values beyond
// the last plane.
inline int sequenceLength(const unsigned char* p, const unsigned char* end) {
    unsigned b0 = p[0];
    auto rest = end - p;
    // 0x80 to 0xBF are continuation bytes, and 0xC0 and 0xC1 could only start overlong forms, so
    // none of them can lead a sequence.
    if (b0 < 0xC2) return 0;
    if (b0 < 0xE0) return (rest >= 2 && (p[1] & 0xC0) == 0x80) ? 2 : 0;
    if (b0 < 0xF0) {
        if (rest < 3 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80) return 0;
        // Two leads narrow the second byte: after 0xE0 a value below 0xA0 would encode less than
        // U+0800, and after 0xED one from 0xA0 up would be a surrogate.
        if ((b0 == 0xE0 && p[1] < 0xA0) || (b0 == 0xED && p[1] >= 0xA0)) return 0;
        return 3;
    }
    if (b0 < 0xF5) {
        if (rest < 4 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80 || (p[3] & 0xC0) != 0x80) return 0;
        // After 0xF0 a second byte below 0x90 would mean a value under U+10000, which is overlong;
        // after 0xF4 one from 0x90 up would pass U+10FFFF.
        if ((b0 == 0xF0 && p[1] < 0x90) || (b0 == 0xF4 && p[1] >= 0x90)) return 0;
        return 4;
    }
    return 0;
}

// End of a plain run inside a string: the first quote, backslash or control
// byte, or the end of the input. Non-ASCII text on the way is checked as
// UTF-8; nullptr when it is not.
inline const char* scanRun(const char* p, const char* end) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    const auto* e = reinterpret_cast<const unsigned char*>(end);
    // Each round skips plain ASCII, then either stops or checks a stretch of non-ASCII text and
    // goes round again. A tail of under 16 bytes goes through the table one byte at a time.
    for (;;) {
#if defined(__SSE2__)
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i control = _mm_set1_epi8(0x1F);
        while (e - u >= 16) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u));
            // min(v, 0x1F) == v holds just for the bytes 0 to 0x1F taken as unsigned, so one test
            // finds the control bytes without catching those that have the top bit set.
            __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                       _mm_cmpeq_epi8(_mm_min_epu8(v, control), v));
            // non-ASCII bytes have their top bit set
            unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit) | _mm_movemask_epi8(v));
            if (mask) {
                // The lowest set bit belongs to the first byte that needs a look: a mask of 0x0028
                // moves u on by 3. Whether that byte ends the run or starts non-ASCII text is
                // decided below.
                u += __builtin_ctz(mask);
                break;
            }
            u += 16;
        }
#endif
        if (u == e) return end;
        unsigned b = *u;
        if (b < 0x80) {
            if (kTables.stop[b]) return reinterpret_cast<const char*>(u);
            ++u;
            continue;
        }
        // one or more non-ASCII characters in a row
        do {
            int n = sequenceLength(u, e);
            if (!n) return nullptr;
            u += n;
        } while (u < e && *u >= 0x80);
    }
}

// cp must be at most 0x10FFFF and no surrogate, which scanUnicodeChar ensures. U+20AC takes the
// three-byte branch: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C give E2 82 AC.
void appendUTF8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}


// Cheap fingerprint of a member name: equal names give equal hashes; names up
// to 16 bytes never collide.
inline std::uint64_t keyHash(std::string_view key) {
    std::size_t n = key.size();
    std::uint64_t a = 0, b = 0;
    if (n <= 8) {
        std::memcpy(&a, key.data(), n);
    } else {
        std::memcpy(&a, key.data(), 8);
        // For 12 bytes the tail is bytes 8 to 11; for 20 it is bytes 12 to 19, and 8 to 11 are not
        // hashed at all. Equal hashes are therefore only a hint, and finishDictionary goes by the
        // names before it merges members.
        std::size_t tail = std::min<std::size_t>(n - 8, 8);
        std::memcpy(&b, key.data() + n - tail, tail);
    }
    std::uint64_t h = a * 0x9E3779B97F4A7C15ull;
    // The length goes in because short names are padded with zeros: "a" and "a" followed by a zero
    // byte load the same value and differ only in n.
    h ^= (b + n) * 0xC2B2AE3D27D4EB4Full;
    return h ^ (h >> 29);
}

constexpr char kTrue[] = "true";
constexpr char kFalse[] = "false";
constexpr char kNull[] = "null";

} // namespace

// Errors are added out of line: the scanning steps recurse once per nesting
// level and their frames must stay small.
void KVTJsonParser::fail(unsigned code, const char* text) { addErrorWithCode(code, text); }

// The format must take exactly one unsigned argument. snprintf cuts a message longer than the 63
// characters that fit in buf.
void KVTJsonParser::failWithCode(unsigned code, const char* format, unsigned character) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, character);
    addErrorWithCode(code, buf);
}

void KVTJsonParser::failForKey(std::string_view key) {
    addErrorWithCode(3, "Object value expected for key: " + std::string(key));
}

bool KVTJsonParser::isValidUTF8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        // ASCII eight bytes at a time
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            // A set top bit in one of the 8 bytes ends the fast path; the code below then takes
            // one character before the outer loop tries a word again.
            if (word & 0x8080808080808080ull) break;
            p += 8;
        }
        if (p == end) break;
        if (*p < 0x80) {
            ++p;
            continue;
        }
        int n = sequenceLength(p, end);
        if (!n) return false;
        p += n;
    }
    return true;
}

// Work stacks shared by the open containers of one read. members and keyHashes grow and shrink
// together, so one index serves both, and finishDictionary depends on that.
struct KVTJsonParser::Scratch {
    std::vector<doc::Node> items;
    std::vector<doc::Member> members;
    std::vector<std::uint64_t> keyHashes;
    std::string unescaped;  // a string with escapes, until it is kept
};

// Scratch space of the last reader on this thread, taken by the next one.
std::unique_ptr<KVTJsonParser::Scratch>& KVTJsonParser::threadScratch() {
    thread_local std::unique_ptr<Scratch> slot;
    return slot;
}

KVTJsonParser::KVTJsonParser() = default;

KVTJsonParser::~KVTJsonParser() = default;

void KVTJsonParser::acquireScratch() {
    if (scratch_) return;
    // The move empties the thread's slot, so a second reader at work on the same thread meanwhile
    // finds nothing there and makes its own.
    scratch_ = std::move(threadScratch());
    if (!scratch_) scratch_ = std::make_unique<Scratch>();
}

void KVTJsonParser::releaseScratch() {
    if (!scratch_) return;
    Scratch& s = *scratch_;
    s.items.clear();
    s.members.clear();
    s.keyHashes.clear();
    s.unescaped.clear();
    // Keep what a usual answer needs, not what the largest one did.
    constexpr std::size_t kKeep = 4096;
    // One oversized buffer drops the whole set, and the next read starts with new ones. keyHashes
    // needs no test of its own, as it grows in step with members.
    if (s.items.capacity() > kKeep || s.members.capacity() > kKeep || s.unescaped.capacity() > kKeep * 16) {
        scratch_.reset();
        return;
    }
    threadScratch() = std::move(scratch_);
}

Value KVTJsonParser::fragmentWithString(std::optional<std::string_view> text) {
    clearErrorTrace();
    if (!text) {
        addErrorWithCode(12, "Input was 'nil'");
        return {};
    }
    if (text->size() >= UINT32_MAX) {
        // Sizes in the document are 32-bit.
        addErrorWithCode(11, "Input too large");
        return {};
    }
    // A failed read leaves depth_ raised, because it is lowered only where a container closes, so
    // it has to start from zero here.
    depth_ = 0;
    invalidText_ = false;
    elements_ = 0;
    maxElements_ = platform::Configuration::shared().readerElementLimit();
    // Strings, numbers and nodes seldom take more than twice the text; the
    // arena grows by blocks when they do.
    platform::DocumentBuilder builder(text->size() * 2 + 1024);
    c_ = text->data();
    end_ = c_ + text->size();
    builder_ = &builder;
    acquireScratch();
    doc::Node o;
    bool ok = scanValue(o);
    // scanValue stops right after the first value: in "1 2" the 2 is still unread, and the whole
    // text is refused. White space at the end is allowed.
    if (ok && !scanIsAtEnd()) {
        addErrorWithCode(10, "Garbage after JSON");
        ok = false;
    }
    // Done on success and failure alike. The root node is in the local o and closed containers
    // were already handed to the builder, so finish needs nothing from the scratch space.
    releaseScratch();
    builder_ = nullptr;
    c_ = end_ = nullptr;
    if (ok) return builder.finish(o);  // everything outside strings was ASCII, every string checked
    // Bytes that are not UTF-8 are no text at all: they read as no input.
    if (invalidText_ || !isValidUTF8(*text)) {
        clearErrorTrace();
        addErrorWithCode(12, "Input was 'nil'");
    }
    return {};
}

Value KVTJsonParser::objectWithString(std::optional<std::string_view> text) {
    Value o = fragmentWithString(text);
    // A text of null is refused with code 4, because it arrives here as the string "null". A nil
    // means that the read failed, and its errors are left as they are.
    if (o.isNil() || o.isDictionary() || o.isArray()) return o;
    addErrorWithCode(4, "Valid fragment, but not JSON");
    return {};
}

void KVTJsonParser::skipWhitespaceRun() {
    const char* p = c_;
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i four = _mm_set1_epi8(4);
    while (end_ - p >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // ' ', or \t \n \v \f \r (9 to 13)
        __m128i control = _mm_sub_epi8(v, tab);
        // The subtraction of 9 wraps, so one unsigned comparison covers 9 to 13: \r gives 4 and
        // counts as blank, while 8 gives 255 and does not.
        __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(_mm_min_epu8(control, four), control));
        // Inverted, so that the lowest set bit marks the first byte that is not blank. The 0xFFFF
        // removes the upper 16 bits, which the inversion would otherwise set.
        unsigned mask = ~static_cast<unsigned>(_mm_movemask_epi8(blank)) & 0xFFFFu;
        if (mask) {
            c_ = p + __builtin_ctz(mask);
            return;
        }
        p += 16;
    }
#endif
    while (p < end_ && kTables.space[static_cast<unsigned char>(*p)]) ++p;
    c_ = p;
}

bool KVTJsonParser::scanIsAtEnd() {
    skipWhitespace();
    return c_ == end_;
}

// Reads one value at the cursor and sets o only on success. Containers count as elements as well
// as what they hold, member names do not, and exactly maxElements_ values still pass.
bool KVTJsonParser::scanValue(doc::Node& o) {
    // A short text of tiny values would otherwise cost gigabytes of nodes.
    if (++elements_ > maxElements_) {
        fail(13, "Too many elements");
        return false;
    }
    skipWhitespace();
    int ch = peek();
    switch (ch) {
    case '{': ++c_; return scanRestOfDictionary(o);
    case '[': ++c_; return scanRestOfArray(o);
    case '"': ++c_; return scanRestOfString(o);
    case 'f': ++c_; return scanRestOfFalse(o);
    case 't': ++c_; return scanRestOfTrue(o);
    case 'n': ++c_; return scanRestOfNull(o);
    case '-':
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
        // The character is not consumed, unlike in the cases above: scanNumber needs it as part of
        // the literal text it keeps.
        return scanNumber(o);
    case '+':
        ++c_;
        fail(2, "Leading + disallowed in number");
        return false;
    // kEnd is -1, outside the 0 to 255 that peek gives for a real byte, so a zero byte in the text
    // is not mistaken for the end.
    case kEnd:
        fail(11, "Unexpected end of string");
        return false;
    default:
        ++c_;
        fail(3, "Unrecognised leading character");
        return false;
    }
}

// Copies into the arena, so that nodes depend neither on the caller's text nor on the unescaped
// buffer, which the next string with an escape overwrites. memcpy is skipped for no bytes because
// it must not be given a null pointer even then.
const char* KVTJsonParser::keep(const char* text, std::size_t length) {
    char* out = static_cast<char*>(builder_->allocate(length, 1));
    if (length) std::memcpy(out, text, length);
    return out;
}

namespace {
// Moves c only on a full match. What follows is not looked at: in "truex" the x is left for the
// caller to deal with. The length is tested first so that memcmp stays inside the text.
inline bool restIs(const char*& c, const char* end, std::string_view rest) {
    if (static_cast<std::size_t>(end - c) < rest.size() || std::memcmp(c, rest.data(), rest.size()) != 0) return false;
    c += rest.size();
    return true;
}
} // namespace

bool KVTJsonParser::scanRestOfTrue(doc::Node& o) {
    if (restIs(c_, end_, "rue")) {
        // The constant has static storage and lasts as long as the program, so it is not copied
        // with keep.
        o = doc::Node::string(kTrue, 4);
        return true;
    }
    fail(3, "Expected 'true'");
    return false;
}

bool KVTJsonParser::scanRestOfFalse(doc::Node& o) {
    if (restIs(c_, end_, "alse")) {
        o = doc::Node::string(kFalse, 5);
        return true;
    }
    fail(3, "Expected 'false'");
    return false;
}

bool KVTJsonParser::scanRestOfNull(doc::Node& o) {
    if (restIs(c_, end_, "ull")) {
        o = doc::Node::string(kNull, 4);
        return true;
    }
    fail(3, "Expected 'null'");
    return false;
}

// Counts the new container before comparing, so a limit of 2 allows [[1]] and refuses [[[1]]].
// This also bounds the recursion of scanValue, and with it the stack used.
bool KVTJsonParser::enterContainer() {
    if (++depth_ > effectiveDepthLimit()) {
        fail(7, "Nested too deep");
        return false;
    }
    return true;
}

bool KVTJsonParser::scanRestOfArray(doc::Node& o) {
    if (!enterContainer()) return false;
    auto& items = scratch_->items;
    // Items below base belong to enclosing arrays. In [1,[2,3]] the inner array gets base 1, hands
    // over two items and shrinks the stack to 1 before its own node is pushed. An index is kept,
    // not a pointer, since nested pushes can move the storage.
    const std::size_t base = items.size();
    while (c_ < end_) {
        skipWhitespace();
        if (peek() == ']') {
            ++c_;
            --depth_;
            o = builder_->array(items.data() + base, items.size() - base);
            items.resize(base);
            return true;
        }
        doc::Node v;
        if (!scanValue(v)) {
            fail(3, "Expected value while parsing array");
            return false;
        }
        items.push_back(v);
        skipWhitespace();
        if (peek() == ',') {
            ++c_;
            skipWhitespace();
            // Tested here because the top of the loop would accept this bracket as a normal end.
            if (peek() == ']') {
                fail(9, "Trailing comma disallowed in array");
                return false;
            }
        }
    }
    fail(11, "End of input while parsing array");
    return false;
}

bool KVTJsonParser::scanRestOfDictionary(doc::Node& o) {
    if (!enterContainer()) return false;
    const std::size_t base = scratch_->members.size();
    while (c_ < end_) {
        skipWhitespace();
        int ch = peek();
        if (ch == '}') {
            ++c_;
            --depth_;
            finishDictionary(base, o);
            return true;
        }
        if (ch != '"') {
            fail(3, "Object key string expected");
            return false;
        }
        ++c_;
        // The member goes on the stack first; its value is scanned into a
        // local, since scanning may grow the stack.
        if (!scanMemberKey()) return false;
        // An index stays valid when nested objects push onto the same vector and move its storage;
        // whatever they push lies above it.
        const std::size_t member = scratch_->members.size() - 1;
        doc::Node v;
        if (!scanValue(v)) {
            failForKey(scratch_->members[member].name());
            return false;
        }
        scratch_->members[member].value = v;
        skipWhitespace();
        if (peek() == ',') {
            ++c_;
            skipWhitespace();
            if (peek() == '}') {
                fail(9, "Trailing comma disallowed in object");
                return false;
            }
        }
    }
    fail(11, "End of input while parsing object");
    return false;
}

// Reads a name, whose opening quote is already consumed, and the colon after it. The member is
// pushed with an empty value, which scanRestOfDictionary fills in later.
bool KVTJsonParser::scanMemberKey() {
    doc::Node key;
    if (!scanRestOfString(key)) {
        fail(3, "Object key string expected");
        return false;
    }
    skipWhitespace();
    if (peek() != ':') {
        fail(3, "Expected ':' separating key and value");
        return false;
    }
    ++c_;
    scratch_->keyHashes.push_back(keyHash(key.view()));
    scratch_->members.push_back(doc::Member{key.text, key.size, doc::Node()});
    return true;
}

void KVTJsonParser::finishDictionary(std::size_t base, doc::Node& o) {
    auto& members = scratch_->members;
    const std::size_t n = members.size() - base;
    const std::uint64_t* hashes = scratch_->keyHashes.data() + base;
    // A repeated name keeps the last value. Names are almost always unique:
    // a 512-bit filter of the hashes finds the few that need a closer look.
    bool repeated = false;
    if (n <= 64) {
        std::uint64_t seen[8] = {};
        for (std::size_t i = 0; i < n && !repeated; ++i) {
            // The top 9 bits choose one of the 512 filter bits: 130 is bit 2 of word 2. A clear
            // bit proves that the hash is new; a set one may be chance, so the earlier members are
            // then compared.
            unsigned bit = static_cast<unsigned>(hashes[i] >> 55);
            std::uint64_t& word = seen[bit >> 6];
            std::uint64_t mask = std::uint64_t(1) << (bit & 63);
            if (word & mask) {
                for (std::size_t j = 0; j < i; ++j)
                    if (hashes[i] == hashes[j] && members[base + i].name() == members[base + j].name()) {
                        repeated = true;
                        break;
                    }
            }
            word |= mask;
        }
    } else {
        // With many members most filter bits would be taken, so equal neighbours in a sorted copy
        // are looked for instead. Different names with equal hashes only lead into the merge
        // below, which goes by name and then leaves the members as they were.
        std::vector<std::uint64_t> sorted(hashes, hashes + n);
        std::sort(sorted.begin(), sorted.end());
        repeated = std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
    }
    std::size_t unique = n;
    if (repeated) {
        // The first position of a name takes the last value.
        std::unordered_map<std::string_view, std::size_t> first;
        // Compacts in place: {"a":1,"b":2,"a":3} becomes a with 3, then b with 2, and unique ends
        // at 2. The write position never passes i, so no unread member is overwritten.
        unique = 0;
        for (std::size_t i = base; i < members.size(); ++i) {
            auto [it, added] = first.try_emplace(members[i].name(), base + unique);
            if (added)
                members[base + unique++] = members[i];
            else
                members[it->second].value = members[i].value;
        }
    }
    o = builder_->object(members.data() + base, unique);
    // Both stacks return to base together; otherwise the hashes of the enclosing object would no
    // longer line up with its members.
    members.resize(base);
    scratch_->keyHashes.resize(base);
}

bool KVTJsonParser::scanRestOfString(doc::Node& o) {
    // Most strings hold no escape: they are kept as they are.
    const char* stop = scanRun(c_, end_);
    // No error is added here, since invalidText_ makes fragmentWithString replace the whole trace.
    if (!stop) {
        invalidText_ = true;
        return false;
    }
    const std::size_t run = static_cast<std::size_t>(stop - c_);
    if (stop < end_ && *stop == '"') {
        o = doc::Node::string(keep(c_, run), static_cast<std::uint32_t>(run));
        c_ = stop + 1;
        return true;
    }
    std::string& out = scratch_->unescaped;
    out.assign(c_, run);
    c_ = stop;
    return scanEscapedString(o);
}

// Takes one escape and the plain run after it per round, until the closing quote. On entry c_
// stands on the byte that ended the last run, and unescaped holds the text before it.
bool KVTJsonParser::scanEscapedString(doc::Node& o) {
    std::string& out = scratch_->unescaped;
    for (;;) {
        int ch = peek();
        if (ch == '"') {
            ++c_;
            o = doc::Node::string(keep(out.data(), out.size()), static_cast<std::uint32_t>(out.size()));
            return true;
        }
        if (ch == '\\') {
            ++c_;
            int e = peek();
            switch (e) {
            case '\\':
            case '/':
            case '"': out += static_cast<char>(e); break;
            case 'b': out += '\b'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'f': out += '\f'; break;
            case 'u': {
                ++c_;
                std::uint32_t cp;
                if (!scanUnicodeChar(cp)) {
                    fail(6, "Broken unicode character");
                    return false;
                }
                appendUTF8(out, cp);
                --c_;  // the step below moves past the last hex digit
                break;
            }
            default:
                failWithCode(8, "Illegal escape sequence '0x%x'", e == kEnd ? 0u : static_cast<unsigned>(e));
                return false;
            }
            ++c_;
            // A complete escape that ends the text gets code 11 here. Without this test the next
            // round would report a control character 0x0.
            if (c_ == end_) {
                fail(11, "Unexpected EOF while parsing string");
                return false;
            }
        } else {
            // a control character, or the end of the input
            failWithCode(5, "Unescaped control character '0x%x'", ch == kEnd ? 0u : static_cast<unsigned>(ch));
            return false;
        }
        const char* stop = scanRun(c_, end_);
        if (!stop) {
            invalidText_ = true;
            return false;
        }
        out.append(c_, static_cast<std::size_t>(stop - c_));
        c_ = stop;
    }
}

bool KVTJsonParser::scanUnicodeChar(std::uint32_t& x) {
    std::uint32_t hi;
    if (!scanHexQuad(hi)) {
        fail(6, "Missing hex quad");
        return false;
    }
    if (hi >= 0xD800 && hi < 0xDC00) {
        std::uint32_t lo;
        bool escape = peek() == '\\';
        if (escape) ++c_;
        bool u = escape && peek() == 'u';
        if (u) ++c_;
        if (!u || !scanHexQuad(lo)) {
            fail(6, "Missing low character in surrogate pair");
            return false;
        }
        if (lo < 0xDC00 || lo > 0xDFFF) {
            fail(6, "Invalid low surrogate char");
            return false;
        }
        hi = 0x10000 + ((hi - 0xD800) << 10) + (lo - 0xDC00);
    } else if (hi >= 0xDC00 && hi < 0xE000) {
        fail(6, "Invalid high character in surrogate pair");
        return false;
    }
    x = hi;
    return true;
}

// Takes exactly four digits in either case, so 00e9 gives 233 and a fifth digit is left as plain
// text. At the end of the text peek gives -1, which fits no range and fails.
bool KVTJsonParser::scanHexQuad(std::uint32_t& x) {
    x = 0;
    for (int i = 0; i < 4; ++i) {
        int ch = peek();
        int d = (ch >= '0' && ch <= '9')   ? ch - '0'
                : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10
                : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10
                                           : -1;
        if (d < 0) {
            fail(6, "Missing hex digit in quad");
            return false;
        }
        x = x * 16 + static_cast<std::uint32_t>(d);
        ++c_;
    }
    return true;
}

bool KVTJsonParser::scanNumber(doc::Node& o) {
    // Scanned with local pointers: the members would be written back on every digit.
    const char* const ns = c_;
    const char* p = c_;
    const char* const end = end_;
    auto digits = [&] { p += platform::skipDigits(p, end) - p; };
    auto failAt = [&](const char* text) {
        c_ = p;
        fail(2, text);
        return false;
    };
    // The first read needs no end test: scanValue comes here only after it has seen a minus or a
    // digit. The text is checked but never converted, so 1.0 stays 1.0 and no digit is lost to
    // rounding.
    if (*p == '-') ++p;
    // A leading 0 must stand alone: 0, -0 and 0.5 pass, 01 does not.
    if (p < end && *p == '0') {
        ++p;
        if (p < end && isDigit(*p)) return failAt("Leading 0 disallowed in number");
    } else if (p == end || !isDigit(*p)) {
        return failAt("No digits after initial minus");
    } else {
        digits();
    }
    if (p < end && *p == '.') {
        ++p;
        if (p == end || !isDigit(*p)) return failAt("No digits after decimal point");
        digits();
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '-' || *p == '+')) ++p;
        if (p == end || !isDigit(*p)) return failAt("No digits after exponent");
        digits();
    }
    c_ = p;
    o = doc::Node::string(keep(ns, static_cast<std::size_t>(p - ns)), static_cast<std::uint32_t>(p - ns));
    return true;
}
