/*
 * Decodes character references, strips or folds characters outside ASCII, and runs small tests and
 * conversions on strings and link types. The text cleaners leave their input alone and return a
 * new string, while convertObjectForKey changes the dictionary it is given. The only shared state
 * is the replacement table, built at first use and read-only afterwards. Where whole characters
 * matter, ICU's UTF-8 macros step through the bytes; elsewhere single bytes are enough.
 */
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <limits>
#include <vector>

#include "Foundation/Helpers.h"

namespace {

// One step of the reference decoding: both references give the same text.
struct Replacement {
    // Searched before `named`. It can also hold a second named reference, as in the row for the
    // curly double quotes.
    std::string decimal;
    std::string named;
    std::string by;
};

std::string utf8Of(UChar32 c) {
    char buf[U8_MAX_LENGTH];
    int32_t len = 0;
    // The macro does not check the buffer, which is why it has room for the longest UTF-8
    // sequence. U+00E9 becomes the two bytes C3 A9.
    U8_APPEND_UNSAFE(buf, len, c);
    return std::string(buf, static_cast<std::size_t>(len));
}

// Row order is part of the result, because each row works on what the earlier ones left.
// "&amp;lt;" becomes "&lt;" at the ampersand row and "<" at a later one, while "&amp;quot;" stops
// at "&quot;" since the quote row has already run.
std::vector<Replacement> buildReplacements() {
    std::vector<Replacement> rows = {
        {"&#34;", "&quot;", "'"},
        {"&rdquo;", "&ldquo;", "\""},
        {"&#39;", "&apos;", "'"},
        {"&#38;", "&amp;", "&"},
        {"&#45;", "&ndash;", "-"},
        {"&#60;", "&lt;", "<"},
        {"&#62;", "&gt;", ">"},
        {"&#153;", "&trade;", "\u2122"},
        {"&#160;", "&nbsp;", " "},
    };
    auto latin1 = [&](int code, const char* name) {
        rows.push_back({"&#" + std::to_string(code) + ";", std::string("&") + name + ";", utf8Of(code)});
    };
    const char* first[] = {"iexcl", "cent", "pound", "curren", "yen", "brvbar",
                           "sect",  "uml",  "copy",  "ordf",   "laquo", "not"};
    // Covers codes 161 to 172; 173 follows by hand because it turns into a space, not into its own
    // character.
    for (int i = 0; i < 12; ++i) latin1(161 + i, first[i]);
    rows.push_back({"&#173;", "&shy;", " "});

    // The codes must be added in the order of `names`, as the two are paired by index: 174 to 191
    // fill places 0 to 17, 215 and 247 places 18 and 19, and 192 starts at place 20. The assertion
    // below counts the names only.
    std::vector<int> codes;
    for (int c = 174; c <= 191; ++c) codes.push_back(c);
    codes.push_back(215);
    codes.push_back(247);
    for (int c = 192; c <= 214; ++c) codes.push_back(c);
    for (int c = 216; c <= 246; ++c) codes.push_back(c);
    for (int c = 248; c <= 255; ++c) codes.push_back(c);
    const char* names[] = {
        "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",  "para",   "middot", "cedil",
        "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "times",  "divide", "Agrave", "Aacute",
        "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave",
        "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "Oslash",
        "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde",
        "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",
        "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "oslash", "ugrave", "uacute",
        "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};
    static_assert(std::size(names) == 82);
    for (std::size_t i = 0; i < codes.size(); ++i) latin1(codes[i], names[i]);
    return rows;
}

const std::vector<Replacement>& replacements() {
    // Built once even when several threads arrive together, as the language guarantees for a local
    // static.
    static const std::vector<Replacement> rows = buildReplacements();
    return rows;
}

// Every occurrence at once, left to right; replaced text is not searched again.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    // `from` must not be empty: it would match at `start` forever and the loop would never end.
    std::size_t pos = text.find(from);
    if (pos == std::string::npos) return;
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    while (pos != std::string::npos) {
        out.append(text, start, pos - start);
        out.append(to);
        start = pos + from.size();
        pos = text.find(from, start);
    }
    out.append(text, start, std::string::npos);
    text.swap(out);
}

// The folded letter for U+00C0..U+00FF, or 0 when the letter is not folded
// ("." marks the letters that only the last step removes).
char foldedLatin1(UChar32 c) {
    // Indexed by the distance from U+00C0: U+00E9 is at place 41, an 'e', and U+00C7 at place 7, a
    // '.'.
    static constexpr std::string_view kFold = "AAAAAA..EEEEIIII"  // U+00C0
                                              ".NOOOOO.OUUUUY.."  // U+00D0
                                              "aaaaaa..eeeeiiii"  // U+00E0
                                              ".nooooo.ouuuuy.y"; // U+00F0
    static_assert(kFold.size() == 64);
    if (c < 0xC0 || c > 0xFF) return 0;
    char folded = kFold[static_cast<std::size_t>(c - 0xC0)];
    return folded == '.' ? 0 : folded;
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

} // namespace

std::string Helpers::decodeSpecialCharacters(std::string_view text) {
    std::string out(text);
    // A reference needs both characters, so text lacking either returns unchanged without touching
    // the table.
    if (text.find('&') == std::string_view::npos || text.find(';') == std::string_view::npos) return out;
    for (const auto& row : replacements()) {
        // Every reference starts with "&": once none is left nothing can match.
        if (out.find('&') == std::string::npos) break;
        replaceAll(out, row.decimal, row.by);
        replaceAll(out, row.named, row.by);
    }
    return out;
}

std::string Helpers::removeSpecialCharacters(std::string_view text) {
    // Removing ":", folding the accented letters and dropping what is left
    // above ASCII, in one pass: no step can make a match for another.
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if (byte != ':') out.push_back(static_cast<char>(byte));
            ++i;
            continue;
        }
        UChar32 c = 0;
        int32_t at = static_cast<int32_t>(i);
        // The macro moves past at least one byte and gives a negative value for malformed input,
        // which foldedLatin1 turns into 0. Bad bytes are thus dropped and the loop still ends.
        // "Café: ñ" comes out as "Cafe n".
        U8_NEXT(text.data(), at, static_cast<int32_t>(text.size()), c);
        i = static_cast<std::size_t>(at);
        if (char folded = foldedLatin1(c)) out.push_back(folded);
    }
    return out;
}

// Unlike removeSpecialCharacters this folds nothing and keeps the colon: "Café:" becomes "Caf:".
std::string Helpers::stripSpecialCharsFrom(std::string_view text) {
    // Every byte of a non-ASCII character in UTF-8 is 0x80 or above.
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x80) out.push_back(c);
    return out;
}

std::string Helpers::returnAlphaNumeric(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    int32_t i = 0;
    const auto length = static_cast<int32_t>(text.size());
    while (i < length) {
        int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(text.data(), i, length, c);
        if (c < 0) continue; // not UTF-8: not a character of the set
        // Marks are kept beside letters and numbers so that a combining accent stays with its
        // letter. Spaces and punctuation go: "Zoë 2!" becomes "Zoë2".
        if (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK))
            out.append(text.data() + start, static_cast<std::size_t>(i - start));
    }
    return out;
}

bool Helpers::URLContainsHttpScheme(std::string_view text) {
    return text.starts_with("http:") || text.starts_with("https:");
}

bool Helpers::isLinkTypeSupported(std::string_view linkType) {
    // The size must equal the number of names: a larger one would leave empty entries, and an
    // empty link type would then count as supported.
    static constexpr std::array<std::string_view, 18> kSupported = {
        "Inbox", "Article", "DealsList", "FeaturePage", "InlineWebView", "Panel",        "Product",
        "ProductList", "ROAList", "Content", "Url", "Video", "WebView", "WebViewPopup", "Watch",
        "ProgramGuide", "ShopTheShow", "ContentPage"};
    if (linkType == "ManageShowReminders") return !isAnIpad();
    for (auto type : kSupported)
        if (type == linkType) return true;
    return false;
}

void Helpers::convertObjectForKey(std::string_view key, platform::Value& dict) {
    platform::Value child = dict.objectForKey(key);
    // A lone dictionary becomes an array of one, so readers can expect a list. Other values stay,
    // which makes a second call change nothing.
    if (child.isDictionary()) dict.setObject(std::string(key), platform::Value::array({child}));
}

std::string Helpers::trimLeadingWhiteSpaceFromString(std::string_view text) {
    std::size_t n = 0;
    while (n < text.size() && text[n] == ' ') ++n;
    return std::string(text.substr(n));
}

bool Helpers::doesStringA(std::string_view a, std::string_view b) {
    // find reports an empty `b` at position 0, so that case is ruled out first.
    return !b.empty() && a.find(b) != std::string_view::npos;
}

std::uint32_t Helpers::hexString2int(std::string_view text) {
    // As the platform's scanner reads it: leading white space, an optional
    // "0x", then hexadecimal digits; too large a number gives the maximum.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    // The prefix is skipped only when a digit follows it: "0x1F" gives 31, while "0xZ" is read as
    // the single digit 0.
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        isHexDigit(text[i + 2]))
        i += 2;
    std::uint64_t value = 0;
    for (; i < text.size() && isHexDigit(text[i]); ++i) {
        char c = text[i];
        unsigned digit = c <= '9' ? unsigned(c - '0') : unsigned((c | 0x20) - 'a' + 10);
        value = value * 16 + digit;
        // Holding the value at 2^32 marks it as too large and keeps long input from overflowing 64
        // bits. Another digit only pushes it above the limit again, so "1FFFFFFFF" ends at the
        // maximum.
        if (value > std::numeric_limits<std::uint32_t>::max()) value = std::uint64_t{1} << 32;
    }
    return value > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                              : static_cast<std::uint32_t>(value);
}
