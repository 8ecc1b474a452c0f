/*
 * Builds a product card from its dictionary and derives a slug from the card's product link. The
 * base class reads the fields, then the image link's uri is rewritten for the grid. The slug is
 * worked out anew on each call, by helpers that split the link's text into path components.
 */
#include "Model/KVTProducts.h"

#include <cctype>
#include <vector>

#include "Foundation/Helpers.h"

namespace {

// Gives -1 for a character that is no hex digit; percentDecoded relies on this to leave a
// malformed escape as it stands.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Works byte by byte: "%41" becomes "A", while "%zz", or a "%" with fewer than two characters
// after it, is copied unchanged.
std::string percentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = hexDigit(text[i + 1]), lo = hexDigit(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Characters a URL may not carry unescaped; such text makes no URL.
bool isURLCharacter(unsigned char c) {
    // Rules out control characters, the space and every non-ASCII byte, so a link with raw UTF-8
    // letters gives no components.
    if (c <= 0x20 || c >= 0x7f) return false;
    switch (c) {
    case '"': case '<': case '>': case '\\': case '^': case '`': case '{': case '|': case '}': return false;
    default: return true;
    }
}

// Path components as the platform's URLs give them: the root "/" of an
// absolute path first, then each non-empty segment, percent-decoded.
std::optional<std::vector<std::string>> pathComponents(std::string_view url) {
    for (unsigned char c : url)
        if (!isURLCharacter(c)) return std::nullopt;
    std::string_view rest = url;
    // Scheme.
    auto colon = rest.find(':');
    // In "/a:b" the text before the colon holds a "/", which no scheme may, so nothing is cut off
    // there.
    if (colon != std::string_view::npos && colon > 0) {
        bool scheme = true;
        for (std::size_t i = 0; i < colon; ++i) {
            char c = rest[i];
            bool ok = std::isalpha(static_cast<unsigned char>(c)) ||
                      (i > 0 && (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'));
            if (!ok) scheme = false;
        }
        if (scheme) rest.remove_prefix(colon + 1);
    }
    // Authority.
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        auto end = rest.find_first_of("/?#");
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    }
    auto end = rest.find_first_of("?#");
    std::string_view path = rest.substr(0, end);
    std::vector<std::string> components;
    if (path.starts_with("/")) components.push_back("/");
    std::size_t start = 0;
    while (start <= path.size()) {
        auto slash = path.find('/', start);
        auto segment = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        // Decoding comes after the split, so an escaped "%2F" stays inside its segment instead of
        // dividing it.
        if (!segment.empty()) components.push_back(percentDecoded(segment));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return components;
}

} // namespace

KVTProducts& KVTProducts::initWithDictionary(const platform::Value& dict) {
    // Has to run first, since it fills the imageLink that is changed below.
    KVTModel::initWithDictionary(dict);
    // A card without an image link keeps no uri, so the placeholder image shows.
    if (dict.isDictionary() && imageLink && imageLink->uri)
        imageLink->uri = Helpers::imageWithUrl(imageLink->uri, "prodGrid");
    return *this;
}

std::string KVTProducts::getSlug() const {
    if (!productLink || !productLink->uri) return "slug";
    auto components = pathComponents(*productLink->uri);
    if (!components || components->size() < 2) return "slug";
    return (*components)[components->size() - 2];
}
