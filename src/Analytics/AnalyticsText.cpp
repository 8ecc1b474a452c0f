/*
 * Converts UTF-8 to ICU strings and back for case work, and splits text on raw bytes.
 */
#include "Analytics/AnalyticsText.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace analyticstext {

namespace {
icu::UnicodeString fromUTF8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}
std::string toUTF8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}
} // namespace

// The root locale keeps the result independent of the user's language; under Turkish rules "I"
// would become a dotless i and no longer match plain tag names.
std::string lowercase(std::string_view text) { return toUTF8(fromUTF8(text).toLower(icu::Locale::getRoot())); }

std::string uppercase(std::string_view text) { return toUTF8(fromUTF8(text).toUpper(icu::Locale::getRoot())); }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return fromUTF8(a).caseCompare(fromUTF8(b), U_FOLD_CASE_DEFAULT) == 0;
}

std::vector<std::string> split(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    if (separator.empty()) {
        parts.emplace_back(text);
        return parts;
    }
    std::size_t start = 0;
    // Leaves only through the branch that finds no further separator, so there is always one part
    // more than separators: "a-" gives "a" and "", and empty text gives one empty part.
    while (true) {
        auto at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

std::string orNull(const std::optional<std::string>& text) { return text ? *text : "(null)"; }

} // namespace analyticstext
