#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Core/Value.h"

namespace platform {

// Header fields in the order they were set; names compare case-insensitively.
class HTTPHeaders {
public:
    // Replaces the first field of that name in place and drops any others;
    // appends when there is none.
    void set(const std::string& name, const std::string& value);
    // Appends another field, even when one of that name exists.
    void add(const std::string& name, const std::string& value);
    // The first field of that name.
    std::optional<std::string> get(const std::string& name) const;
    std::vector<std::string> getAll(const std::string& name) const;
    bool contains(const std::string& name) const { return get(name).has_value(); }
    void remove(const std::string& name);
    const std::vector<std::pair<std::string, std::string>>& all() const { return fields_; }
    bool empty() const { return fields_.empty(); }
    std::size_t size() const { return fields_.size(); }

    static bool namesEqual(const std::string& a, const std::string& b);

private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

struct HTTPRequest {
    std::string method = "GET";
    std::string url;
    HTTPHeaders headers;
    std::optional<std::string> body;
    // Idle timeout: the request fails when nothing moves for this long.
    double timeoutSeconds = 60;
    // Send the shared cookie store's cookies and store the answer's.
    bool handleCookies = true;
};

struct HTTPError {
    enum class Kind { BadURL, TimedOut, CannotFindHost, CannotConnect, TLSFailure, TooManyRedirects, Cancelled, Other };
    Kind kind = Kind::Other;
    int code = 0; // the libcurl result code
    std::string description;
};

// An HTTP error status is an answer like any other; `error` is set only when
// no complete answer arrived.
struct HTTPResponse {
    int status = 0;
    HTTPHeaders headers;
    Bytes body;
    std::string finalURL;
    std::optional<HTTPError> error;
    bool ok() const { return !error; }
    std::string bodyText() const { return std::string(body.begin(), body.end()); }
};

// The HTTP stack on libcurl. TLS peer and host verification are always on;
// redirects are followed here, hop by hop, so each hop gets its own cookies
// and credentials never leave their origin. Nothing is cached.
class HTTPTransport {
public:
    static constexpr int kMaxRedirects = 16;

    // Synchronous; any thread may call it.
    static HTTPResponse perform(const HTTPRequest& request);

    // Reads the CA bundle ("http.caBundle") and the resolver overrides
    // ("http.resolve", "host:port:address") from platform::Configuration.
    static void configureFromConfiguration();
    // The same with explicit values; an empty bundle trusts the system's CAs.
    static void configure(const std::filesystem::path& caBundle, const std::vector<std::string>& resolve);
};

} // namespace platform
