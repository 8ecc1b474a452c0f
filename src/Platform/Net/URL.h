#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Core/Text.h"

namespace platform {

// ASCII letters folded to lower case; other bytes as they are (hosts, schemes,
// cookie domains and attribute names compare this way).
std::string asciiLower(std::string_view s);

// An absolute URL as RFC 3986 writes it. Parsing is strict, as the platform's
// URL type is: a character that may not stand in a URL (a space, quotes, angle
// brackets, braces, "|", "\", "^", "`", control or non-ASCII characters) or a
// "%" that does not start a two-digit hex escape makes the URL invalid.
class URL {
public:
    URL() = default;
    explicit URL(std::string_view text);

    static bool isValid(std::string_view text) { return URL(text).isValid(); }

    bool isValid() const { return valid_; }
    // The text as given.
    const std::string& string() const { return text_; }
    // Lower-cased.
    const std::string& scheme() const { return scheme_; }
    const std::string& userInfo() const { return userInfo_; }
    // Lower-cased; an IPv6 literal keeps its brackets.
    const std::string& host() const { return host_; }
    std::optional<int> port() const { return port_; }
    // The explicit port, else 80 for http and 443 for https, else -1.
    int effectivePort() const;
    // As written (still percent-encoded); empty when the URL has none.
    const std::string& path() const { return path_; }
    const std::optional<std::string>& query() const { return query_; }
    const std::optional<std::string>& fragment() const { return fragment_; }

    // An http or https URL with a host: what the HTTP transport can send.
    bool isHTTP() const;
    // Same scheme, host and port.
    bool sameOrigin(const URL& other) const;
    // The reference resolved against this URL (RFC 3986 section 5.2); an
    // invalid URL when either does not parse.
    URL resolve(std::string_view reference) const;
    // Path (at least "/") and query, as a request line carries them.
    std::string requestTarget() const;

    // Percent-encodes every byte except ASCII letters, digits, "-", ".", "_",
    // "~" and the characters in `keep`.
    static std::string percentEncode(std::string_view text, std::string_view keep = "");
    // Decodes every %XX; nullopt on a broken escape or when the result is not
    // valid UTF-8.
    static std::optional<std::string> percentDecode(std::string_view text);

private:
    bool parse(std::string_view text);

    bool valid_ = false;
    std::string text_;
    std::string scheme_;
    bool hasAuthority_ = false;
    std::string userInfo_;
    std::string host_;
    std::optional<int> port_;
    std::string path_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

} // namespace platform
