/*
 * Sends HTTP requests from a background queue and delivers each outcome on the main run loop.
 * request and postWithJSON build the URL, body and headers on the calling thread and queue the
 * transfer; finish then turns the response into a parsed value, an error or both, and posts the
 * completion. requestFile uses the same queue but writes the body to a file. The user agent and
 * two replaceable callbacks are process-wide and sit in guarded slots; a request that finds no
 * stored agent reads one and stores it.
 */
#include "Foundation/KVTNetworkingManager.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <new>

#include <nlohmann/json.hpp>

#include "Foundation/URLEscaping.h"
#include "Foundation/URLManager.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/Guarded.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/Queues.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/ValueJson.h"

using platform::HTTPRequest;
using platform::HTTPResponse;
using platform::Value;

namespace {
// Process-wide values read from any thread.
platform::Guarded<std::string>& userAgentSlot() {
    // Allocated on first use and never deleted, so a worker still running while the process exits
    // does not meet a destroyed object. C++ makes the first initialisation safe against several
    // threads at once.
    static auto* v = new platform::Guarded<std::string>();
    return *v;
}
platform::Guarded<std::function<bool()>>& applePayCheck() {
    static auto* v = new platform::Guarded<std::function<bool()>>();
    return *v;
}
platform::Guarded<std::function<std::string()>>& userAgentReader() {
    static auto* v = new platform::Guarded<std::function<std::string()>>();
    return *v;
}

// The client library runs its own queue; completions go to the main run loop.
platform::OperationQueue& sessionQueue() {
    static auto* queue = new platform::OperationQueue(4);
    return *queue;
}

std::string statusText(int status) {
    switch (status) {
    case 400: return "bad request";
    case 401: return "unauthorized";
    case 403: return "forbidden";
    case 404: return "not found";
    case 500: return "internal server error";
    case 502: return "bad gateway";
    case 503: return "service unavailable";
    default: return "status " + std::to_string(status);
    }
}

// Searches inside the header instead of comparing it whole, because parameters may follow the
// type: "Application/JSON; charset=utf-8" passes. A missing header does not.
bool isJSONContentType(const std::optional<std::string>& type) {
    if (!type) return false;
    std::string t;
    for (char c : *type) t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t.find("application/json") != std::string::npos || t.find("text/json") != std::string::npos ||
           t.find("text/javascript") != std::string::npos;
}

// The library's answer rules: a status outside 200-299 or a body that is not
// JSON is an error; whatever parsed is still handed over.
// The completion is taken by move onto the main loop, so that what it holds is
// let go of there and never on the session queue's thread.
void finish(const std::string& logURL, const HTTPResponse& response, KVTNetworkCompletion&& completion) {
    // Stays empty when the transfer itself failed, which lets a completion tell that case from an
    // answer with a bad status.
    std::optional<KVTURLResponse> urlResponse;
    std::optional<KVTError> error;
    Value object;
    if (!response.ok()) {
        error = errorFromTransport(*response.error);
    } else {
        urlResponse = KVTURLResponse{response.status, response.headers, response.finalURL};
        bool outOfMemory = false;
        if (!response.body.empty()) {
            try {
                auto json = platform::parseJson(
                    std::string_view(reinterpret_cast<const char*>(response.body.data()), response.body.size()));
                // A discarded result means that the text did not parse. object then stays nil, and
                // the last branch below reports it.
                if (!json.is_discarded()) object = platform::fromJson(json);
            } catch (const std::bad_alloc&) {
                // Running out of memory on a huge answer becomes an error of this one request;
                // otherwise the exception would leave the operation and the completion would not
                // be posted.
                object = Value();
                outOfMemory = true;
            }
        }
        // At most one error is set, in this order: a 404 with an HTML page is reported as -1011
        // and not as a wrong content type. An empty body with a 2xx status is no error and leaves
        // object nil.
        if (outOfMemory) {
            error = answerTooLargeError();
        } else if (response.status < 200 || response.status > 299) {
            error = KVTError{"KVTNetworkingErrorDomain", -1011,
                             "Request failed: " + statusText(response.status) + " (" +
                                 std::to_string(response.status) + "), URL: " + response.finalURL};
        } else if (!response.body.empty() && !isJSONContentType(response.headers.get("Content-Type"))) {
            error = KVTError{"KVTNetworkingErrorDomain", -1016,
                             "Request failed: unacceptable content-type: " +
                                 response.headers.get("Content-Type").value_or("(null)") +
                                 ", URL: " + response.finalURL};
        } else if (!response.body.empty() && object.isNil()) {
            error = KVTError{"NSCocoaErrorDomain", 3840, "The data couldn't be read because it isn't in the correct format."};
        }
    }
    // Everything is captured by value or moved, since this function may be gone by the time the
    // main loop runs the block.
    platform::RunLoop::main().post([logURL, urlResponse, object, error, completion = std::move(completion)] {
        if (error) platform::Console::log("API failed Error: " + logURL);
        if (completion) completion(urlResponse, object, error);
    });
}

// A request the session queue could not run: no worker could be started.
HTTPResponse notStarted(const std::string& url) {
    HTTPResponse response;
    // Filled in like a failed transfer, so finish takes its transport branch and the completion
    // still gets its call.
    response.error = platform::HTTPError{platform::HTTPError::Kind::Other, 0, "cannot start a transfer (" + url + ")"};
    return response;
}

// parameters must be a dictionary, which request checks first. A null is written as an empty
// value: b and a, both null, give a=&b=.
void appendQuery(std::string& out, const Value& parameters) {
    bool first = true;
    // The serializer writes pairs sorted by key.
    auto keys = parameters.asDictionary().keys();
    std::sort(keys.begin(), keys.end());
    for (const auto& key : keys) {
        Value v = parameters.objectForKey(key);
        if (!first) out += '&';
        first = false;
        out += urltext::formEncode(key);
        out += '=';
        out += urltext::formEncode(v.isNull() ? "" : v.description());
    }
}
} // namespace

std::string KVTError::description() const {
    return "Error Domain=" + domain + " Code=" + std::to_string(code) + " \"" + localizedDescription + "\"";
}

// The same domain and code that errorFromTransport gives for Kind::TooLarge, so callers see one
// kind of error whether the transport or the parsing gave up.
KVTError answerTooLargeError() {
    return KVTError{"NSURLErrorDomain", -1103, "the answer is too large to read"};
}

KVTError errorFromTransport(const platform::HTTPError& error) {
    using Kind = platform::HTTPError::Kind;
    // The codes follow the platform's NSURLErrorDomain, where -1001 is a timeout. The starting
    // value covers a kind that matches no case.
    long code = -1;
    switch (error.kind) {
    case Kind::BadURL: code = -1000; break;
    case Kind::TimedOut: code = -1001; break;
    case Kind::CannotFindHost: code = -1003; break;
    case Kind::CannotConnect: code = -1004; break;
    case Kind::TooManyRedirects: code = -1007; break;
    case Kind::TLSFailure: code = -1202; break;
    case Kind::Cancelled: code = -999; break;
    case Kind::TooLarge: code = -1103; break;
    case Kind::Other: code = -1; break;
    }
    return KVTError{"NSURLErrorDomain", code, error.description};
}

std::string KVTNetworkingManager::appVersionNumber() { return platform::Bundle::shortVersion(); }

// Returns once the transfer is queued; the completion runs later on the main run loop. Without a
// path nothing is sent and the completion is not called.
void KVTNetworkingManager::request(const std::optional<std::string>& path, const std::string& method,
                                   const Value& parameters, bool isSecure, bool isAjax,
                                   KVTNetworkCompletion completion) {
    if (!path) return;
    std::string url = *path;
    if (!urltext::startsWith(url, "http:") && !urltext::startsWith(url, "https:"))
        url = URLManager::sharedInstance().apiserver().value_or("(null)") + "/" + url;
    if (isSecure) url = urltext::replaceAll(url, "http://", "https://");
    // Taken before the parameters are added, so the console line that finish writes on failure
    // does not show them.
    std::string logURL = urltext::trimSpacesAndTabs(url);
    url = urltext::escapeUnlessEscaped(logURL);

    HTTPRequest request;
    request.method = method;
    request.timeoutSeconds = kDefaultTimeout;
    if (parameters.isDictionary() && parameters.count() > 0) {
        std::string query;
        appendQuery(query, parameters);
        // These methods carry the pairs in the URL: list?x=1 with the query y=2 becomes
        // list?x=1&y=2. The comparison is case-sensitive, and any other method sends the pairs as
        // a form body.
        if (method == "GET" || method == "HEAD" || method == "DELETE") {
            url += (url.find('?') == std::string::npos ? "?" : "&") + query;
        } else {
            request.body = query;
            request.headers.set("Content-Type", "application/x-www-form-urlencoded");
        }
    }
    request.url = url;
    // The secure requests are the account forms: their e-mail and password
    // never follow a redirect to another origin.
    request.redirectsStayInOrigin = isSecure;
    if (isAjax) updateAjaxHeader(request);
    // Runs on the calling thread, so a caller off the main thread may wait here for the user
    // agent. It has to come before the operation is made, which takes its own copy of the request.
    updateGlobalHeader(request);
    // The transfer and its fallback both need the completion, but just one of them may use it up.
    // Sharing the pointer lets either one move the function out, and leaves no second copy to be
    // destroyed on a worker thread.
    auto shared = std::make_shared<KVTNetworkCompletion>(std::move(completion));
    sessionQueue().addOperation(
        [request, logURL, shared] { finish(logURL, platform::HTTPTransport::perform(request), std::move(*shared)); },
        [url = request.url, logURL, shared] { finish(logURL, notStarted(url), std::move(*shared)); });
}

// Waits for the transfers, not for their completions: those are posted to the main run loop and
// may still be waiting there when this returns.
void KVTNetworkingManager::waitUntilAllRequestsAreFinished() { sessionQueue().waitUntilAllOperationsAreFinished(); }
bool KVTNetworkingManager::waitUntilAllRequestsAreFinished(double seconds) { return sessionQueue().drainWithin(seconds); }

// Unlike in request, the path is put after the API server in every case, so it must not be a full
// address.
void KVTNetworkingManager::postWithJSON(const std::string& path, const Value& parameters,
                                        KVTNetworkCompletion completion) {
    std::string url = URLManager::sharedInstance().apiserver().value_or("(null)") + "/" + path;
    url = urltext::replaceAll(url, "http://", "https://");
    HTTPRequest request;
    request.method = "POST";
    request.url = url;
    request.timeoutSeconds = kJSONTimeout;
    // Nil parameters are sent as an empty object, so the body is JSON in that case too.
    request.body = platform::toJson(parameters.isNil() ? Value::dictionary() : parameters).dump();
    request.headers.set("Content-Type", "application/json");
    updateGlobalHeader(request);
    updateJsonHeader(request);
    auto shared = std::make_shared<KVTNetworkCompletion>(std::move(completion));
    sessionQueue().addOperation(
        [request, url, shared] { finish(url, platform::HTTPTransport::perform(request), std::move(*shared)); },
        [url, shared] { finish(url, notStarted(url), std::move(*shared)); });
}

// Goes by a single header that updateGlobalHeader sets, and compares without regard to case, as
// HTTP header names require.
bool KVTNetworkingManager::containsCustomHeaders(const HTTPRequest& request) {
    for (const auto& [name, value] : request.headers.all()) {
        // 16 is the length of kvt-capabilities; names of another length are passed over without
        // making a lowered copy.
        if (name.size() != 16) continue;
        std::string lower;
        for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == "kvt-capabilities") return true;
    }
    return false;
}

// Reads on the calling thread and does not store the result. Filling the slot and moving the
// reading to the main thread is done by updateGlobalHeader.
std::string KVTNetworkingManager::returnUserAgent() {
    std::string ua = sharedUserAgent();
    return ua.empty() ? getUserAgent() : ua;
}

HTTPRequest& KVTNetworkingManager::updateGlobalHeader(HTTPRequest& request) {
    std::string ua = sharedUserAgent();
    if (ua.empty()) {
        // Reading it needs a web view, which lives on the main thread. The main
        // thread waits for the workers only at the end of a run, and the app
        // reads the agent at launch, before its first request, so no worker
        // is waiting here then; one that did would hold that end for good.
        if (platform::isMainThread()) ua = getUserAgent();
        else ua = platform::RunLoop::main().runOnMainAndWait([] { return getUserAgent(); });
        // Stored so that later requests skip both the reading and the wait for the main thread.
        setSharedUserAgent(ua);
    }
    // Gives iPad:3.2 on a tablet with app version 3.2, for example. The same text goes out under
    // two header names below.
    std::string native = std::string(platform::Device::current().isTablet() ? "iPad" : "iPhone") + ":" +
                         appVersionNumber();
    int scale = static_cast<int>(platform::Device::current().scale());
    request.headers.set("User-Agent", ua);
    request.headers.set("KVT-Native", native);
    request.headers.set("kvtnativeapp", native);
    request.headers.set("kvt-native-app-version", appVersionNumber());
    request.headers.set("kvt-capabilities", getKVTCapabilites());
    request.headers.set("KVT-Is-Retna", scale == 2 ? "true" : "false");
    return request;
}

// The content type is the same one that request gives a form body, so it makes no difference which
// of the two is set first.
HTTPRequest& KVTNetworkingManager::updateAjaxHeader(HTTPRequest& request) {
    request.headers.set("X-Requested-With", "XMLHttpRequest");
    request.headers.set("Content-Type", "application/x-www-form-urlencoded");
    return request;
}

HTTPRequest& KVTNetworkingManager::updateJsonHeader(HTTPRequest& request) {
    request.headers.set("X-Requested-With", "XMLHttpRequest");
    request.headers.set("Content-Type", "application/json");
    return request;
}

// The block gets the path of the written file or nullopt, on the main run loop. A failed transfer,
// a bad status, a refused name and a failed write all look alike to it. The global headers are not
// added to this request.
void KVTNetworkingManager::requestFile(const std::string& url, const std::filesystem::path& cacheDirectory,
                                       const std::string& fileName,
                                       std::function<void(const std::optional<std::filesystem::path>&)> block) {
    HTTPRequest request;
    request.url = url;
    request.timeoutSeconds = kDefaultTimeout;
    auto shared = std::make_shared<std::function<void(const std::optional<std::filesystem::path>&)>>(std::move(block));
    // The fallback for an operation that could not be started: the block still gets its call, with
    // nullopt.
    auto refused = [shared] {
        platform::RunLoop::main().post([block = std::move(*shared)] {
            if (block) block(std::nullopt);
        });
    };
    sessionQueue().addOperation([request, cacheDirectory, fileName, shared]() mutable {
        // Moved out of the shared pointer here and later on into the posted block, so that what it
        // holds is released on the main loop.
        auto block = std::move(*shared);
        HTTPResponse response = platform::HTTPTransport::perform(request);
        // Stays empty unless the tests and the write succeed. The name must be one plain path
        // component, so a/b and .. are refused. This is tested after the transfer, so a refused
        // name still costs the download.
        std::optional<std::filesystem::path> destination;
        // Only a 2xx answer is a download; nothing else leaves a file behind.
        if (response.ok() && response.status >= 200 && response.status <= 299 &&
            fileName.find('/') == std::string::npos && fileName != "." && fileName != ".." && !fileName.empty()) {
            platform::createPrivateDirectories(cacheDirectory);
            auto path = cacheDirectory / fileName;
            std::string_view bytes(reinterpret_cast<const char*>(response.body.data()), response.body.size());
            if (platform::writeFileAtomicallyUnsynced(path, bytes)) destination = path; // a download, had again
        }
        platform::RunLoop::main().post([block = std::move(block), destination] {
            if (block) block(destination);
        });
    }, refused);
}

std::string KVTNetworkingManager::getKVTCapabilites() {
    // Works on its own copy, so a check set by another thread meanwhile counts from the next call
    // on. With no check set, ApplePay is left out.
    auto check = applePayCheck().get();
    std::string value = "NativeSignin|localytics";
    if (check && check()) value += std::string("|") + "ApplePay";
    return value;
}

// A reader that was set takes precedence over the device's own agent. It runs on the calling
// thread; updateGlobalHeader sees to it that this is the main one.
std::string KVTNetworkingManager::getUserAgent() {
    auto reader = userAgentReader().get();
    return reader ? reader() : platform::Device::current().userAgent();
}

std::optional<std::string> KVTNetworkingManager::getAPIServer() { return URLManager::sharedInstance().apiserver(); }

std::string KVTNetworkingManager::sharedUserAgent() { return userAgentSlot().get(); }
// An agent stored here before the first request spares updateGlobalHeader the reading.
void KVTNetworkingManager::setSharedUserAgent(const std::string& userAgent) { userAgentSlot().set(userAgent); }
// The check is called again whenever the global headers are built, on the thread that builds them,
// so it must be able to run off the main thread.
void KVTNetworkingManager::setApplePayAllowedCheck(std::function<bool()> check) { applePayCheck().set(std::move(check)); }
void KVTNetworkingManager::setUserAgentReader(std::function<std::string()> reader) {
    userAgentReader().set(std::move(reader));
}
