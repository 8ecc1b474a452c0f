/*
 * Splits URL text into components, checks them character by character, resolves relative
 * references and percent-encodes or decodes strings. The constructor runs parse, which uses split
 * and validComponent to fill the members and yields valid_. Resolving works on text again: it
 * splits the base's original text and the reference, merges the parts, and parses the composed
 * result as a new URL. Parsing lower-cases only scheme and host; it leaves escapes and dot
 * segments as written, and only resolve removes the latter.
 */
#include "Platform/Net/URL.h"

#include <cctype>
#include <cstdint>
#include <vector>

namespace platform {

namespace {

// The cast matters: isxdigit has undefined behaviour for a negative char, which a byte of 0x80 or
// above is where char is signed.
bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Both the validator and percentEncode rely on this set, so widening it changes what parses as
// well as what gets escaped.
bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isSubDelim(char c) {
    switch (c) {
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',': case ';': case '=':
        return true;
    default:
        return false;
    }
}

// Every character may stand in a URL and every "%" starts an escape.
// `extra` lists delimiters allowed in this component beyond pchar.
bool validComponent(std::string_view s, std::string_view extra) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '%') {
            // Both hex digits must lie inside this component: "%4" at its end fails even when more
            // URL text follows.
            if (i + 2 >= s.size() || !isHex(s[i + 1]) || !isHex(s[i + 2])) return false;
            i += 2;
            continue;
        }
        if (isUnreserved(c) || isSubDelim(c) || c == ':' || c == '@') continue;
        if (extra.find(c) != std::string_view::npos) continue;
        return false;
    }
    return true;
}

// The five components of RFC 3986 appendix B.
struct Parts {
    // An absent part differs from an empty one: "a?" has an empty query and "a" has none, so
    // compose can put back exactly the delimiters that were there.
    std::optional<std::string> scheme;
    std::optional<std::string> authority;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

// Only cuts at delimiters and never fails; judging the pieces is left to parse. Joining them with
// compose gives the input back.
Parts split(std::string_view s) {
    Parts p;
    std::size_t i = 0;
    // A colon ends a scheme only when it comes before any "/", "?" or "#". So "a/b:c" is all path,
    // and a leading colon stays in the path too.
    std::size_t colon = s.find_first_of(":/?#");
    if (colon != std::string_view::npos && colon > 0 && s[colon] == ':') {
        p.scheme = std::string(s.substr(0, colon));
        i = colon + 1;
    }
    if (s.substr(i, 2) == "//") {
        std::size_t end = s.find_first_of("/?#", i + 2);
        if (end == std::string_view::npos) end = s.size();
        p.authority = std::string(s.substr(i + 2, end - i - 2));
        i = end;
    }
    std::size_t end = s.find_first_of("?#", i);
    if (end == std::string_view::npos) end = s.size();
    p.path = std::string(s.substr(i, end - i));
    i = end;
    if (i < s.size() && s[i] == '?') {
        end = s.find('#', i);
        if (end == std::string_view::npos) end = s.size();
        p.query = std::string(s.substr(i + 1, end - i - 1));
        i = end;
    }
    if (i < s.size() && s[i] == '#') p.fragment = std::string(s.substr(i + 1));
    return p;
}

// Moves one segment at a time, with its leading slash, from input to output. For "/a/b/../c" the
// output grows to "/a/b", "/../" cuts it back to "/a" and leaves "/c", giving "/a/c". Each pass
// shortens the input, so the loop ends.
std::string removeDotSegments(std::string input) {
    std::string output;
    while (!input.empty()) {
        if (input.rfind("../", 0) == 0) {
            input.erase(0, 3);
        } else if (input.rfind("./", 0) == 0) {
            input.erase(0, 2);
        } else if (input.rfind("/./", 0) == 0) {
            input.replace(0, 3, "/");
        } else if (input == "/.") {
            input = "/";
        } else if (input.rfind("/../", 0) == 0 || input == "/..") {
            input = input == "/.." ? "/" : input.substr(3);
            auto slash = output.rfind('/');
            // With no slash left the output is emptied, so surplus ".." segments stop at the root:
            // "/../x" gives "/x".
            output.erase(slash == std::string::npos ? 0 : slash);
        } else if (input == "." || input == "..") {
            input.clear();
        } else {
            std::size_t next = input.find('/', input[0] == '/' ? 1 : 0);
            if (next == std::string::npos) next = input.size();
            output += input.substr(0, next);
            input.erase(0, next);
        }
    }
    return output;
}

std::string compose(const Parts& p) {
    std::string out;
    if (p.scheme) out += *p.scheme + ":";
    if (p.authority) out += "//" + *p.authority;
    out += p.path;
    if (p.query) out += "?" + *p.query;
    if (p.fragment) out += "#" + *p.fragment;
    return out;
}

} // namespace

// Touches A to Z alone, whatever the locale; other bytes, UTF-8 sequences included, pass through.
std::string asciiLower(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// When parse fails partway, members set before the failure keep their values, so valid_ has to be
// checked before they are relied on.
URL::URL(std::string_view text) : text_(text) { valid_ = parse(text); }

bool URL::parse(std::string_view text) {
    Parts p = split(text);
    if (!p.scheme || p.scheme->empty() || !isAlpha((*p.scheme)[0])) return false;
    for (char c : *p.scheme)
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return false;
    scheme_ = asciiLower(*p.scheme);

    if (p.authority) {
        hasAuthority_ = true;
        std::string_view auth = *p.authority;
        // The last "@" ends the user info, so the host is always what follows it, even if the user
        // info holds an "@" itself.
        auto at = auth.rfind('@');
        if (at != std::string_view::npos) {
            userInfo_ = std::string(auth.substr(0, at));
            if (!validComponent(userInfo_, "")) return false;
            auth.remove_prefix(at + 1);
        }
        std::string_view hostPart = auth;
        std::string_view portPart;
        bool hasPort = false;
        if (!auth.empty() && auth[0] == '[') {
            auto close = auth.find(']');
            if (close == std::string_view::npos) return false;
            // The brackets stay part of the host, and the colons within them are not taken for a
            // port: "[::1]:8080" gives host "[::1]" and port 8080.
            hostPart = auth.substr(0, close + 1);
            for (char c : hostPart.substr(1, hostPart.size() - 2))
                if (!isHex(c) && c != ':' && c != '.') return false;
            auto rest = auth.substr(close + 1);
            if (!rest.empty()) {
                if (rest[0] != ':') return false;
                portPart = rest.substr(1);
                hasPort = true;
            }
        } else {
            auto colon = auth.rfind(':');
            if (colon != std::string_view::npos) {
                hostPart = auth.substr(0, colon);
                portPart = auth.substr(colon + 1);
                hasPort = true;
            }
            // The port was cut at the last colon, so one still in the host, as in "a:b:80", makes
            // the URL invalid.
            if (!validComponent(hostPart, "") || hostPart.find_first_of(":@") != std::string_view::npos) return false;
        }
        host_ = asciiLower(hostPart);
        if (hasPort && !portPart.empty()) {
            // Five digits at most keep the sum within 99999, so the int cannot overflow before the
            // range check.
            if (portPart.size() > 5) return false;
            int port = 0;
            for (char c : portPart) {
                if (!isDigit(c)) return false;
                port = port * 10 + (c - '0');
            }
            if (port > 65535) return false;
            port_ = port;
        }
    }
    if (!validComponent(p.path, "/")) return false;
    path_ = p.path;
    if (p.query) {
        if (!validComponent(*p.query, "/?")) return false;
        query_ = p.query;
    }
    if (p.fragment) {
        if (!validComponent(*p.fragment, "/?")) return false;
        fragment_ = p.fragment;
    }
    return true;
}

// Yields -1 when no port is given and the scheme has no default here.
int URL::effectivePort() const {
    if (port_) return *port_;
    if (scheme_ == "http") return 80;
    if (scheme_ == "https") return 443;
    return -1;
}

bool URL::isHTTP() const { return valid_ && (scheme_ == "http" || scheme_ == "https") && !host_.empty(); }

bool URL::sameOrigin(const URL& other) const {
    return valid_ && other.valid_ && scheme_ == other.scheme_ && host_ == other.host_ &&
           effectivePort() == other.effectivePort();
}

std::string URL::requestTarget() const {
    std::string out = path_.empty() ? "/" : path_;
    if (query_) out += "?" + *query_;
    return out;
}

// The reference's first present component decides how much of the base is kept. The result is
// parsed afresh, so it can be invalid even though the base is valid.
URL URL::resolve(std::string_view reference) const {
    if (!valid_) return URL();
    Parts base = split(text_);
    Parts r = split(reference);
    Parts t;
    if (r.scheme) {
        t.scheme = r.scheme;
        t.authority = r.authority;
        t.path = removeDotSegments(r.path);
        t.query = r.query;
    } else {
        if (r.authority) {
            t.authority = r.authority;
            t.path = removeDotSegments(r.path);
            t.query = r.query;
        } else {
            if (r.path.empty()) {
                t.path = base.path;
                // An empty reference or a bare fragment keeps the base's query; "?x" replaces it
                // while keeping the path.
                t.query = r.query ? r.query : base.query;
            } else {
                if (r.path[0] == '/') {
                    t.path = removeDotSegments(r.path);
                } else {
                    std::string merged;
                    if (base.authority && base.path.empty()) {
                        merged = "/" + r.path;
                    } else {
                        auto slash = base.path.rfind('/');
                        // Drops the base's last segment but keeps its slash: "/a/b" with "c" gives
                        // "/a/c".
                        merged = (slash == std::string::npos ? "" : base.path.substr(0, slash + 1)) + r.path;
                    }
                    t.path = removeDotSegments(merged);
                }
                t.query = r.query;
            }
            t.authority = base.authority;
        }
        t.scheme = base.scheme;
    }
    // The base's fragment is never inherited, even by an empty reference.
    t.fragment = r.fragment;
    return URL(compose(t));
}

std::string URL::percentEncode(std::string_view text, std::string_view keep) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Bytes of 0x80 and above are escaped even if listed in `keep`. A "%" becomes "%25" unless
        // kept, so encoding twice escapes twice.
        if (isUnreserved(c) || (keep.find(c) != std::string_view::npos && static_cast<unsigned char>(c) < 0x80)) {
            out += c;
        } else {
            unsigned char b = static_cast<unsigned char>(c);
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0xF];
        }
    }
    return out;
}

// Gives nullopt for a broken escape or a result that isValidUTF8 rejects. A "+" stays a plus, not
// a space.
std::optional<std::string> URL::percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return std::nullopt;
        auto val = [](char c) { return isDigit(c) ? c - '0' : (std::tolower(static_cast<unsigned char>(c)) - 'a' + 10); };
        out += static_cast<char>(val(text[i + 1]) * 16 + val(text[i + 2]));
        i += 2;
    }
    // Checked on the whole result, since one character may span several escapes, as "%C3%A9" does.
    if (!isValidUTF8(out)) return std::nullopt;
    return out;
}

} // namespace platform
