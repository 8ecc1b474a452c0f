#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

// Links from outside the app, read leniently as they arrive: no part of one
// is trusted to be well formed.
namespace deeplink {

// The path decoded, the query as written.
struct Link {
    std::string text, scheme, host, path;
    std::optional<std::string> query;

    explicit Link(const std::string& url);

    // "/" first, then every non-empty segment.
    std::vector<std::string> pathComponents() const;
    std::string lastPathComponent() const;
    std::string pathWithoutSlashes() const;
    std::string withQuery(std::string id) const;
    // name=value pairs, each decoded ("+" stays as it is).
    std::vector<std::pair<std::string, std::string>> queryItems() const;
};

// "." and ".." would name another path on the server, and no id holds a
// control character (a NUL would cut it short on the way): such an id opens
// nothing.
bool refusedId(const std::string& id);

// The campaign report's screen name of a link; none for "todays-special"
// and unknown app-scheme hosts.
std::optional<std::string> campaignScreenName(const std::string& url);

} // namespace deeplink
