#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Net/HTTP.h"
#include "Platform/UI/View.h"

namespace platform {

// A request as a web view sees it: the HTTP request plus the URL of the page
// (main document) it belongs to. A request for the page itself has both equal.
struct URLRequest : HTTPRequest {
    std::string mainDocumentURL;
    URLRequest() = default;
    explicit URLRequest(const HTTPRequest& r, std::string mainDocument = "") : HTTPRequest(r), mainDocumentURL(std::move(mainDocument)) {
        if (mainDocumentURL.empty()) mainDocumentURL = url;
    }
    static URLRequest withURL(const std::string& url) {
        HTTPRequest r;
        r.url = url;
        return URLRequest(r);
    }
    bool isMainDocument() const { return url == mainDocumentURL; }
};

enum class NavigationType { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

// Error codes as the platform's URL loading reports them.
namespace WebErrorCode {
inline constexpr long Cancelled = -999;
inline constexpr long BadURL = -1000;
inline constexpr long TimedOut = -1001;
inline constexpr long UnsupportedURL = -1002;
inline constexpr long CannotFindHost = -1003;
inline constexpr long CannotConnectToHost = -1004;
inline constexpr long HTTPTooManyRedirects = -1007;
inline constexpr long NotConnectedToInternet = -1009;
inline constexpr long ServerCertificateUntrusted = -1202;
inline constexpr long Unknown = -1;
} // namespace WebErrorCode

struct WebError {
    long code = WebErrorCode::Unknown;
    std::string domain = "NSURLErrorDomain";
    std::string description;
    std::string failingURL;
};

class WebView;

class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    virtual bool shouldStartLoadWithRequest(WebView&, const URLRequest&, NavigationType) { return true; }
    virtual void webViewDidStartLoad(WebView&) {}
    virtual void webViewDidFinishLoad(WebView&) {}
    virtual void didFailLoadWithError(WebView&, const WebError&) {}
};

// A link on a loaded page, resolved against the page's URL.
struct PageLink {
    std::string url;
    std::string text;
};

// The text a person reads on a page: a line per block (heading, paragraph,
// list item, table row...), scripts, styles and hidden parts left out. At
// most kMaxLines lines are kept; totalLines counts them all.
struct PageText {
    static constexpr std::size_t kMaxLines = 500;
    std::vector<std::string> lines;
    std::size_t totalLines = 0;
};

// What a page loader hands back for a main-document request.
struct LoadedPage {
    int status = 0;
    std::string finalURL;
    std::string contentType;
    Bytes body;
    std::optional<WebError> error;
};

// A web page view without a rendering engine: it decides every navigation
// with its delegate as the platform does, loads allowed pages through a
// pluggable page loader (none in unit tests), lists the links of a loaded
// page so a person can follow them, and records the scripts it is asked to
// evaluate.
class WebView : public View {
public:
    // Fetches the page and calls back on the main thread.
    using PageLoader = std::function<void(const URLRequest&, std::function<void(LoadedPage)>)>;
    static void setPageLoader(PageLoader loader);
    static PageLoader pageLoader();
    // The loader of the app binary: the HTTP transport with the shared cookie store.
    static PageLoader transportPageLoader();

    explicit WebView(Rect frame = {});
    ~WebView() override;

    void setDelegate(std::weak_ptr<WebViewDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }

    // Passes through the delegate's shouldStartLoad (navigation type Other)
    // before anything loads.
    void loadRequest(const HTTPRequest& request);
    void loadHTMLString(const std::string& html, const std::string& baseURL);
    void reload();
    void stopLoading();
    // The pages shown before this one in the view (as a person's back button
    // walks them); going back asks the delegate like any navigation.
    bool canGoBack() const { return !backList_.empty(); }
    bool goBack();
    bool isLoading() const { return loading_; }
    // Whether a web view inside root (root included) is loading. Loading web
    // views are registered, so this costs the same however many views root
    // holds; `steps`, when given, counts the views looked at.
    static bool anyLoadingWithin(const View& root, std::size_t* steps = nullptr);
    // The page's request (the last main-document request allowed).
    std::optional<URLRequest> request() const { return current_; }
    std::string currentURL() const { return current_ ? current_->url : std::string(); }
    // How many pages the view has started to show: every main-document
    // navigation (a reload and a step back too) counts, so what was said to
    // one page is known not to belong to the next.
    unsigned long pageCount() const { return pages_; }
    bool scalesPageToFit() const { return scalesPageToFit_; }
    void setScalesPageToFit(bool s) { scalesPageToFit_ = s; }
    std::shared_ptr<ScrollView> scrollView() const { return scrollView_; }

    // Every script is recorded. "navigator.userAgent" answers the device's
    // user agent, "document.title" the page's title; others answer what a
    // test set, else "".
    std::string stringByEvaluatingJavaScript(const std::string& script);

    // The loaded page.
    const std::vector<PageLink>& pageLinks() const { return links_; }
    const std::string& pageTitle() const { return title_; }
    const PageText& pageText() const { return text_; }
    int pageStatus() const { return status_; }
    // Why the last page did not load; cleared when a page loads.
    const std::optional<WebError>& lastError() const { return lastError_; }
    // A person taps the link at the index.
    bool followLink(std::size_t index);

    // Test face ----------------------------------------------------------
    const std::vector<URLRequest>& loadedRequests() const { return loaded_; }
    const std::vector<URLRequest>& frameRequests() const { return frames_; }
    const std::vector<std::string>& evaluatedScripts() const { return scripts_; }
    void setScriptResult(const std::string& script, std::string result) { scriptResults_[script] = std::move(result); }
    // A person taps a link to the URL inside the page; returns whether it loads.
    bool simulateLinkClick(const std::string& url, NavigationType type = NavigationType::LinkClicked);
    // The page asks for a frame (a request whose main document is the page).
    bool simulateFrameRequest(const std::string& url);
    // The page finishes loading with this content size, or fails.
    void simulateFinishLoad(Size contentSize = {});
    void simulateFailLoad(const WebError& error);
    // Loads the given body as the answer to the page's request.
    void simulatePageContent(const std::string& html, int status = 200);

    // Links, title and (when asked) text of an HTML page (libxml2's HTML
    // parser, no network).
    static void parsePage(const Bytes& html, const std::string& baseURL, std::vector<PageLink>& links, std::string& title,
                          PageText* text = nullptr);

private:
    bool navigate(const URLRequest& request, NavigationType type, bool fetch = true);
    void setLoading(bool loading);
    void finishWith(const LoadedPage& page);
    void fail(const WebError& error);

    std::weak_ptr<WebViewDelegate> delegate_;
    std::shared_ptr<ScrollView> scrollView_;
    std::optional<URLRequest> current_;
    std::vector<URLRequest> backList_;
    bool loading_ = false;
    bool scalesPageToFit_ = false;
    unsigned long generation_ = 0;
    unsigned long pages_ = 0;
    std::vector<URLRequest> loaded_;
    std::vector<URLRequest> frames_;
    std::vector<std::string> scripts_;
    std::map<std::string, std::string> scriptResults_;
    std::vector<PageLink> links_;
    std::string title_;
    PageText text_;
    int status_ = 0;
    std::optional<WebError> lastError_;
};

} // namespace platform
