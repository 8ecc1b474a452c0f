#include "Platform/Net/HTTP.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>

#include "Platform/Core/Configuration.h"
#include "Platform/Net/CookieStore.h"
#include "Platform/Net/URL.h"

namespace platform {

// ---- HTTPHeaders ----

bool HTTPHeaders::namesEqual(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

void HTTPHeaders::set(const std::string& name, const std::string& value) {
    auto it = std::find_if(fields_.begin(), fields_.end(), [&](const auto& f) { return namesEqual(f.first, name); });
    if (it == fields_.end()) {
        fields_.emplace_back(name, value);
        return;
    }
    it->first = name;
    it->second = value;
    auto keep = it - fields_.begin();
    fields_.erase(std::remove_if(fields_.begin() + keep + 1, fields_.end(),
                                 [&](const auto& f) { return namesEqual(f.first, name); }),
                  fields_.end());
}

void HTTPHeaders::add(const std::string& name, const std::string& value) { fields_.emplace_back(name, value); }

std::optional<std::string> HTTPHeaders::get(const std::string& name) const {
    for (const auto& f : fields_)
        if (namesEqual(f.first, name)) return f.second;
    return std::nullopt;
}

std::vector<std::string> HTTPHeaders::getAll(const std::string& name) const {
    std::vector<std::string> out;
    for (const auto& f : fields_)
        if (namesEqual(f.first, name)) out.push_back(f.second);
    return out;
}

void HTTPHeaders::remove(const std::string& name) {
    fields_.erase(std::remove_if(fields_.begin(), fields_.end(), [&](const auto& f) { return namesEqual(f.first, name); }),
                  fields_.end());
}

void HTTPHeaders::appendToLast(std::string_view text) {
    if (fields_.empty()) return;
    auto& value = fields_.back().second;
    if (!value.empty() && !text.empty()) value += ' ';
    value += text;
}

// ---- HTTPHeaderReader ----

namespace {
std::string trimmed(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}
} // namespace

bool HTTPHeaderReader::addLine(std::string_view line) {
    bytes_ += line.size();
    if (bytes_ > HTTPTransport::kMaxHeaderBytes) return false;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (line.rfind("HTTP/", 0) == 0) {
        // A new status line: an interim or a fresh answer starts over.
        headers_ = HTTPHeaders();
        status_ = 0;
        auto space = line.find(' ');
        if (space != std::string_view::npos) {
            for (std::size_t i = space + 1; i < line.size() && i < space + 4; ++i) {
                if (line[i] < '0' || line[i] > '9') break;
                status_ = status_ * 10 + (line[i] - '0');
            }
        }
        return true;
    }
    if (line.empty()) return true;
    if ((line[0] == ' ' || line[0] == '\t') && !headers_.empty()) {
        // Obsolete line folding: continue the previous value in place.
        headers_.appendToLast(trimmed(line));
        return true;
    }
    auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return true;
    headers_.add(std::string(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
    return true;
}

// ---- transport ----

namespace {

struct Settings {
    std::filesystem::path caBundle;
    std::vector<std::string> resolve;
    std::size_t maxResponseBytes = HTTPTransport::kDefaultMaxResponseBytes;
    bool onlyListedHosts = false;
    std::uint64_t generation = 0;
    bool configured = false;
};

// Both live for the process: queue workers may still send while the process exits.
std::mutex& settingsMutex() {
    static auto* m = new std::mutex;
    return *m;
}

Settings& settingsLocked() {
    static auto* s = new Settings;
    return *s;
}

Settings currentSettings() {
    {
        std::lock_guard<std::mutex> lock(settingsMutex());
        if (settingsLocked().configured) return settingsLocked();
    }
    HTTPTransport::configureFromConfiguration();
    std::lock_guard<std::mutex> lock(settingsMutex());
    return settingsLocked();
}

std::atomic<bool> gStopped{false};

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One connection cache, TLS session cache and DNS cache shared by every
// thread's handle, so the app holds a few warm connections instead of one per
// thread. Each configuration has its own: nothing verified under an old CA
// bundle is reused.
class SharedCache {
public:
    explicit SharedCache(std::uint64_t generation) : generation(generation), share_(curl_share_init()) {
        if (!share_) return;
        curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &SharedCache::lock);
        curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &SharedCache::unlock);
        curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    }
    ~SharedCache() {
        if (share_) curl_share_cleanup(share_);
    }
    SharedCache(const SharedCache&) = delete;
    SharedCache& operator=(const SharedCache&) = delete;
    CURLSH* share() const { return share_; }
    const std::uint64_t generation;

    // The cache of the given configuration (a new one once it changed).
    static std::shared_ptr<SharedCache> current(std::uint64_t generation) {
        static auto* mutex = new std::mutex;
        static auto* cache = new std::shared_ptr<SharedCache>(); // lives for the process
        std::lock_guard<std::mutex> guard(*mutex);
        if (!*cache || (*cache)->generation != generation) *cache = std::make_shared<SharedCache>(generation);
        return *cache;
    }

private:
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
        static_cast<SharedCache*>(self)->mutexes_[static_cast<std::size_t>(data) % kLocks].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* self) {
        static_cast<SharedCache*>(self)->mutexes_[static_cast<std::size_t>(data) % kLocks].unlock();
    }
    static constexpr std::size_t kLocks = CURL_LOCK_DATA_LAST;
    CURLSH* share_;
    std::mutex mutexes_[kLocks];
};

// One easy handle per thread, on the shared caches of the configuration; a
// new configuration starts a fresh handle.
struct ThreadHandle {
    CURL* handle = nullptr;
    std::shared_ptr<SharedCache> cache; // outlives the handle that uses it
    ~ThreadHandle() {
        if (handle) curl_easy_cleanup(handle);
    }
    CURL* get(std::uint64_t gen) {
        if (handle && (!cache || cache->generation != gen)) {
            curl_easy_cleanup(handle);
            handle = nullptr;
        }
        if (!handle) {
            handle = curl_easy_init();
            cache = SharedCache::current(gen);
        } else {
            curl_easy_reset(handle);
        }
        if (handle && cache->share()) curl_easy_setopt(handle, CURLOPT_SHARE, cache->share());
        return handle;
    }
};

thread_local ThreadHandle threadHandle;

struct SList {
    curl_slist* list = nullptr;
    ~SList() { curl_slist_free_all(list); }
    void append(const std::string& s) {
        if (auto* next = curl_slist_append(list, s.c_str())) list = next;
    }
};

struct Hop {
    std::string method;
    URL url;
    HTTPHeaders headers;
    std::optional<std::string> body;
};

struct HopResult {
    int status = 0;
    HTTPHeaders headers;
    Bytes body;
    std::optional<HTTPError> error;
};

struct Transfer {
    HopResult* result;
    std::chrono::steady_clock::duration idle;
    std::size_t maxBody;
    std::chrono::steady_clock::time_point lastActivity = std::chrono::steady_clock::now();
    curl_off_t down = 0, up = 0;
    HTTPHeaderReader headerReader{};
    bool idleExpired = false;
    bool bodyTooLarge = false;
    bool headersTooLarge = false;
    void touch() { lastActivity = std::chrono::steady_clock::now(); }
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t n = size * count;
    // Counted as decoded: a small compressed body may unpack to gigabytes.
    if (n > t->maxBody - t->result->body.size()) {
        t->bodyTooLarge = true;
        return 0;
    }
    t->result->body.insert(t->result->body.end(), reinterpret_cast<std::uint8_t*>(data),
                           reinterpret_cast<std::uint8_t*>(data) + n);
    t->touch();
    return n;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t n = size * count;
    t->touch();
    if (!t->headerReader.addLine(std::string_view(data, n))) {
        t->headersTooLarge = true;
        return 0;
    }
    t->result->status = t->headerReader.status();
    return n;
}

int onProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
    auto* t = static_cast<Transfer*>(user);
    if (gStopped.load()) return 1;
    if (dlnow != t->down || ulnow != t->up) {
        t->down = dlnow;
        t->up = ulnow;
        t->touch();
        return 0;
    }
    if (std::chrono::steady_clock::now() - t->lastActivity > t->idle) {
        t->idleExpired = true;
        return 1;
    }
    return 0;
}

HTTPError makeError(HTTPError::Kind kind, int code, const std::string& what, const std::string& url) {
    return HTTPError{kind, code, what + " (" + url + ")"};
}

HTTPError::Kind kindFor(CURLcode rc) {
    using K = HTTPError::Kind;
    switch (rc) {
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return K::BadURL;
    case CURLE_OPERATION_TIMEDOUT:
        return K::TimedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
        return K::CannotFindHost;
    case CURLE_COULDNT_CONNECT:
        return K::CannotConnect;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CRL_BADFILE:
        return K::TLSFailure;
    case CURLE_TOO_MANY_REDIRECTS:
        return K::TooManyRedirects;
    default:
        return K::Other;
    }
}

// A field name must be a token and no value may carry a line break, so a
// caller's header can never add lines of its own to the request.
bool isToken(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u <= 32 || u >= 127 || std::strchr("()<>@,;:\\\"/[]?={}", c)) return false;
    }
    return true;
}

std::string oneLine(const std::string& value) {
    std::string out = value;
    for (auto& c : out)
        if (c == '\r' || c == '\n' || c == '\0') c = ' ';
    return out;
}

using Clock = std::chrono::steady_clock;

HopResult performHop(const Settings& settings, const Hop& hop, double timeoutSeconds, Clock::time_point deadline) {
    HopResult result;
    long remainingMs = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    if (gStopped.load()) {
        result.error = makeError(HTTPError::Kind::Cancelled, CURLE_ABORTED_BY_CALLBACK, "cancelled", hop.url.string());
        return result;
    }
    if (remainingMs <= 0) {
        result.error = makeError(HTTPError::Kind::TimedOut, CURLE_OPERATION_TIMEDOUT, "The request timed out.",
                                 hop.url.string());
        return result;
    }
    CURL* h = threadHandle.get(settings.generation);
    if (!h) {
        result.error = makeError(HTTPError::Kind::Other, CURLE_FAILED_INIT, "cannot start a transfer", hop.url.string());
        return result;
    }
    double seconds = timeoutSeconds > 0 ? timeoutSeconds : 60;
    Transfer transfer{&result,
                      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)),
                      settings.maxResponseBytes};
    char errorBuffer[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(h, CURLOPT_URL, hop.url.string().c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    std::string caBundle = settings.caBundle.string();
    if (!caBundle.empty()) {
        curl_easy_setopt(h, CURLOPT_CAINFO, caBundle.c_str());
        curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
    }
    SList resolve;
    for (const auto& entry : settings.resolve) resolve.append(entry);
    if (resolve.list) curl_easy_setopt(h, CURLOPT_RESOLVE, resolve.list);
    long ms = static_cast<long>(std::max(1.0, seconds * 1000));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, std::min(ms, remainingMs));
    // The total deadline: a server that trickles a byte now and then cannot hold the request.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, remainingMs);
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings.maxResponseBytes));
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);

    SList headers;
    bool hasContentType = false, hasExpect = false;
    for (const auto& [name, value] : hop.headers.all()) {
        if (!isToken(name)) continue;
        // libcurl counts the body itself; a stale length would corrupt the stream.
        if (HTTPHeaders::namesEqual(name, "Content-Length")) continue;
        if (HTTPHeaders::namesEqual(name, "Content-Type")) hasContentType = true;
        if (HTTPHeaders::namesEqual(name, "Expect")) hasExpect = true;
        std::string v = oneLine(value);
        headers.append(v.empty() ? name + ";" : name + ": " + v);
    }
    // No headers of libcurl's own: no default form type, no "Expect: 100-continue".
    if (!hasContentType) headers.append("Content-Type:");
    if (!hasExpect) headers.append("Expect:");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.list);

    const std::string& method = hop.method;
    if (method == "GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
        if (method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
        if (hop.body || method == "POST") {
            // libcurl reads the body during perform: point at the hop's own storage.
            static const std::string kEmpty;
            const std::string& body = hop.body ? *hop.body : kEmpty;
            curl_easy_setopt(h, CURLOPT_POST, 1L);
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
        }
    }

    CURLcode rc = curl_easy_perform(h);
    result.headers = transfer.headerReader.takeHeaders();
    // The handle outlives this call: drop pointers into our stack frame.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(h, CURLOPT_RESOLVE, nullptr);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
    if (rc != CURLE_OK) {
        if (transfer.bodyTooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
            result.error = makeError(HTTPError::Kind::TooLarge, CURLE_FILESIZE_EXCEEDED,
                                     "The answer is larger than " + std::to_string(settings.maxResponseBytes) +
                                         " bytes.",
                                     hop.url.string());
        } else if (transfer.headersTooLarge) {
            result.error = makeError(HTTPError::Kind::TooLarge, CURLE_WRITE_ERROR,
                                     "The answer's header block is larger than " +
                                         std::to_string(HTTPTransport::kMaxHeaderBytes) + " bytes.",
                                     hop.url.string());
        } else if (gStopped.load()) {
            result.error = makeError(HTTPError::Kind::Cancelled, rc, "cancelled", hop.url.string());
        } else if (transfer.idleExpired) {
            result.error = makeError(HTTPError::Kind::TimedOut, CURLE_OPERATION_TIMEDOUT, "The request timed out.",
                                     hop.url.string());
        } else {
            std::string what = errorBuffer[0] ? std::string(errorBuffer) : curl_easy_strerror(rc);
            result.error = makeError(kindFor(rc), rc, what, hop.url.string());
        }
    }
    return result;
}

bool isRedirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

bool isValidMethod(const std::string& method) { return isToken(method); }

std::string lowercase(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Whether "host:port" starts one of the resolver entries ("host:port:address").
bool isListedHost(const Settings& settings, const URL& url) {
    std::string key = lowercase(url.host()) + ":" + std::to_string(url.effectivePort()) + ":";
    for (const auto& entry : settings.resolve)
        if (lowercase(entry).rfind(key, 0) == 0) return true;
    return false;
}

} // namespace

void HTTPTransport::stopForExit() { gStopped.store(true); }

void HTTPTransport::configure(const std::filesystem::path& caBundle, const std::vector<std::string>& resolve) {
    std::lock_guard<std::mutex> lock(settingsMutex());
    auto& s = settingsLocked();
    s.caBundle = caBundle;
    s.resolve = resolve;
    s.generation++;
    s.configured = true;
}

void HTTPTransport::configureFromConfiguration() {
    auto& config = Configuration::shared();
    Value cap = config.value("http.maxResponseBytes");
    std::size_t maxBytes = kDefaultMaxResponseBytes;
    if ((cap.isInteger() || cap.isDouble()) && cap.doubleValue() >= 1) maxBytes = static_cast<std::size_t>(cap.doubleValue());
    bool onlyListed = config.boolean("http.onlyListedHosts");
    configure(config.caBundle(), config.resolveOverrides());
    std::lock_guard<std::mutex> lock(settingsMutex());
    settingsLocked().maxResponseBytes = maxBytes;
    settingsLocked().onlyListedHosts = onlyListed;
}

HTTPResponse HTTPTransport::perform(const HTTPRequest& request) {
    globalInit();
    HTTPResponse response;
    response.finalURL = request.url;
    URL url(request.url);
    if (!url.isValid()) {
        response.error = makeError(HTTPError::Kind::BadURL, CURLE_URL_MALFORMAT, "bad URL", request.url);
        return response;
    }
    if (!url.isHTTP()) {
        response.error = makeError(HTTPError::Kind::BadURL, CURLE_UNSUPPORTED_PROTOCOL, "unsupported URL", request.url);
        return response;
    }
    if (!isValidMethod(request.method)) {
        response.error = makeError(HTTPError::Kind::Other, CURLE_BAD_FUNCTION_ARGUMENT,
                                   "invalid method \"" + oneLine(request.method) + "\"", request.url);
        return response;
    }
    Settings settings = currentSettings();
    double seconds = request.timeoutSeconds > 0 ? request.timeoutSeconds : 60;
    auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    Hop hop{request.method, url, request.headers, request.body};
    if (hop.method == "GET" || hop.method == "HEAD") hop.body.reset();
    auto& cookies = CookieStore::shared();

    for (int redirects = 0;; ++redirects) {
        if (settings.onlyListedHosts && !isListedHost(settings, hop.url)) {
            response.status = 0;
            response.headers = HTTPHeaders();
            response.body.clear();
            response.finalURL = hop.url.string();
            response.error = makeError(HTTPError::Kind::CannotFindHost, CURLE_COULDNT_RESOLVE_HOST,
                                       "host " + hop.url.host() + ":" + std::to_string(hop.url.effectivePort()) +
                                           " is not among the configured servers",
                                       hop.url.string());
            return response;
        }
        HTTPHeaders sent = hop.headers;
        if (request.handleCookies && !sent.contains("Cookie")) {
            if (auto header = cookies.cookieHeaderForURL(hop.url.string())) sent.add("Cookie", *header);
        }
        HopResult result = performHop(settings, Hop{hop.method, hop.url, sent, hop.body}, request.timeoutSeconds, deadline);
        response.status = result.status;
        response.headers = std::move(result.headers);
        response.body = std::move(result.body);
        response.finalURL = hop.url.string();
        if (result.error) {
            response.error = std::move(result.error);
            return response;
        }
        if (request.handleCookies) cookies.setCookiesFromResponse(hop.url.string(), response.headers);

        auto location = response.headers.get("Location");
        if (!isRedirect(response.status) || !location) return response;
        if (redirects >= kMaxRedirects) {
            response.error = makeError(HTTPError::Kind::TooManyRedirects, CURLE_TOO_MANY_REDIRECTS,
                                       "too many HTTP redirects", hop.url.string());
            return response;
        }
        URL next = hop.url.resolve(trimmed(*location));
        if (!next.isValid() || !next.isHTTP()) {
            response.error = makeError(HTTPError::Kind::BadURL, CURLE_URL_MALFORMAT,
                                       "redirect to an unsupported URL \"" + oneLine(*location) + "\"",
                                       hop.url.string());
            return response;
        }
        if (hop.url.scheme() == "https" && next.scheme() == "http") {
            response.error = makeError(HTTPError::Kind::Other, CURLE_UNSUPPORTED_PROTOCOL,
                                       "redirect from https to http refused", hop.url.string());
            return response;
        }
        if (!hop.url.sameOrigin(next)) {
            // Credentials and the site's cookies stay with their origin; the
            // store adds whatever belongs to the new host.
            hop.headers.remove("Authorization");
            hop.headers.remove("Proxy-Authorization");
            hop.headers.remove("Cookie");
            hop.headers.remove("Host");
        }
        bool toGet = (response.status == 303 && hop.method != "HEAD") ||
                     ((response.status == 301 || response.status == 302) && hop.method == "POST");
        if (toGet) {
            hop.method = "GET";
            hop.body.reset();
            hop.headers.remove("Content-Type");
            hop.headers.remove("Content-Length");
        }
        hop.url = next;
    }
}

} // namespace platform
