#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "Platform/Core/Value.h"
#include "Platform/Net/HTTP.h"

// What a finished request reports besides its parsed answer.
struct KVTURLResponse {
    int statusCode = 0;
    platform::HTTPHeaders headers;
    std::string url;
};

struct KVTError {
    std::string domain;
    long code = 0;
    std::string localizedDescription;
    // "Error Domain=%@ Code=%ld \"%@\"", as errors print themselves.
    std::string description() const;
};

// (response, parsed answer with numbers kept, error); always on the main run loop.
using KVTNetworkCompletion = std::function<void(const std::optional<KVTURLResponse>& response,
                                                const platform::Value& responseObject,
                                                const std::optional<KVTError>& error)>;

// The API server's form, JSON and file-download client, and the common headers.
class KVTNetworkingManager {
public:
    static std::string appVersionNumber();
    // A nil path does nothing and never completes.
    static void request(const std::optional<std::string>& path, const std::string& method,
                        const platform::Value& parameters, bool isSecure, bool isAjax, KVTNetworkCompletion completion);
    static void postWithJSON(const std::string& path, const platform::Value& parameters,
                             KVTNetworkCompletion completion);
    static bool containsCustomHeaders(const platform::HTTPRequest& request);
    static std::string returnUserAgent();
    static platform::HTTPRequest& updateGlobalHeader(platform::HTTPRequest& request);
    static platform::HTTPRequest& updateAjaxHeader(platform::HTTPRequest& request);
    static platform::HTTPRequest& updateJsonHeader(platform::HTTPRequest& request);
    // The block gets the destination file, or nullopt when the download failed.
    static void requestFile(const std::string& url, const std::filesystem::path& cacheDirectory,
                            const std::string& fileName,
                            std::function<void(const std::optional<std::filesystem::path>&)> block);
    static std::string getKVTCapabilites();
    // Reads "navigator.userAgent" now; main thread only.
    static std::string getUserAgent();
    static std::optional<std::string> getAPIServer();

    // The process-wide user agent; filled at will-finish-launching.
    static std::string sharedUserAgent();
    static void setSharedUserAgent(const std::string& userAgent);

    // Whether the device can pay with the supported card networks; the
    // payment subsystem installs its check at start-up (none: not allowed).
    static void setApplePayAllowedCheck(std::function<bool()> check);
    // How "navigator.userAgent" is read; the UI layer installs its web view.
    static void setUserAgentReader(std::function<std::string()> reader);
    // Blocks until every request already sent has finished on the client's
    // queue (its completion is then posted to the main loop).
    static void waitUntilAllRequestsAreFinished();
    // The same for at most `seconds`; whether they had finished.
    static bool waitUntilAllRequestsAreFinished(double seconds);

    // Seconds the form serializer waits by default.
    static constexpr double kDefaultTimeout = 60;
    static constexpr double kJSONTimeout = 300;
};

// Maps a transport failure to the platform's URL-loading error.
KVTError errorFromTransport(const platform::HTTPError& error);
// An answer whose reading ran out of memory: its request fails with this.
KVTError answerTooLargeError();
