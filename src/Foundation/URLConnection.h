#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/Queues.h"
#include "Platform/Core/Value.h"
#include "Platform/Net/HTTP.h"

class URLConnection;

class URLConnectionDelegate {
public:
    virtual ~URLConnectionDelegate() = default;
    virtual void connectionDidFinishWithDictionary(URLConnection& connection, const platform::Value& dictionary) = 0;
};

// Client of both servers. Every answer body becomes one response value,
// decided by the body alone.
class URLConnection {
public:
    // nil for an empty body; {"html": text} for a page; the XML or JSON tree;
    // {"data": bytes} for anything else.
    static platform::Value getDictionary(const platform::Bytes& body);
    static platform::Value getDictionary(platform::Bytes&& body);

    // ---- GET client -------------------------------------------------------
    using Block = std::function<void(const platform::Value& dictionary)>;
    using OptString = std::optional<std::string>;

    // The one queue of the client; several requests run at once.
    static platform::OperationQueue& connectionQueue();
    // A request with the common headers, the URL as given, a 45 s timeout.
    static platform::HTTPRequest getRequestForURL(const std::string& url);
    // Trimmed, escaped unless already escaped, and the browse application id added.
    static OptString addAppIdToURL(const OptString& url);
    // Fire-and-forget GET for the metrics collector.
    static void sendRequestIgnoringResponseForURL(const std::string& url);
    // Every block runs once, on the main run loop.
    static void sendRequestForURL(const OptString& url, const OptString& username, const OptString& password,
                                  const OptString& httpMethod, const std::optional<platform::Bytes>& body,
                                  const OptString& contentType, Block block);
    static void getRequestForURL(const OptString& url, Block block);
    // The same; setting `cancel` ends the transfer, and the block then gets nil.
    static void getRequestForURL(const OptString& url, std::shared_ptr<const std::atomic<bool>> cancel, Block block);
    // The same, with the answer's HTTP status (0 when none came), for a
    // caller that reports it.
    using StatusBlock = std::function<void(const platform::Value& dictionary, int status)>;
    static void getRequestForURLWithStatus(const OptString& url, StatusBlock block);
    static void getHTTPSRequestForURL(const OptString& url, Block block);
    static void putHTTPSRequestForURL(const OptString& url, const std::optional<platform::Bytes>& body,
                                      const OptString& contentType, Block block);
    static void postHTTPSRequestForURL(const OptString& url, const std::optional<platform::Bytes>& body,
                                       const OptString& contentType, Block block);
    static void deleteHTTPSRequestForURL(const OptString& url, Block block);
    // For the end of the process, once the main loop no longer turns: requests
    // still run to their end, but their answers are not read and every block
    // gets nil, so no body waits unread in the main loop's queue.
    static void setDiscardsAnswers(bool discard);

    // ---- Instance form (the image cache's synchronous fetch) --------------
    URLConnection() = default;
    ~URLConnection() { cancelConnection(); }
    URLConnection(const URLConnection&) = delete;
    URLConnection& operator=(const URLConnection&) = delete;
    explicit URLConnection(std::weak_ptr<URLConnectionDelegate> target) : delegate_(std::move(target)) {}
    // With waitUntilDone, sends on the calling thread and returns the response
    // dictionary; without, sends in the background and tells the delegate.
    platform::Value getRequestForURL(const OptString& url, bool waitUntilDone);
    void cancelConnection();
    const std::string& mUrl() const { return mUrl_; }
    void setDelegate(std::weak_ptr<URLConnectionDelegate> d) { delegate_ = std::move(d); }

private:
    static void send(const OptString& url, const OptString& username, const OptString& password,
                     const OptString& httpMethod, const std::optional<platform::Bytes>& body,
                     const OptString& contentType, StatusBlock block,
                     std::shared_ptr<const std::atomic<bool>> cancel = nullptr);
    std::weak_ptr<URLConnectionDelegate> delegate_;
    std::string mUrl_;
    std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
};
