/*
 * Runs page navigation without rendering: it asks the delegate, fetches through a replaceable
 * loader and reads links, title and text out of the HTML. A load starts in navigate and ends in
 * simulateFinishLoad, fail or stopLoading. Loader answers come back through finishWith, which
 * parses the body and then finishes or fails the load. Each main-document load takes a new
 * generation number, and an answer that carries an old one is dropped. Views that are loading are
 * also kept in a process-wide registry, which setLoading keeps in step with the loading flag.
 */
#include "Platform/UI/WebView.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <set>

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include "Platform/Core/Device.h"
#include "Platform/Core/Queues.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Net/URL.h"

namespace platform {

namespace {

std::mutex gLoaderMutex;
// Hands out a reference to the one shared loader, so callers hold gLoaderMutex for as long as they
// use it. An empty loader means that pages are not fetched.
WebView::PageLoader& loaderSlot() {
    static WebView::PageLoader loader;
    return loader;
}

long errorCodeFor(const HTTPError& e) {
    switch (e.kind) {
    case HTTPError::Kind::BadURL: return WebErrorCode::BadURL;
    case HTTPError::Kind::TimedOut: return WebErrorCode::TimedOut;
    case HTTPError::Kind::CannotFindHost: return WebErrorCode::CannotFindHost;
    case HTTPError::Kind::CannotConnect: return WebErrorCode::CannotConnectToHost;
    case HTTPError::Kind::TLSFailure: return WebErrorCode::ServerCertificateUntrusted;
    case HTTPError::Kind::TooManyRedirects: return WebErrorCode::HTTPTooManyRedirects;
    case HTTPError::Kind::Cancelled: return WebErrorCode::Cancelled;
    case HTTPError::Kind::TooLarge:
    case HTTPError::Kind::Other: break;
    }
    return WebErrorCode::Unknown;
}

// How many pages a view remembers to go back to.
constexpr std::size_t kMaxBackList = 100;

// Pages are listed, not rendered; a bound keeps a hostile page small.
constexpr std::size_t kMaxLinks = 2000;
constexpr std::size_t kMaxLinkText = 200;
// Link addresses are kept whole up to this (a checkout's summary rides in one).
constexpr std::size_t kMaxLinkAddress = 16384;

// A space is only noted when seen and written once another character follows, so both ends come
// out trimmed: "  a \n b " gives "a b". The limit counts bytes, not characters.
std::string collapseSpaces(const std::string& in, std::size_t limit = kMaxLinkText) {
    std::string out;
    bool space = false;
    for (unsigned char c : in) {
        if (std::isspace(c)) {
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += static_cast<char>(c);
        if (out.size() >= limit) break;
    }
    return out;
}

std::string nodeText(xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content ? reinterpret_cast<const char*>(content) : "";
    if (content) xmlFree(content);
    return collapseSpaces(text);
}

// Siblings are handled by the loop and only children by recursion, so depth measures nesting and a
// long flat page costs no stack. Links are added in document order, and the first title with text
// in it wins.
void walk(xmlNode* node, const URL& base, std::vector<PageLink>& links, std::string& title, int depth) {
    for (xmlNode* n = node; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE && n->name) {
            std::string name = reinterpret_cast<const char*>(n->name);
            if (name == "title" && title.empty()) title = nodeText(n);
            if (name == "a" && links.size() < kMaxLinks) {
                if (xmlChar* href = xmlGetProp(n, reinterpret_cast<const xmlChar*>("href"))) {
                    // The larger limit is passed here because the default one, meant for link
                    // text, would cut addresses at 200 bytes.
                    std::string h = collapseSpaces(reinterpret_cast<const char*>(href), kMaxLinkAddress);
                    xmlFree(href);
                    std::string lower = h;
                    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
                    // Script links need a script engine; there is none.
                    if (!h.empty() && h[0] != '#' && lower.rfind("javascript:", 0) != 0) {
                        // Without a valid base a relative address has nothing to resolve against,
                        // so only an href that is a valid URL by itself is listed.
                        URL resolved = base.isValid() ? base.resolve(h) : URL(h);
                        if (resolved.isValid()) links.push_back({resolved.string(), nodeText(n)});
                    }
                }
            }
        }
        // Deeply nested markup is cut off rather than recursed into forever.
        if (n->children && depth < 256) walk(n->children, base, links, title, depth + 1);
    }
}

// ---- The text a person reads -----------------------------------------------

constexpr std::size_t kMaxLineBytes = 300;

// Elements whose insides are not read as text: code, styles, metadata,
// embedded things and form controls (the dump reads those as controls).
bool unread(const std::string& name) {
    static const std::set<std::string> names = {"script", "style", "noscript", "template", "head",  "title",
                                                "svg",    "math",  "iframe",   "object",   "embed", "select",
                                                "textarea", "input", "canvas", "audio",  "video"};
    return names.count(name) != 0;
}

// Elements that stand on lines of their own.
bool block(const std::string& name) {
    static const std::set<std::string> names = {
        "p",       "div",    "h1",      "h2",    "h3",     "h4",         "h5",      "h6",         "li",     "ul",
        "ol",      "dl",     "dt",      "dd",    "table",  "thead",      "tbody",   "tfoot",      "tr",     "caption",
        "section", "article", "header", "footer", "nav",   "main",       "aside",   "blockquote", "pre",    "form",
        "fieldset", "legend", "figure", "figcaption", "address", "hr",   "br",      "details",    "summary", "center",
        "body",    "html"};
    return names.count(name) != 0;
}

// An absent attribute and an empty one both give an empty string; use xmlHasProp where the
// difference matters.
std::string attribute(xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value) return {};
    std::string text = collapseSpaces(reinterpret_cast<const char*>(value), 1024);
    xmlFree(value);
    return text;
}

// Marked hidden, or styled out of sight.
bool hiddenElement(xmlNode* node) {
    // The attribute counts by its presence, as it is usually written without a value.
    if (xmlHasProp(node, reinterpret_cast<const xmlChar*>("hidden"))) return true;
    std::string style;
    // White space and case are removed before the search, so "Display: None" is found as
    // "display:none". Only inline styles are looked at, not style sheets.
    for (unsigned char c : attribute(node, "style"))
        if (!std::isspace(c)) style += static_cast<char>(std::tolower(c));
    return style.find("display:none") != std::string::npos || style.find("visibility:hidden") != std::string::npos;
}

// Builds up one line at a time from the text nodes and hands it to the PageText at each block
// boundary. The caller must call endLine after the walk, or text still pending is lost.
class TextReader {
public:
    explicit TextReader(PageText& out) : out_(out) {}

    void walk(xmlNode* node, int depth) {
        for (xmlNode* n = node; n; n = n->next) {
            if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
                if (n->content) append(reinterpret_cast<const char*>(n->content));
                continue;
            }
            if (n->type != XML_ELEMENT_NODE || !n->name) continue;
            const std::string name = reinterpret_cast<const char*>(n->name);
            if (unread(name) || hiddenElement(n)) continue;
            const bool own = block(name);
            // The line is ended before and after a block, so text around it does not run into it.
            // Cells only ask for a space, which keeps a table row on one line: cells "a" and "b"
            // read as "a b".
            if (own) endLine();
            else if (name == "td" || name == "th") space_ = !line_.empty();
            // Deeply nested markup is cut off rather than recursed into forever.
            if (n->children && depth < 256) walk(n->children, depth + 1);
            if (own) endLine();
        }
    }

    void endLine() {
        space_ = false;
        if (line_.empty()) return;
        // Counted even when the line is not kept, so totalLines above lines.size() tells a caller
        // that the text was cut. Empty lines return earlier, so nested blocks add nothing to the
        // count.
        ++out_.totalLines;
        if (out_.lines.size() < PageText::kMaxLines) out_.lines.push_back(std::move(line_));
        // Needed in both cases: a line over the limit was not moved out, and a moved-from string
        // has no guaranteed content.
        line_.clear();
        full_ = false;
    }

private:
    // Runs of white space (a no-break space too) read as one space.
    void append(const char* text) {
        for (const char* p = text; *p; ++p) {
            const auto c = static_cast<unsigned char>(*p);
            // libxml2 holds text as UTF-8, where a no-break space is the two bytes C2 A0. Looking
            // at p[1] stays inside the string, since at worst it is the terminating zero.
            const bool nbsp = c == 0xC2 && static_cast<unsigned char>(p[1]) == 0xA0;
            if (std::isspace(c) || nbsp) {
                if (nbsp) ++p;
                space_ = !line_.empty();
                continue;
            }
            // Once a line is cut, the rest of its text is dropped until endLine clears the flag.
            if (full_) continue;
            if (space_) line_ += ' ';
            space_ = false;
            line_ += static_cast<char>(c);
            // Cuts only when the next byte does not continue a UTF-8 character. If byte 300 is the
            // first half of a two-byte character, the cut waits for byte 301 and the line ends up
            // 304 bytes long with its dots.
            if (line_.size() >= kMaxLineBytes && (c < 0x80 || (static_cast<unsigned char>(p[1]) & 0xC0) != 0x80)) {
                // A long paragraph is cut at a character's end.
                line_ += "...";
                full_ = true;
            }
        }
    }

    PageText& out_;
    std::string line_;
    bool space_ = false;
    bool full_ = false;
};

// A declared content type decides alone: "text/html; charset=utf-8" passes, "text/plain" fails
// whatever the body holds. The first 512 bytes are searched only when no type was given.
bool looksLikeHTML(const LoadedPage& page) {
    std::string type = page.contentType;
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
    if (type.find("html") != std::string::npos) return true;
    if (!type.empty()) return false;
    std::string head(page.body.begin(), page.body.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(page.body.size(), 512)));
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
    return head.find("<html") != std::string::npos || head.find("<!doctype html") != std::string::npos;
}

} // namespace

// The results are emptied first, so an empty body or a failed parse leaves no links, title or text
// from an earlier page. The tree is then walked once for links and title and, if asked, once more
// for text, because the two walks skip different elements.
void WebView::parsePage(const Bytes& html, const std::string& baseURL, std::vector<PageLink>& links, std::string& title,
                        PageText* text) {
    links.clear();
    title.clear();
    if (text) *text = PageText();
    if (html.empty()) return;
    int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;
    // The size is capped at 64 MiB before the cast, so it fits in an int; anything beyond is not
    // parsed.
    htmlDocPtr doc = htmlReadMemory(reinterpret_cast<const char*>(html.data()), static_cast<int>(std::min<std::size_t>(html.size(), 64u << 20)),
                                    baseURL.empty() ? nullptr : baseURL.c_str(), nullptr, options);
    if (!doc) return;
    walk(xmlDocGetRootElement(doc), URL(baseURL), links, title, 0);
    if (text) {
        TextReader reader(*text);
        reader.walk(xmlDocGetRootElement(doc), 0);
        reader.endLine();
    }
    xmlFreeDoc(doc);
}

void WebView::setPageLoader(PageLoader loader) {
    std::lock_guard<std::mutex> lock(gLoaderMutex);
    loaderSlot() = std::move(loader);
}

WebView::PageLoader WebView::pageLoader() {
    std::lock_guard<std::mutex> lock(gLoaderMutex);
    return loaderSlot();
}

WebView::PageLoader WebView::transportPageLoader() {
    return [](const URLRequest& request, std::function<void(LoadedPage)> done) {
        HTTPRequest http = request;
        if (!URL(http.url).isHTTP()) {
            LoadedPage page;
            page.error = WebError{WebErrorCode::UnsupportedURL, "NSURLErrorDomain", "unsupported URL", http.url};
            // A refused address is also answered through the main loop, so the callback runs there
            // on either path.
            RunLoop::main().post([page, done] { done(page); });
            return;
        }
        // `done` goes back to the main loop by move: what it holds is let go
        // of there, never on the worker.
        globalQueue().async([http, done = std::move(done)]() mutable {
            HTTPResponse r = HTTPTransport::perform(http);
            LoadedPage page;
            page.status = r.status;
            // The fallback keeps a base for relative links when the transport reports no final
            // address.
            page.finalURL = r.finalURL.empty() ? http.url : r.finalURL;
            page.contentType = r.headers.get("Content-Type").value_or("");
            page.body = std::move(r.body);
            if (r.error)
                page.error = WebError{errorCodeFor(*r.error), "NSURLErrorDomain", r.error->description, http.url};
            RunLoop::main().post([page = std::move(page), done = std::move(done)] { done(page); });
        });
    };
}

namespace {

// The web views that are loading now (main loop only, guarded all the same).
struct LoadingWebViews {
    std::mutex mutex;
    // These pointers own nothing. They stay valid because the destructor takes a view out before
    // it is gone.
    std::set<const WebView*> views;
};

LoadingWebViews& loadingWebViews() {
    // Never deleted, so a web view destroyed during process exit can still take itself out.
    static auto* registry = new LoadingWebViews(); // lives for the process
    return *registry;
}

} // namespace

// The one place that writes loading_. Setting it directly elsewhere would leave the registry out
// of step, and anyLoadingWithin would answer wrongly.
void WebView::setLoading(bool loading) {
    if (loading_ == loading) return;
    loading_ = loading;
    auto& registry = loadingWebViews();
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (loading) registry.views.insert(this);
    else registry.views.erase(this);
}

WebView::~WebView() { setLoading(false); }

// Searches upwards from each loading view instead of down from root. For one loading view two
// levels below root it looks at the view, its parent and root, adding 3 to steps. The counter is
// added to, not reset.
bool WebView::anyLoadingWithin(const View& root, std::size_t* steps) {
    auto& registry = loadingWebViews();
    std::lock_guard<std::mutex> lock(registry.mutex);
    for (const WebView* web : registry.views) {
        if (steps) ++*steps;
        if (web == &root) return true;
        for (auto up = web->superview(); up; up = up->superview()) {
            if (steps) ++*steps;
            if (up.get() == &root) return true;
        }
    }
    return false;
}

WebView::WebView(Rect frame) : View(frame) {
    scrollView_ = std::make_shared<ScrollView>(Rect{0, 0, frame.width, frame.height});
    scrollView_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    addSubview(scrollView_);
}

// Returns false only when the delegate refuses, and then no state has changed here. Frame requests
// are recorded and go no further; a main-document request replaces the current page.
bool WebView::navigate(const URLRequest& request, NavigationType type, bool fetch) {
    // The delegate may let go of the last reference to this view during a callback, so one is held
    // until the method returns. The view must therefore already be owned by a shared_ptr.
    auto keep = shared_from_this();
    if (auto d = delegate_.lock())
        if (!d->shouldStartLoadWithRequest(*this, request, type)) return false;
    if (!request.isMainDocument()) {
        frames_.push_back(request);
        return true;
    }
    // Must come before current_ is replaced, so that the cancelled error names the old page. It
    // also ends the old load before the new one begins.
    if (loading_) fail(WebError{WebErrorCode::Cancelled, "NSURLErrorDomain", "cancelled", currentURL()});
    // A new page goes on top of the one shown; a reload or a step back does not.
    if (current_ && type != NavigationType::BackForward && type != NavigationType::Reload && current_->url != request.url) {
        backList_.push_back(*current_);
        if (backList_.size() > kMaxBackList) backList_.erase(backList_.begin());
    }
    current_ = request;
    ++pages_;
    setLoading(true);
    // The number is copied before the delegate is told of the start. If the delegate stops the
    // load or starts another from that callback, this copy is out of date and the loader's answer
    // is ignored.
    unsigned long generation = ++generation_;
    loaded_.push_back(request);
    links_.clear();
    title_.clear();
    text_ = PageText();
    status_ = 0;
    if (auto d = delegate_.lock()) d->webViewDidStartLoad(*this);
    if (auto loader = fetch ? pageLoader() : PageLoader()) {
        // Held weakly so that a slow fetch does not keep a closed view alive.
        std::weak_ptr<View> weak = weak_from_this();
        loader(request, [weak, generation](LoadedPage page) {
            auto self = std::static_pointer_cast<WebView>(weak.lock());
            if (!self || !self->loading_ || self->generation_ != generation) return;
            self->finishWith(page);
        });
    }
    return true;
}

void WebView::finishWith(const LoadedPage& page) {
    if (page.error) {
        fail(*page.error);
        return;
    }
    status_ = page.status;
    lastError_.reset();
    if (looksLikeHTML(page))
        parsePage(page.body, page.finalURL.empty() ? currentURL() : page.finalURL, links_, title_, &text_);
    // Rough page height: a line per 80 bytes of text.
    double height = std::max(frame().height, 20.0 * static_cast<double>(page.body.size() / 80 + 1));
    simulateFinishLoad({frame().width, height});
}

// Does nothing unless a load is running, so a load fails at most once. Flag, error and generation
// are all set before the delegate is called, which lets it start a new load from the callback.
void WebView::fail(const WebError& error) {
    if (!loading_) return;
    setLoading(false);
    lastError_ = error;
    ++generation_;
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->didFailLoadWithError(*this, error);
}

void WebView::loadRequest(const HTTPRequest& request) {
    URLRequest r(request);
    r.mainDocumentURL = r.url;
    navigate(r, NavigationType::Other);
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
    URLRequest r = URLRequest::withURL(baseURL.empty() ? "about:blank" : baseURL);
    // The body is given: nothing is fetched.
    if (!navigate(r, NavigationType::Other, false)) return;
    std::weak_ptr<View> weak = weak_from_this();
    unsigned long generation = generation_;
    // The body takes the same way through finishWith as a fetched page. The task does nothing if
    // the view has gone, or the load has ended or been replaced, by the time it runs.
    RunLoop::main().post([weak, generation, html] {
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (!self || !self->loading_ || self->generation_ != generation) return;
        LoadedPage page;
        page.status = 200;
        page.contentType = "text/html";
        page.body.assign(html.begin(), html.end());
        self->finishWith(page);
    });
}

void WebView::reload() {
    if (current_) navigate(*current_, NavigationType::Reload);
}

// The page being left is not stored, so there is no way forward again: with A and B in the list
// and C shown, going back shows B and leaves only A.
bool WebView::goBack() {
    if (backList_.empty() || !receivesTouches()) return false;
    // Copied because navigate calls the delegate, which may change the list. For the same reason
    // the last entry is compared again before it is removed.
    URLRequest previous = backList_.back();
    if (!navigate(previous, NavigationType::BackForward)) return false;
    // Taken off only once the delegate let it load.
    if (!backList_.empty() && backList_.back().url == previous.url) backList_.pop_back();
    return true;
}

// Ends the load quietly: unlike fail, it sets no error and tells the delegate nothing. The new
// generation makes a late answer fall away.
void WebView::stopLoading() {
    if (!loading_) return;
    setLoading(false);
    ++generation_;
}

std::string WebView::stringByEvaluatingJavaScript(const std::string& script) {
    scripts_.push_back(script);
    // Set results are looked up first, so they also override the two built-in answers.
    auto it = scriptResults_.find(script);
    if (it != scriptResults_.end()) return it->second;
    if (script == "navigator.userAgent") return Device::current().userAgent();
    if (script == "document.title") return title_;
    return {};
}

bool WebView::followLink(std::size_t index) {
    if (index >= links_.size() || !receivesTouches()) return false;
    // withURL copies the address before navigate clears links_, where the passed string lives.
    return simulateLinkClick(links_[index].url);
}

bool WebView::simulateLinkClick(const std::string& url, NavigationType type) {
    return navigate(URLRequest::withURL(url), type);
}

bool WebView::simulateFrameRequest(const std::string& url) {
    URLRequest r = URLRequest::withURL(url);
    // With no page loaded, the suffix makes the main document differ from the request, so navigate
    // still records it as a frame.
    r.mainDocumentURL = current_ ? current_->url : url + "#page";
    return navigate(r, NavigationType::Other);
}

// Also the normal end of a successful load, reached from finishWith. The flag is cleared before
// the delegate is called, and a size of zero both ways leaves the scroll view's content size as it
// was.
void WebView::simulateFinishLoad(Size contentSize) {
    if (!loading_) return;
    setLoading(false);
    if (contentSize.width > 0 || contentSize.height > 0) scrollView_->setContentSize(contentSize);
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->webViewDidFinishLoad(*this);
}

void WebView::simulateFailLoad(const WebError& error) {
    WebError e = error;
    if (e.failingURL.empty()) e.failingURL = currentURL();
    fail(e);
}

void WebView::simulatePageContent(const std::string& html, int status) {
    // Ignored when nothing is loading. Once this content has finished the load, a later answer
    // from the loader is dropped because the loading flag is off.
    if (!loading_) return;
    LoadedPage page;
    page.status = status;
    page.finalURL = currentURL();
    page.contentType = "text/html";
    page.body.assign(html.begin(), html.end());
    finishWith(page);
}

} // namespace platform
