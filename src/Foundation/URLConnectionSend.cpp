// The GET client: requests on one shared queue, answers on the main run loop.
#include <atomic>
#include <cctype>
#include <memory>
#include <new>
#include <optional>

#include "Foundation/Base64Encoder.h"
#include "Foundation/KVTNetworkingManager.h"
#include "Foundation/Settings.h"
#include "Foundation/URLConnection.h"
#include "Foundation/URLEscaping.h"
#include "Foundation/URLManager.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Net/CookieStore.h"
#include "Platform/Net/URL.h"

using platform::Bytes;
using platform::HTTPRequest;
using platform::HTTPResponse;
using platform::Value;

namespace {
constexpr double kTimeout = 45;

std::atomic<bool> gDiscardsAnswers{false};

void deliver(URLConnection::StatusBlock block, Value dictionary, int status = 0) {
    platform::RunLoop::main().post([block = std::move(block), dictionary = std::move(dictionary), status] {
        if (block) block(dictionary, status);
    });
}

// The answer a request owes its block, made when the request is taken: the
// block runs once on the main loop, with the answer, or with nil when the
// request is let go of unrun (refused, dropped at exit, or its task ran out
// of memory). Either way nothing is allocated then: the post was made
// beforehand. The block is let go of on the main loop, after it ran.
class OwedAnswer {
public:
    explicit OwedAnswer(URLConnection::StatusBlock block) {
        auto answer = std::make_shared<Answer>();
        answer->block = std::move(block);
        answer_ = answer.get();
        post_ = platform::RunLoop::PreparedPost([answer] {
            if (answer->block) answer->block(answer->dictionary, answer->status);
        });
    }
    ~OwedAnswer() { platform::RunLoop::main().post(std::move(post_)); }
    OwedAnswer(const OwedAnswer&) = delete;
    OwedAnswer& operator=(const OwedAnswer&) = delete;

    void pay(Value dictionary, int status = 0) {
        if (post_.empty()) return;
        answer_->dictionary = std::move(dictionary);
        answer_->status = status;
        platform::RunLoop::main().post(std::move(post_));
    }

private:
    struct Answer {
        URLConnection::StatusBlock block;
        Value dictionary;
        int status = 0;
    };
    // Owned by the post; only touched before it is posted.
    Answer* answer_ = nullptr;
    platform::RunLoop::PreparedPost post_;
};

// The response dictionary, or nothing when reading the body ran out of
// memory: that request fails, the process goes on.
std::optional<Value> readAnswer(Bytes&& body) {
    try {
        return URLConnection::getDictionary(std::move(body));
    } catch (const std::bad_alloc&) {
        platform::Console::log("NS URL Error " + answerTooLargeError().description());
        return std::nullopt;
    }
}

std::string lowercase(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The collector's own identifier cookies: the visitor cookie and the visit cookie.
bool isCollectorCookie(const platform::Cookie& cookie) {
    std::string name = lowercase(cookie.name);
    if (cookie.secure || cookie.httpOnly || cookie.name == ".A") return false;
    return name == "coreid6" || (name.size() > 7 && name.compare(name.size() - 7, 7, "_clogin") == 0);
}

bool isLoopbackHost(const std::string& host) {
    return host == "127.0.0.1" || host == "localhost" || host == "::1" || host == "[::1]";
}
} // namespace

platform::OperationQueue& URLConnection::connectionQueue() {
    static auto* queue = new platform::OperationQueue(); // lives for the process
    return *queue;
}

HTTPRequest URLConnection::getRequestForURL(const std::string& url) {
    HTTPRequest request;
    request.url = url;
    request.timeoutSeconds = kTimeout;
    KVTNetworkingManager::updateGlobalHeader(request);
    return request;
}

URLConnection::OptString URLConnection::addAppIdToURL(const OptString& url) {
    if (!url) return std::nullopt;
    std::string prepared = urltext::escapeUnlessEscaped(urltext::trimSpacesAndTabs(*url));
    auto browse = URLManager::sharedInstance().browseserver();
    if (browse && !browse->empty() && prepared.find(*browse) != std::string::npos) {
        prepared += prepared.find('?') == std::string::npos ? "?appid=" : "&appid=";
        prepared += Settings::sharedInstance().browseApiAppId().value_or("(null)");
    }
    return prepared;
}

void URLConnection::sendRequestIgnoringResponseForURL(const std::string& url) {
    // Cookies are taken on the caller's thread, as the store holds them now.
    std::string initURL = URLManager::sharedInstance().apiserver().value_or("(null)") + "/api/init";
    std::string cookieHeader;
    for (const auto& cookie : platform::CookieStore::shared().cookiesForURL(initURL)) {
        if (!isCollectorCookie(cookie)) continue;
        if (!cookieHeader.empty()) cookieHeader += "; ";
        cookieHeader += cookie.name + "=" + cookie.value;
    }
    connectionQueue().addOperation([url, cookieHeader] {
        auto prepared = addAppIdToURL(url);
        platform::URL parsed(*prepared);
        // Never over plain http, except to a loopback test host.
        if (parsed.scheme() != "https" && !(parsed.scheme() == "http" && isLoopbackHost(parsed.host()))) return;
        HTTPRequest request = getRequestForURL(*prepared);
        request.headers = platform::HTTPHeaders();
        if (!cookieHeader.empty()) request.headers.set("Cookie", cookieHeader);
        request.handleCookies = false;
        request.sentForEffect = true;
        platform::HTTPTransport::perform(request);
    });
}

void URLConnection::sendRequestForURL(const OptString& url, const OptString& username, const OptString& password,
                                      const OptString& httpMethod, const std::optional<Bytes>& body,
                                      const OptString& contentType, Block block) {
    send(url, username, password, httpMethod, body, contentType,
         block ? StatusBlock([block = std::move(block)](const Value& dictionary, int) { block(dictionary); }) : nullptr);
}

void URLConnection::send(const OptString& url, const OptString& username, const OptString& password,
                         const OptString& httpMethod, const std::optional<Bytes>& body, const OptString& contentType,
                         StatusBlock block, std::shared_ptr<const std::atomic<bool>> cancel) {
    if (!url) {
        deliver(std::move(block), Value());
        return;
    }
    // The block goes back to the main loop: what it holds (a view, a screen)
    // must not be let go of on this queue's thread.
    auto owed = std::make_shared<OwedAnswer>(std::move(block));
    connectionQueue().addOperation([=] {
        std::string prepared = *addAppIdToURL(url);
        bool credentials = username && password;
        if (credentials && !urltext::startsWith(prepared, "https"))
            prepared = urltext::replaceAll(prepared, "http://", "https://");
        HTTPRequest request = getRequestForURL(prepared);
        if (credentials) {
            if (auto authorization = Base64Encoder::encodeLogin(*username, *password))
                request.headers.set("Authorization", *authorization);
        }
        if (httpMethod) request.method = *httpMethod;
        if (body) {
            request.headers.set("Content-Length", std::to_string(body->size()));
            request.body = std::string(body->begin(), body->end());
        }
        if (contentType) request.headers.set("Content-Type", *contentType);
        request.cancel = cancel;
        HTTPResponse response = platform::HTTPTransport::perform(request);
        // A failed transfer (refused, timed out, cut short, too large) is no
        // answer, whatever part of a body came before the failure. One
        // cancelled at the end of the run is not worth a line.
        if (!response.ok()) {
            if (response.error->kind != platform::HTTPError::Kind::Cancelled)
                platform::Console::log("NS URL Error " + errorFromTransport(*response.error).description());
            owed->pay(Value());
            return;
        }
        if (gDiscardsAnswers.load()) {
            owed->pay(Value(), response.status);
            return;
        }
        owed->pay(readAnswer(std::move(response.body)).value_or(Value()), response.status);
    });
}

void URLConnection::setDiscardsAnswers(bool discard) { gDiscardsAnswers.store(discard); }

void URLConnection::getRequestForURL(const OptString& url, Block block) {
    sendRequestForURL(url, std::nullopt, std::nullopt, std::string("GET"), std::nullopt, std::nullopt,
                      std::move(block));
}

void URLConnection::getRequestForURL(const OptString& url, std::shared_ptr<const std::atomic<bool>> cancel,
                                     Block block) {
    send(url, std::nullopt, std::nullopt, std::string("GET"), std::nullopt, std::nullopt,
         block ? StatusBlock([block = std::move(block)](const Value& dictionary, int) { block(dictionary); }) : nullptr,
         std::move(cancel));
}

void URLConnection::getRequestForURLWithStatus(const OptString& url, StatusBlock block) {
    send(url, std::nullopt, std::nullopt, std::string("GET"), std::nullopt, std::nullopt, std::move(block));
}

void URLConnection::getHTTPSRequestForURL(const OptString& url, Block block) {
    auto m = URLManager::sharedInstance().snapshot();
    sendRequestForURL(url, m.browseUsername, m.browsePassword, std::string("GET"), std::nullopt, std::nullopt,
                      std::move(block));
}

void URLConnection::putHTTPSRequestForURL(const OptString& url, const std::optional<Bytes>& body,
                                          const OptString& contentType, Block block) {
    auto m = URLManager::sharedInstance().snapshot();
    sendRequestForURL(url, m.browseUsername, m.browsePassword, std::string("PUT"), body, contentType,
                      std::move(block));
}

void URLConnection::postHTTPSRequestForURL(const OptString& url, const std::optional<Bytes>& body,
                                           const OptString& contentType, Block block) {
    auto m = URLManager::sharedInstance().snapshot();
    sendRequestForURL(url, m.browseUsername, m.browsePassword, std::string("POST"), body, contentType,
                      std::move(block));
}

void URLConnection::deleteHTTPSRequestForURL(const OptString& url, Block block) {
    auto m = URLManager::sharedInstance().snapshot();
    sendRequestForURL(url, m.browseUsername, m.browsePassword, std::string("DELETE"), std::nullopt, std::nullopt,
                      std::move(block));
}

Value URLConnection::getRequestForURL(const OptString& url, bool waitUntilDone) {
    if (!url) return Value();
    mUrl_ = *addAppIdToURL(url);
    HTTPRequest request = getRequestForURL(mUrl_);
    if (waitUntilDone) {
        HTTPResponse response = platform::HTTPTransport::perform(request);
        if (cancelled_->load() || !response.ok()) return Value();
        return readAnswer(std::move(response.body)).value_or(Value());
    }
    auto cancelled = cancelled_;
    auto delegate = delegate_;
    connectionQueue().addOperation([this, request, cancelled, delegate] {
        HTTPResponse response = platform::HTTPTransport::perform(request);
        if (cancelled->load()) return;
        Value dictionary = response.ok() && !gDiscardsAnswers.load()
                               ? readAnswer(std::move(response.body)).value_or(Value())
                               : Value();
        platform::RunLoop::main().post([this, cancelled, delegate, dictionary] {
            if (cancelled->load()) return;
            if (auto d = delegate.lock()) d->connectionDidFinishWithDictionary(*this, dictionary);
        });
    });
    return Value();
}

void URLConnection::cancelConnection() {
    delegate_.reset();
    cancelled_->store(true);
}
