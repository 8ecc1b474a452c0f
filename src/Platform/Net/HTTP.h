#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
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
    // Continues the last field's value (a folded line), in place.
    void appendToLast(std::string_view text);
    const std::vector<std::pair<std::string, std::string>>& all() const { return fields_; }
    bool empty() const { return fields_.empty(); }
    std::size_t size() const { return fields_.size(); }

    static bool namesEqual(const std::string& a, const std::string& b);

private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

// Reads an answer's header block line by line as it arrives: status lines
// (an interim answer's fields are dropped by the next), fields, and folded
// continuation lines, joined in place.
class HTTPHeaderReader {
public:
    // False once the block has grown past HTTPTransport::kMaxHeaderBytes.
    bool addLine(std::string_view line);
    int status() const { return status_; }
    // The final answer's block has ended (its blank line came).
    bool complete() const { return complete_; }
    const HTTPHeaders& headers() const { return headers_; }
    HTTPHeaders takeHeaders() { return std::move(headers_); }

private:
    HTTPHeaders headers_;
    int status_ = 0;
    std::size_t bytes_ = 0;
    bool complete_ = false;
};

struct HTTPRequest {
    std::string method = "GET";
    std::string url;
    HTTPHeaders headers;
    std::optional<std::string> body;
    // The request fails when nothing moves for this long, and also when the
    // whole exchange, redirects included, has not finished within it.
    double timeoutSeconds = 60;
    // Send the shared cookie store's cookies and store the answer's.
    bool handleCookies = true;
    // A redirect to another origin ends the request as failed (forms that
    // carry credentials follow none).
    bool redirectsStayInOrigin = false;
    // Set (from any thread) to end the transfer as cancelled.
    std::shared_ptr<const std::atomic<bool>> cancel;
    // A GET sent for what it does rather than for its answer (a tag, a
    // pixel): stopping the reads leaves it running.
    bool sentForEffect = false;
};

struct HTTPError {
    enum class Kind {
        BadURL,
        TimedOut,
        CannotFindHost,
        CannotConnect,
        TLSFailure,
        TooManyRedirects,
        Cancelled,
        TooLarge,
        Other
    };
    Kind kind = Kind::Other;
    int code = 0; // the libcurl result code
    std::string description;
};

// An HTTP error status is an answer like any other; `error` is set only when
// no complete answer arrived, or one that carries nothing: a 101 the request
// never asked for, a redirect without a Location, a 304 to a request that was
// not conditional.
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
// and credentials never leave their origin. Every transfer runs on one
// transfer thread that keeps the connections open for reuse; nothing else is
// cached. Any thread may send.
class HTTPTransport {
public:
    static constexpr int kMaxRedirects = 16;
    // Default cap of one answer's body, counted after decompression.
    static constexpr std::size_t kDefaultMaxResponseBytes = 32u * 1024 * 1024;
    // Cap of one answer's header block.
    static constexpr std::size_t kMaxHeaderBytes = 128u * 1024;
    // Cap of one header line, libcurl's own (fixed when it was built).
    static constexpr std::size_t kMaxHeaderLineBytes = 100u * 1024;

    // Synchronous; any thread may call it.
    static HTTPResponse perform(const HTTPRequest& request);
    // Sets a request's cancel flag (any thread); a transfer under way ends at
    // once rather than at its next check, and gives its connection up.
    static void cancel(std::atomic<bool>& flag);
    // For the process's exit: transfers under way end as cancelled and new
    // ones fail at once.
    static void stopForExit();
    // For the end of a run, once what the app owes its servers had its time:
    // every transfer ends as at the process's exit, reads and writes alike,
    // until false lets them through again.
    static void setAllStopped(bool stopped);
    // A write (any request that is not a read) that stopping everything
    // ended before its answer came, or refused: its method and URL as the
    // caller sent it (not a redirect's), the URL without credentials, query
    // or fragment, which may carry secrets.
    struct CutWrite {
        std::string method;
        std::string url;
        // Some of it left for the server, which may have acted on it: a byte
        // of the request was written, or a redirect had answered it. False
        // when none of it ever left.
        bool sent = false;
    };
    // The writes cut since the last call, oldest first.
    static std::vector<CutWrite> takeCutWrites();
    // For the end of a run, when no answer will be read any more: GET and
    // HEAD requests under way end as cancelled and new ones fail at once,
    // unless sent for their effect; requests of other methods go on. False
    // lets reads through again.
    static void setReadsStopped(bool stopped);

    // Reads the CA bundle ("http.caBundle"), the resolver overrides
    // ("http.resolve", "host:port:address"), the body cap
    // ("http.maxResponseBytes") and whether only the hosts of the resolver
    // list may be reached ("http.onlyListedHosts") from platform::Configuration.
    static void configureFromConfiguration();
    // The CA bundle and resolver list alone; an empty bundle trusts the system's CAs.
    static void configure(const std::filesystem::path& caBundle, const std::vector<std::string>& resolve);

    // Tests: the piece of an answer (a header line, a run of body bytes)
    // stored after `stores` others fails as if memory had run out; a negative
    // count fails none.
    static void failAnswerStoreAfter(int stores);
    // Tests: libcurl's own allocations of `bytes` or more fail as if memory
    // had run out; 0 fails none.
    static void failLibraryAllocationsOf(std::size_t bytes);
};

} // namespace platform
