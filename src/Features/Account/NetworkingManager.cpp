/*
 * Sends form requests to the site and delivers each outcome as a JSON value, an error, or neither.
 * performRequest builds the request on the caller's thread, runs the transfer on one shared queue,
 * turns the response into a result pair there, and posts the completion to the main loop. A
 * transfer that cannot be started takes the same path with a made-up error response, so callers
 * handle one kind of failure. The queue is the only state held here.
 */
#include "Features/Account/NetworkingManager.h"

#include <algorithm>
#include <memory>

#include "Features/Account/KVTAccountRecords.h"
#include "Foundation/URLEscaping.h"
#include "Platform/Core/Configuration.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/Queues.h"
#include "Platform/Core/RunLoop.h"

using platform::Value;

namespace {

// The queue is created on first use and deliberately never deleted, so no static destructor can
// take it away from transfers still running at exit.
platform::OperationQueue& sessionQueue() {
    static auto* queue = new platform::OperationQueue(4);
    return *queue;
}

// An empty array passes, since all_of holds for no elements; a single non-object element makes the
// whole array fail.
bool arrayOfObjects(const Value& value) {
    const auto& items = value.asArray();
    return std::all_of(items.begin(), items.end(), [](const Value& v) { return v.isDictionary(); });
}

// Codes outside the list fall back to the bare word, so 418 reads "Request failed: status (418)"
// in the error text.
std::string statusWords(int status) {
    switch (status) {
    case 400: return "bad request";
    case 401: return "unauthorized";
    case 403: return "forbidden";
    case 404: return "not found";
    case 500: return "internal server error";
    case 503: return "service unavailable";
    default: return "status";
    }
}

// Read anew for each request, so a changed setting applies to the next one. A missing or
// non-numeric value, zero, a negative number and NaN all end up as 60, which keeps the timeout
// positive.
double timeoutSeconds() {
    Value v = platform::Configuration::shared().value("account.requestTimeoutSeconds");
    double seconds = v.isNumber() ? v.doubleValue() : 60;
    return seconds > 0 ? seconds : 60;
}

} // namespace

// Called on the main thread, this holds up the main loop, so completions posted meanwhile run only
// after it returns.
void NetworkingManager::waitUntilAllRequestsAreFinished() { sessionQueue().waitUntilAllOperationsAreFinished(); }
bool NetworkingManager::waitUntilAllRequestsAreFinished(double seconds) { return sessionQueue().drainWithin(seconds); }

std::string NetworkingManager::shortVersionString() { return platform::Bundle::shortVersion(); }

platform::HTTPHeaders NetworkingManager::buildAppHeaders(bool isXHR) {
    platform::HTTPHeaders headers;
    headers.set("kvt-native-app-version", shortVersionString());
    // Every idiom other than Phone is reported as "iPad".
    headers.set("Kvtnativeapp", platform::Device::current().idiom() == platform::Idiom::Phone ? "iPhone" : "iPad");
    headers.set("kvt-capabilities", KVTNetworkingManager::getKVTCapabilites());
    if (isXHR) headers.set("X-Requested-With", "XMLHttpRequest");
    headers.set("User-Agent", KVTNetworkingManager::getUserAgent());
    return headers;
}

std::string NetworkingManager::formBody(const Value& parameters) {
    std::string out;
    auto keys = parameters.asDictionary().keys();
    // Sorting makes the text independent of the dictionary's own order: b=2 and a=1 always give
    // "a=1&b=2".
    std::sort(keys.begin(), keys.end());
    for (const auto& key : keys) {
        Value v = parameters.objectForKey(key);
        // Each pair adds at least its "=", so an empty string here reliably means that this is the
        // first pair.
        if (!out.empty()) out += '&';
        out += urltext::formEncode(key) + "=" + urltext::formEncode(v.isString() ? v.asString() : v.description());
    }
    return out;
}

platform::HTTPRequest NetworkingManager::makeRequest(const std::string& base, const std::string& method,
                                                     const std::string& path, const Value& parameters, bool isXHR) {
    platform::HTTPRequest request;
    request.method = method;
    // Replaces every occurrence, including one inside a query that is already part of path.
    // "https:" does not contain "http:", so secure addresses stay as they are. Parameters are
    // appended later and are not rewritten.
    request.url = urltext::replaceAll(base + path, "http:", "https:");
    request.timeoutSeconds = timeoutSeconds();
    // Account forms carry credentials: a redirect to another origin is a failure.
    request.redirectsStayInOrigin = true;
    const platform::HTTPHeaders headers = buildAppHeaders(isXHR);
    for (const auto& [name, value] : headers.all()) request.headers.set(name, value);
    // A nil, non-dictionary or empty value adds neither a query nor a body, and no Content-Type is
    // set.
    if (parameters.isDictionary() && parameters.count() > 0) {
        std::string form = formBody(parameters);
        // These methods carry their fields in the URL, the rest in the body. The comparison is
        // exact, so the method name has to be in upper case.
        if (method == "GET" || method == "HEAD" || method == "DELETE") {
            // A path may bring its own query: "/a?x=1" with y=2 becomes "/a?x=1&y=2", while "/a"
            // becomes "/a?y=2".
            request.url += (request.url.find('?') == std::string::npos ? "?" : "&") + form;
        } else {
            request.body = form;
            request.headers.set("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
        }
    }
    return request;
}

std::pair<Value, std::optional<KVTError>> NetworkingManager::resultPair(const platform::HTTPResponse& response) {
    // Transport failures must be sorted out first, because status and body mean something only
    // after a completed exchange. The dereference relies on a response that is not ok carrying an
    // error.
    if (!response.ok()) return {Value(), errorFromTransport(*response.error)};
    if (response.status < 200 || response.status > 299)
        return {Value(), KVTError{"KVTNetworkingErrorDomain", -1011,
                                  "Request failed: " + statusWords(response.status) + " (" +
                                      std::to_string(response.status) + "), URL: " + response.finalURL}};
    Value parsed = kvtParseAnswerBody(response.body);
    if (parsed.isNil())
        return {Value(), KVTError{"NSCocoaErrorDomain", 3840,
                                  "The data couldn't be read because it isn't in the correct format, URL: " +
                                      response.finalURL}};
    if (parsed.isDictionary()) return {parsed, std::nullopt};
    if (parsed.isArray() && arrayOfObjects(parsed)) return {parsed, std::nullopt};
    // Valid JSON of another shape, such as [1, 2] or a bare number, gives neither value nor error,
    // so callers must not take a missing error as proof of data. An empty array does not get here;
    // it is returned as a value.
    return {Value(), std::nullopt};
}

void NetworkingManager::performRequest(const std::string& base, const std::string& method, const std::string& path,
                                       const Value& parameters, ParameterEncoding, bool isXHR,
                                       Completion completion) {
    platform::HTTPRequest request = makeRequest(base, method, path, parameters, isXHR);
    // The completion goes back to the main loop by move: what it holds is let
    // go of there, never on the session queue's thread. It is shared with the
    // refusal, which fails the request when no worker can be started.
    auto shared = std::make_shared<Completion>(std::move(completion));
    // May run only once per request, since it moves the completion out of the shared holder.
    // Parsing happens before the post and so stays off the main loop.
    auto complete = [shared](const platform::HTTPResponse& response) {
        auto pair = resultPair(response);
        platform::RunLoop::main().post([pair = std::move(pair), completion = std::move(*shared)] {
            // An empty completion is allowed: the request is still sent and its result dropped.
            if (completion) completion(pair.first, pair.second);
        });
    };
    // Prepared before the request is moved into the operation below, because the message still
    // needs its URL.
    platform::HTTPResponse notStarted;
    notStarted.error =
        platform::HTTPError{platform::HTTPError::Kind::Other, 0, "cannot start a transfer (" + request.url + ")"};
    sessionQueue().addOperation(
        [request = std::move(request), complete] { complete(platform::HTTPTransport::perform(request)); },
        [notStarted, complete] { complete(notStarted); });
}
