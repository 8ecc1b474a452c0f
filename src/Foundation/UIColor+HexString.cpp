/*
 * Turns hex text into opaque colours along two paths that share the same ICU conversion and number
 * scan. The strict path trims, removes a prefix and falls back to red; the lenient one masks
 * whatever number it reads.
 */
#include "Foundation/UIColor+HexString.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "Foundation/Helpers.h"

namespace {

// Separators go by Unicode category, so a no-break space is trimmed too.
bool isWhiteSpaceOrNewline(UChar c) {
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85) return true;
    auto type = u_charType(c);
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

icu::UnicodeString fromUtf8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::uint32_t scanHex(const icu::UnicodeString& text) {
    std::string utf8;
    text.toUTF8String(utf8);
    return Helpers::hexString2int(utf8);
}

platform::Color rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return platform::Color::rgba(r / 255.0, g / 255.0, b / 255.0, 1.0);
}

} // namespace

// " 0x00a3e0 " is trimmed and upper-cased to "0X00A3E0", loses its prefix and gives 0, 163, 224.
platform::Color UIColor::colorWithHexString(std::string_view text) {
    icu::UnicodeString s = fromUtf8(text);
    int32_t start = 0, end = s.length();
    while (start < end && isWhiteSpaceOrNewline(s.charAt(start))) ++start;
    while (end > start && isWhiteSpaceOrNewline(s.charAt(end - 1))) --end;
    s.retainBetween(start, end);
    // The root locale keeps the result independent of the device's language, and upper case lets
    // one test match both "0x" and "0X".
    s.toUpper(icu::Locale::getRoot());
    if (s.length() >= 6) {
        if (s.startsWith(icu::UnicodeString(u"0X"))) s.remove(0, 2);
        if (s.startsWith(icu::UnicodeString(u"#"))) s.remove(0, 1);
    }
    if (s.length() != 6) return platform::Color::red_();
    return rgb(scanHex(s.tempSubString(0, 2)), scanHex(s.tempSubString(2, 2)), scanHex(s.tempSubString(4, 2)));
}

platform::Color UIColor::colorFromHexString(std::string_view text) {
    icu::UnicodeString s = fromUtf8(text);
    if (s.indexOf(u'#') < 0) s.insert(0, u'#');
    s.toUpper(icu::Locale::getRoot());
    // The first character is dropped unchecked. Short forms are not expanded: "#FFF" is 0x000FFF,
    // giving 0, 15, 255.
    std::uint32_t value = scanHex(s.tempSubString(1));
    return rgb((value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff);
}

platform::Color UIColor::KVTBlueColor() { return colorWithHexString("#00a3e0"); }
platform::Color UIColor::KVTTextLabelColor() { return colorWithHexString("#333333"); }
platform::Color UIColor::KVTBorderColor() { return colorWithHexString("#979797"); }
platform::Color UIColor::grayBackgroundColor() { return platform::Color::rgba(244 / 255.0, 244 / 255.0, 244 / 255.0, 1.0); }
