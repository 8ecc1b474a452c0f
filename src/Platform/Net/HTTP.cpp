#include "Platform/Net/HTTP.h"

#include <curl/curl.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "Platform/Core/Configuration.h"
#include "Platform/Core/Numbers.h"
#include "Platform/Core/Threads.h"
#include "Platform/Net/CookieStore.h"
#include "Platform/Net/URL.h"

namespace platform {

static_assert(HTTPTransport::kMaxHeaderLineBytes == CURL_MAX_HTTP_HEADER, "libcurl's header line cap");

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
        complete_ = false;
        auto space = line.find(' ');
        if (space != std::string_view::npos) {
            for (std::size_t i = space + 1; i < line.size() && i < space + 4; ++i) {
                if (line[i] < '0' || line[i] > '9') break;
                status_ = status_ * 10 + (line[i] - '0');
            }
        }
        return true;
    }
    if (line.empty()) {
        complete_ = status_ >= 200; // an interim answer's block is followed by another
        return true;
    }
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
std::atomic<bool> gReadsStopped{false};

// A write (any request that is not a read) on its way or cut, made when the
// request is taken: cutting it and naming it at the out-of-memory end then
// allocate nothing.
struct Write {
    std::string method;
    std::string url;
    // Some of it may have left for the server: its request went to a ready
    // connection, or a redirect answered it. Once cut, CutWrite::sent.
    std::atomic<bool> sent{false};
};

void nameWritesForLackOfMemory();

// Lives for the process: queue workers may still send while it exits.
struct Writes {
    std::mutex mutex;
    std::list<Write> onTheirWay;
    std::list<Write> cut; // not yet taken
};
Writes& writes() {
    static auto* w = [] {
        auto* made = new Writes;
        atEndForLackOfMemory(&nameWritesForLackOfMemory);
        return made;
    }();
    return *w;
}

// The out-of-memory end names the writes as the end of a run names those it
// cuts: every one still on its way is cut by the end of the process.
void nameWritesForLackOfMemory() {
    gStopped.store(true);
    auto& all = writes();
    std::lock_guard<std::mutex> lock(all.mutex);
    for (const auto* list : {&all.cut, &all.onTheirWay})
        for (const Write& w : *list)
            std::fprintf(stderr, "%s %s was cut at the end of the run: %s\n", w.method.c_str(), w.url.c_str(),
                         w.sent.load() ? "sent, no answer" : "not sent");
}

// One write among those on their way while it lives, unless cut.
class WriteOnItsWay {
public:
    WriteOnItsWay(const std::string& method, const std::string& url) {
        std::list<Write> made;
        made.emplace_back();
        made.back().method = method;
        made.back().url = url;
        auto& all = writes();
        std::lock_guard<std::mutex> lock(all.mutex);
        write_ = made.begin();
        all.onTheirWay.splice(all.onTheirWay.end(), made);
    }
    ~WriteOnItsWay() {
        if (cut_) return;
        std::list<Write> gone; // let go of outside the lock
        auto& all = writes();
        std::lock_guard<std::mutex> lock(all.mutex);
        gone.splice(gone.end(), all.onTheirWay, write_);
    }
    WriteOnItsWay(const WriteOnItsWay&) = delete;
    WriteOnItsWay& operator=(const WriteOnItsWay&) = delete;

    std::atomic<bool>& sent() { return write_->sent; }
    // Stopping everything ended it: it waits among the cut to be named.
    void cut(bool sent) {
        auto& all = writes();
        std::lock_guard<std::mutex> lock(all.mutex);
        write_->sent.store(sent);
        all.cut.splice(all.cut.end(), all.onTheirWay, write_);
        cut_ = true;
    }

private:
    std::list<Write>::iterator write_;
    bool cut_ = false;
};

// libcurl's own allocations: counted when they fail, so that its
// CURLE_OUT_OF_MEMORY tells memory running out from a header line past its cap.
std::atomic<std::uint64_t> gLibraryAllocationsFailed{0};
std::atomic<std::size_t> gFailLibraryAllocationsOf{0}; // tests; 0: none

void* countedAllocation(void* p, std::size_t bytes) {
    if (!p && bytes != 0) gLibraryAllocationsFailed.fetch_add(1);
    return p;
}
bool failedForTests(std::size_t bytes) {
    const std::size_t from = gFailLibraryAllocationsOf.load(std::memory_order_relaxed);
    return from != 0 && bytes >= from;
}
void* libraryMalloc(std::size_t bytes) { return countedAllocation(failedForTests(bytes) ? nullptr : std::malloc(bytes), bytes); }
void libraryFree(void* p) { std::free(p); }
void* libraryRealloc(void* p, std::size_t bytes) {
    return countedAllocation(failedForTests(bytes) ? nullptr : std::realloc(p, bytes), bytes);
}
char* libraryStrdup(const char* text) {
    const std::size_t bytes = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(libraryMalloc(bytes));
    if (copy) std::memcpy(copy, text, bytes);
    return copy;
}
void* libraryCalloc(std::size_t count, std::size_t size) {
    std::size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes)) bytes = std::numeric_limits<std::size_t>::max();
    return countedAllocation(failedForTests(bytes) ? nullptr : std::calloc(count, size), bytes);
}

// Only what says where it went: userinfo, query and fragment may hold a
// password, a token or an identifier.
std::string urlWithoutSecrets(const URL& url) {
    std::string text = url.scheme() + "://" + url.host();
    if (url.port()) text += ":" + std::to_string(*url.port());
    return text + (url.path().empty() ? "/" : url.path());
}

// A request's timeout as given (60 s when none); a day at most, so that the
// deadline stays inside the clock's range whatever a caller passes.
double boundedTimeout(double seconds) { return seconds > 0 ? std::min(seconds, 86400.0) : 60; }

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init_mem(CURL_GLOBAL_DEFAULT, libraryMalloc, libraryFree, libraryRealloc, libraryStrdup,
                             libraryCalloc);
    });
}

using Clock = std::chrono::steady_clock;

struct SList {
    curl_slist* list = nullptr;
    SList() = default;
    SList(const SList&) = delete;
    SList& operator=(const SList&) = delete;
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
    // A byte of the request was written to the connection.
    bool requestLeft = false;
};

bool isRedirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

// Answers that come whole and still carry nothing to read: what follows a 101
// the request never asked for is another protocol's bytes, a redirect without
// a Location leads nowhere, and a 304 tells a request that held no copy to
// keep it. Empty for any other answer.
std::string whyNothingCarried(const HTTPHeaders& sent, int status, const HTTPHeaders& received) {
    if (status == 101 && !sent.contains("Upgrade")) return "a 101 Switching Protocols answer the request never asked for";
    if (isRedirect(status) && !received.contains("Location"))
        return "a " + std::to_string(status) + " redirect without a Location";
    if (status == 304 && !sent.contains("If-None-Match") && !sent.contains("If-Modified-Since"))
        return "a 304 Not Modified answer to a request that was not conditional";
    return {};
}

bool isCancelled(const std::atomic<bool>* cancel, bool read) {
    return gStopped.load() || (read && gReadsStopped.load()) || (cancel && cancel->load());
}

// One hop on its way through the transfer thread. The caller's thread fills
// in the request and then only waits; everything else belongs to the
// transfer thread until `done` is set.
struct Job {
    Job(const Settings& settings, const Hop& hop, Clock::duration idle, Clock::time_point deadline,
        const std::atomic<bool>* cancel, bool read, std::atomic<bool>* left)
        : settings(settings), hop(hop), idle(idle), deadline(deadline), cancel(cancel), read(read), left(left) {}

    const Settings& settings;
    const Hop& hop;
    const Clock::duration idle;
    const Clock::time_point deadline;
    // The request's own cancel flag, if any; read on the transfer thread.
    const std::atomic<bool>* const cancel;
    // A GET or HEAD, which stopping the reads ends.
    const bool read;
    // A write's: set once some of the request may have left.
    std::atomic<bool>* const left;
    bool cancelled() const { return isCancelled(cancel, read); }

    HopResult result;
    CURL* easy = nullptr;
    std::string url;
    std::string caBundle;
    SList resolve;
    SList headers;
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    HTTPHeaderReader headerReader{};
    Clock::time_point lastActivity = Clock::now();
    curl_off_t down = 0, up = 0;
    bool bodyTooLarge = false;
    bool headersTooLarge = false;
    bool outOfMemory = false;
    // libcurl's failed allocations before the transfer started.
    std::uint64_t libraryFailuresBefore = 0;
    // Why the answer carries nothing, once its header block said so.
    std::string nothingCarried;
    void touch() { lastActivity = Clock::now(); }

    // Under the transfer thread's mutex.
    bool done = false;
    std::condition_variable finished;
};

std::atomic<int> storesBeforeFailure{-1};

// Runs a callback's storing; memory running out fails the transfer instead
// of unwinding through libcurl, which would end the process.
template <class Store>
std::size_t storing(Job& job, Store store) {
    try {
        int left = storesBeforeFailure.load();
        while (left >= 0 && !storesBeforeFailure.compare_exchange_weak(left, left - 1)) {
        }
        if (left == 0) throw std::bad_alloc();
        return store();
    } catch (const std::bad_alloc&) {
        job.outOfMemory = true;
        return 0;
    }
}

std::size_t readHeader(Job& job, std::string_view line) {
    const std::size_t n = line.size();
    job.touch();
    if (!job.headerReader.addLine(line)) {
        job.headersTooLarge = true;
        return 0;
    }
    job.result.status = job.headerReader.status();
    // Such an answer ends with its header block: after a 101 libcurl would
    // read the other protocol's bytes for as long as the server sends them.
    const bool blockEnded = line.find_first_not_of("\r\n") == std::string_view::npos;
    if (blockEnded && (job.headerReader.complete() || job.result.status == 101)) {
        job.nothingCarried = whyNothingCarried(job.hop.headers, job.result.status, job.headerReader.headers());
        if (!job.nothingCarried.empty()) return 0;
    }
    return n;
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* job = static_cast<Job*>(user);
    std::size_t n = size * count;
    // Counted as decoded: a small compressed body may unpack to gigabytes.
    if (n > job->settings.maxResponseBytes - job->result.body.size()) {
        job->bodyTooLarge = true;
        return 0;
    }
    return storing(*job, [&] {
        job->result.body.insert(job->result.body.end(), reinterpret_cast<std::uint8_t*>(data),
                                reinterpret_cast<std::uint8_t*>(data) + n);
        job->touch();
        return n;
    });
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* job = static_cast<Job*>(user);
    return storing(*job, [&] { return readHeader(*job, std::string_view(data, size * count)); });
}

// Bytes moving either way (a body being sent, compressed bytes arriving)
// count as activity too.
int onProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
    auto* job = static_cast<Job*>(user);
    if (job->cancelled()) return 1;
    if (dlnow != job->down || ulnow != job->up) {
        job->down = dlnow;
        job->up = ulnow;
        job->touch();
    }
    return 0;
}

// The connection is ready and the request goes to it now: a write's server
// may have it from here on.
int onRequestLeaving(void* user, char*, char*, int, int) {
    auto* job = static_cast<Job*>(user);
    if (job->left) job->left->store(true);
    return CURL_PREREQFUNC_OK;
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

long millisecondsUntil(Clock::time_point when) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count());
}

// Sets up the job's easy handle; the job owns every string and list it points at.
bool prepare(Job& job) {
    job.libraryFailuresBefore = gLibraryAllocationsFailed.load();
    CURL* h = curl_easy_init();
    if (!h) return false;
    job.easy = h;
    job.url = job.hop.url.string();
    curl_easy_setopt(h, CURLOPT_PRIVATE, &job);
    curl_easy_setopt(h, CURLOPT_URL, job.url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    job.caBundle = job.settings.caBundle.string();
    if (!job.caBundle.empty()) {
        curl_easy_setopt(h, CURLOPT_CAINFO, job.caBundle.c_str());
        curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
    }
    for (const auto& entry : job.settings.resolve) job.resolve.append(entry);
    if (job.resolve.list) curl_easy_setopt(h, CURLOPT_RESOLVE, job.resolve.list);
    long remainingMs = std::max(1L, millisecondsUntil(job.deadline));
    long idleMs = std::max(1L, static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(job.idle).count()));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, std::min(idleMs, remainingMs));
    // The total deadline: a server that trickles a byte now and then cannot hold the request.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, remainingMs);
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(job.settings.maxResponseBytes));
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &job);
    curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, onRequestLeaving);
    curl_easy_setopt(h, CURLOPT_PREREQDATA, &job);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &job);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &job);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, job.errorBuffer);

    bool hasContentType = false, hasExpect = false;
    for (const auto& [name, value] : job.hop.headers.all()) {
        if (!isToken(name)) continue;
        // libcurl counts the body itself; a stale length would corrupt the stream.
        if (HTTPHeaders::namesEqual(name, "Content-Length")) continue;
        if (HTTPHeaders::namesEqual(name, "Content-Type")) hasContentType = true;
        if (HTTPHeaders::namesEqual(name, "Expect")) hasExpect = true;
        std::string v = oneLine(value);
        job.headers.append(v.empty() ? name + ";" : name + ": " + v);
    }
    // No headers of libcurl's own: no default form type, no "Expect: 100-continue".
    if (!hasContentType) job.headers.append("Content-Type:");
    if (!hasExpect) job.headers.append("Expect:");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, job.headers.list);

    const std::string& method = job.hop.method;
    if (method == "GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
        if (method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
        // An empty body of a method whose content has a meaning still says
        // its length is 0; without it a server may wait for one.
        if (job.hop.body || method == "POST" || method == "PUT" || method == "PATCH") {
            // libcurl reads the body during the transfer: point at the hop's own storage.
            static const std::string kEmpty;
            const std::string& body = job.hop.body ? *job.hop.body : kEmpty;
            curl_easy_setopt(h, CURLOPT_POST, 1L);
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
        }
    }
    return true;
}

// What ended the transfer, from libcurl's result and what the callbacks saw.
void settle(Job& job, CURLcode rc) {
    job.result.headers = job.headerReader.takeHeaders();
    if (rc == CURLE_OK) return;
    const std::string url = job.hop.url.string();
    if (!job.nothingCarried.empty()) {
        job.result.error = makeError(HTTPError::Kind::Other, CURLE_WEIRD_SERVER_REPLY, job.nothingCarried, url);
    } else if (job.bodyTooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
        job.result.error = makeError(HTTPError::Kind::TooLarge, CURLE_FILESIZE_EXCEEDED,
                                     "The answer is larger than " + std::to_string(job.settings.maxResponseBytes) +
                                         " bytes.",
                                     url);
    } else if (job.outOfMemory ||
               (rc == CURLE_OUT_OF_MEMORY && gLibraryAllocationsFailed.load() != job.libraryFailuresBefore)) {
        job.result.error = makeError(HTTPError::Kind::TooLarge, CURLE_OUT_OF_MEMORY,
                                     "The answer does not fit in the memory left.", url);
    } else if (job.headersTooLarge) {
        job.result.error = makeError(HTTPError::Kind::TooLarge, CURLE_WRITE_ERROR,
                                     "The answer's header block is larger than " +
                                         std::to_string(HTTPTransport::kMaxHeaderBytes) +
                                         " bytes (128 KB), the most a header block may hold.",
                                     url);
    } else if (rc == CURLE_OUT_OF_MEMORY && !job.headerReader.complete() && !job.cancelled()) {
        // libcurl refuses a longer header line this way, before any callback
        // sees it; none of its allocations failed.
        job.result.error = makeError(HTTPError::Kind::TooLarge, rc,
                                     "The answer has a header line longer than " +
                                         std::to_string(HTTPTransport::kMaxHeaderLineBytes) +
                                         " bytes (100 KB), the most one header line may hold.",
                                     url);
    } else if (job.cancelled() || rc == CURLE_ABORTED_BY_CALLBACK) {
        job.result.error = makeError(HTTPError::Kind::Cancelled, rc, "cancelled", url);
    } else {
        std::string what = job.errorBuffer[0] ? std::string(job.errorBuffer) : curl_easy_strerror(rc);
        job.result.error = makeError(kindFor(rc), rc, what, url);
    }
}

// Every transfer runs on one thread driving one multi handle, so the
// connection cache is only ever touched by that thread (libcurl does not
// support sharing connections between threads) and every connection is
// reused. Callers hand a hop in and wait for it to end.
class TransferThread {
public:
    // Connections open at once to one host; transfers beyond it wait for one
    // to come free. The cache keeps every connection of a few busy hosts.
    static constexpr long kConnectionsPerHost = 4;
    static constexpr long kCachedConnections = 64;

    static TransferThread& shared() {
        // Lives for the process: workers may still send while it exits.
        static auto* thread = started_ = new TransferThread;
        return *thread;
    }
    static TransferThread* ifStarted() { return started_.load(); }

    // Runs the job and returns once it ended, whatever the outcome.
    void run(Job& job) {
        std::unique_lock<std::mutex> lock(mutex_);
        // A thread the system refused at first is tried again for each transfer.
        if (!running_ && wakeFd_ >= 0) running_ = startLoop();
        if (!running_) {
            job.result.error = makeError(HTTPError::Kind::Other, CURLE_FAILED_INIT, "cannot start a transfer",
                                         job.hop.url.string());
            return;
        }
        incoming_.push_back(&job);
        wake();
        job.finished.wait(lock, [&] { return job.done; });
    }

    // Has the loop look at every transfer's cancel flags now.
    void wakeForStop() { wake(); }

private:
    TransferThread() {
        wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wakeFd_ < 0) return;
        running_ = startLoop();
    }

    bool startLoop() {
        auto thread = startThread("the transfer thread", [this] { loop(); });
        if (!thread) return false;
        thread->detach();
        return true;
    }

    void wake() {
        std::uint64_t one = 1;
        if (wakeFd_ >= 0) (void)!::write(wakeFd_, &one, sizeof one);
    }

    // A fresh multi handle once the configuration changed and nothing runs
    // on the old one: no connection, session or address from an older CA
    // bundle or resolver list is kept. Until then libcurl reuses a connection
    // only for a transfer with the same CA bundle.
    void openMulti(std::uint64_t generation) {
        closeMulti();
        multi_ = curl_multi_init();
        share_ = curl_share_init();
        generation_ = generation;
        if (multi_) {
            curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, kConnectionsPerHost);
            curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, kCachedConnections);
        }
        // TLS sessions are per easy handle unless shared; all of them live on this thread.
        if (share_) curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }

    void closeMulti() {
        if (multi_) curl_multi_cleanup(multi_);
        if (share_) curl_share_cleanup(share_);
        multi_ = nullptr;
        share_ = nullptr;
    }

    void finish(Job& job) {
        if (job.easy) {
            // libcurl counts only what it wrote: the request's head and any
            // body sent with it, then the body sent after it. Neither moves
            // while the transfer waits for a connection or its handshake.
            long requestBytes = 0;
            curl_off_t bodyBytes = 0;
            if (curl_easy_getinfo(job.easy, CURLINFO_REQUEST_SIZE, &requestBytes) != CURLE_OK) requestBytes = 0;
            if (curl_easy_getinfo(job.easy, CURLINFO_SIZE_UPLOAD_T, &bodyBytes) != CURLE_OK) bodyBytes = 0;
            job.result.requestLeft = requestBytes > 0 || bodyBytes > 0;
            if (multi_) curl_multi_remove_handle(multi_, job.easy);
            curl_easy_cleanup(job.easy);
            job.easy = nullptr;
        }
        active_.erase(std::remove(active_.begin(), active_.end(), &job), active_.end());
        std::lock_guard<std::mutex> lock(mutex_);
        job.done = true;
        // Notified under the lock: once it is released the job may be gone.
        job.finished.notify_one();
    }

    void fail(Job& job, HTTPError::Kind kind, int code, const std::string& what) {
        job.result.headers = job.headerReader.takeHeaders();
        job.result.error = makeError(kind, code, what, job.hop.url.string());
        finish(job);
    }

    void start(Job& job) {
        if (job.cancelled()) {
            fail(job, HTTPError::Kind::Cancelled, CURLE_ABORTED_BY_CALLBACK, "cancelled");
            return;
        }
        if (!multi_ || (generation_ != job.settings.generation && active_.empty())) openMulti(job.settings.generation);
        job.touch();
        if (!multi_ || !prepare(job)) {
            fail(job, HTTPError::Kind::Other, CURLE_FAILED_INIT, "cannot start a transfer");
            return;
        }
        if (share_) curl_easy_setopt(job.easy, CURLOPT_SHARE, share_);
        if (curl_multi_add_handle(multi_, job.easy) != CURLM_OK) {
            fail(job, HTTPError::Kind::Other, CURLE_FAILED_INIT, "cannot start a transfer");
            return;
        }
        active_.push_back(&job);
    }

    void admit() {
        std::vector<Job*> arrived;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            arrived.swap(incoming_);
        }
        for (Job* job : arrived) start(*job);
    }

    void collect() {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            Job* job = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &job);
            CURLcode rc = message->data.result;
            settle(*job, rc);
            finish(*job);
        }
    }

    // Ends what was stopped, went idle too long or ran past its deadline,
    // including transfers still waiting for a connection, which libcurl does
    // not time. Returns how long until the next such check is due.
    long sweep() {
        auto now = Clock::now();
        auto next = now + std::chrono::seconds(1);
        for (Job* job : std::vector<Job*>(active_)) {
            if (job->cancelled()) {
                fail(*job, HTTPError::Kind::Cancelled, CURLE_ABORTED_BY_CALLBACK, "cancelled");
                continue;
            }
            auto idleEnd = job->lastActivity + job->idle;
            if (now >= idleEnd || now >= job->deadline) {
                fail(*job, HTTPError::Kind::TimedOut, CURLE_OPERATION_TIMEDOUT, "The request timed out.");
                continue;
            }
            next = std::min({next, idleEnd, job->deadline});
        }
        return std::max(0L, millisecondsUntil(next) + 1);
    }

    void loop() {
        for (;;) {
            admit();
            long waitMs = 1000;
            if (multi_) {
                int running = 0;
                curl_multi_perform(multi_, &running);
                collect();
                waitMs = active_.empty() ? 60000 : sweep();
            }
            curl_waitfd extra{wakeFd_, CURL_WAIT_POLLIN, 0};
            if (multi_) {
                curl_multi_poll(multi_, &extra, 1, static_cast<int>(std::min(waitMs, 60000L)), nullptr);
            } else {
                pollfd p{wakeFd_, POLLIN, 0};
                ::poll(&p, 1, -1);
            }
            std::uint64_t count = 0;
            while (::read(wakeFd_, &count, sizeof count) > 0) {
            }
        }
    }

    static inline std::atomic<TransferThread*> started_{nullptr};
    std::mutex mutex_;
    std::vector<Job*> incoming_; // under mutex_
    bool running_ = false;
    int wakeFd_ = -1;

    // The transfer thread's own.
    CURLM* multi_ = nullptr;
    CURLSH* share_ = nullptr;
    std::uint64_t generation_ = 0;
    std::vector<Job*> active_;
};

HopResult performHop(const Settings& settings, const Hop& hop, double timeoutSeconds, Clock::time_point deadline,
                     const std::atomic<bool>* cancel, bool read, std::atomic<bool>* left) {
    if (isCancelled(cancel, read)) {
        HopResult result;
        result.error = makeError(HTTPError::Kind::Cancelled, CURLE_ABORTED_BY_CALLBACK, "cancelled", hop.url.string());
        return result;
    }
    if (millisecondsUntil(deadline) <= 0) {
        HopResult result;
        result.error = makeError(HTTPError::Kind::TimedOut, CURLE_OPERATION_TIMEDOUT, "The request timed out.",
                                 hop.url.string());
        return result;
    }
    double seconds = boundedTimeout(timeoutSeconds);
    Job job(settings, hop, std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)),
            deadline, cancel, read, left);
    TransferThread::shared().run(job);
    return std::move(job.result);
}

bool isValidMethod(const std::string& method) { return isToken(method); }

// Whether "host:port" starts one of the resolver entries ("host:port:address").
bool isListedHost(const Settings& settings, const URL& url) {
    std::string key = asciiLower(url.host()) + ":" + std::to_string(url.effectivePort()) + ":";
    for (const auto& entry : settings.resolve)
        if (asciiLower(entry).rfind(key, 0) == 0) return true;
    return false;
}

} // namespace

void HTTPTransport::cancel(std::atomic<bool>& flag) {
    flag.store(true);
    if (auto* thread = TransferThread::ifStarted()) thread->wakeForStop();
}

void HTTPTransport::stopForExit() { setAllStopped(true); }

void HTTPTransport::setAllStopped(bool stopped) {
    gStopped.store(stopped);
    if (auto* thread = TransferThread::ifStarted(); thread && stopped) thread->wakeForStop();
}

std::vector<HTTPTransport::CutWrite> HTTPTransport::takeCutWrites() {
    std::list<Write> taken;
    {
        auto& all = writes();
        std::lock_guard<std::mutex> lock(all.mutex);
        taken.splice(taken.end(), all.cut);
    }
    std::vector<CutWrite> named;
    for (const Write& w : taken) named.push_back({w.method, w.url, w.sent.load()});
    return named;
}

void HTTPTransport::setReadsStopped(bool stopped) {
    gReadsStopped.store(stopped);
    // They end now, not at the loop's next look (within a second).
    if (auto* thread = TransferThread::ifStarted(); thread && stopped) thread->wakeForStop();
}

void HTTPTransport::failAnswerStoreAfter(int stores) { storesBeforeFailure.store(stores < 0 ? -1 : stores); }

void HTTPTransport::failLibraryAllocationsOf(std::size_t bytes) { gFailLibraryAllocationsOf.store(bytes); }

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
    if (cap.isInteger() || cap.isDouble())
        if (auto n = integerWithin(cap.doubleValue(), 1, std::numeric_limits<std::int64_t>::max()))
            maxBytes = static_cast<std::size_t>(*n);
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
    double seconds = boundedTimeout(request.timeoutSeconds);
    auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    Hop hop{request.method, url, request.headers, request.body};
    if (hop.method == "GET" || hop.method == "HEAD") hop.body.reset();
    // Decided by the request as sent: a form's redirect to a page is not a read.
    const bool read = (hop.method == "GET" || hop.method == "HEAD") && !request.sentForEffect;
    auto& cookies = CookieStore::shared();
    // A cut write is named as the caller sent it, whichever hop was cut.
    std::optional<WriteOnItsWay> write;
    if (!read) write.emplace(request.method, urlWithoutSecrets(url));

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
        // A redirect answered it: the server may have acted on it.
        if (write && redirects > 0) write->sent().store(true);
        HopResult result = performHop(settings, Hop{hop.method, hop.url, sent, hop.body}, request.timeoutSeconds, deadline,
                                      request.cancel.get(), read, write ? &write->sent() : nullptr);
        response.status = result.status;
        response.headers = std::move(result.headers);
        response.body = std::move(result.body);
        response.finalURL = hop.url.string();
        if (result.error) {
            // A write the stop ended, not its own cancel flag, is named to
            // whoever ends the run, with whether its server may have it: a
            // hop before this one was answered, or this one was written.
            const bool ownCancel = request.cancel && request.cancel->load();
            if (result.error->kind == HTTPError::Kind::Cancelled && write && gStopped.load() && !ownCancel)
                write->cut(redirects > 0 || result.requestLeft);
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
        bool toGet = (response.status == 303 && hop.method != "HEAD") ||
                     ((response.status == 301 || response.status == 302) && hop.method == "POST");
        if (!hop.url.sameOrigin(next)) {
            // A body (a form's e-mail and password) never goes to another
            // origin, and a request that must stay home does not leave at all.
            if (request.redirectsStayInOrigin || (hop.body && !toGet)) {
                response.error = makeError(HTTPError::Kind::Other, CURLE_UNSUPPORTED_PROTOCOL,
                                           "redirect to another origin refused", hop.url.string());
                return response;
            }
            // Credentials and the site's cookies stay with their origin; the
            // store adds whatever belongs to the new host.
            hop.headers.remove("Authorization");
            hop.headers.remove("Proxy-Authorization");
            hop.headers.remove("Cookie");
            hop.headers.remove("Host");
        }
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
