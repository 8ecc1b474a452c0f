#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Foundation/KVTNetworkingManager.h"
#include "Platform/Core/Value.h"
#include "Platform/Net/HTTP.h"

// The account module's own road to the site API: one form exchange with the
// module's header set, 2xx only, JSON answers. No state.
class NetworkingManager {
public:
    NetworkingManager() = delete;

    enum class ParameterEncoding { Form };

    // (object, none), (array of objects, none), (none, error) or (none, none);
    // "none" for the JSON is a nil value. Always on the main run loop.
    using Completion = std::function<void(const platform::Value& json, const std::optional<KVTError>& error)>;

    // base + path with every "http:" made "https:"; the exchange gives up after
    // "account.requestTimeoutSeconds" (default 60) of silence.
    static void performRequest(const std::string& base, const std::string& method, const std::string& path,
                               const platform::Value& parameters, ParameterEncoding encoding, bool isXHR,
                               Completion completion);

    static platform::HTTPHeaders buildAppHeaders(bool isXHR);
    static std::string shortVersionString();

    // The request performRequest would send (no I/O).
    static platform::HTTPRequest makeRequest(const std::string& base, const std::string& method,
                                             const std::string& path, const platform::Value& parameters, bool isXHR);
    // The result pair of one finished exchange.
    static std::pair<platform::Value, std::optional<KVTError>> resultPair(const platform::HTTPResponse& response);
    // Fields sorted by name, "application/x-www-form-urlencoded" in UTF-8.
    static std::string formBody(const platform::Value& parameters);
    // Blocks until every exchange already sent has finished on the module's
    // queue (its completion is then posted to the main loop).
    static void waitUntilAllRequestsAreFinished();
    // The same for at most `seconds`; whether they had finished.
    static bool waitUntilAllRequestsAreFinished(double seconds);
};
