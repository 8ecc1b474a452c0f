/*
 * Answers requests on a loopback HTTPS listener, and on a plain HTTP one if asked, from registered
 * routes or from fixture files on disk. Each listener hands its requests to dispatch(), which
 * notes the log generation, lets route() fill the response and then records the exchange. Handlers
 * work through an Exchange, which derives site, host and port from the request, so that links in
 * an answer lead back to the same server. ServerState is shared by pointer between the server, the
 * exchanges and the waiters they hand out, and its stop flag ends pending waits. The constructor
 * registers the routes, start() binds before it launches threads, and stop() wakes the waiters
 * before it joins them.
 */
#include "SampleServer/Server.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

#include "SampleServer/HostileImages.h"
#include "SampleServer/LenientServer.h"
#include "SampleServer/Routes.h"

namespace sampleserver {

namespace fs = std::filesystem;

// What handlers share with the server: fixture folder, stop signal, routes.
struct ServerState {
    // Set in the Server constructor before a listener exists; the workers read it without taking
    // the mutex.
    fs::path fixturesDir;
    Router router;
    std::mutex mutex;
    std::condition_variable stopSignal;
    // Guarded by mutex, and the condition that stopSignal announces.
    bool stopping = false;

    // Returns true when the whole duration has passed and false when the server is stopping.
    // wait_for hands back the predicate's value, hence the negation; if the flag is already set,
    // the call returns false without sleeping.
    bool wait(std::chrono::milliseconds duration) {
        std::unique_lock<std::mutex> lock(mutex);
        return !stopSignal.wait_for(lock, duration, [&] { return stopping; });
    }
};

namespace {

// Request workers of each listener.
constexpr std::size_t kWorkers = 48;

// The cast to unsigned char matters: std::tolower is undefined for the negative values a plain
// char can hold.
std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Looks at the characters without parsing the address. It is enough to tell a numeric host, which
// has no labels to swap, from a name.
bool isIPv4(const std::string& host) {
    return !host.empty() && host.find_first_not_of("0123456789.") == std::string::npos;
}

std::string hostWithoutPort(const std::string& hostHeader) {
    std::string h = hostHeader;
    if (!h.empty() && h[0] == '[') {
        auto close = h.find(']');
        return lower(close == std::string::npos ? h : h.substr(0, close + 1));
    }
    auto colon = h.find(':');
    return lower(colon == std::string::npos ? h : h.substr(0, colon));
}

// The type chosen here also decides, through isText(), whether placeholders in a fixture are
// filled in. An unknown extension is treated as binary.
std::string contentTypeFor(const fs::path& file) {
    std::string ext = lower(file.extension().string());
    if (ext == ".json") return "application/json; charset=utf-8";
    if (ext == ".xml") return "text/xml; charset=utf-8";
    if (ext == ".html" || ext == ".htm") return "text/html; charset=utf-8";
    if (ext == ".txt") return "text/plain; charset=utf-8";
    if (ext == ".js") return "application/javascript; charset=utf-8";
    if (ext == ".css") return "text/css; charset=utf-8";
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".gif") return "image/gif";
    return "application/octet-stream";
}

// Tells which fixture bodies go through substitute(). Image and other binary bytes must stay out
// of it, since a chance match of a placeholder would change them.
bool isText(const std::string& contentType) {
    return contentType.rfind("text/", 0) == 0 || contentType.find("json") != std::string::npos ||
           contentType.find("javascript") != std::string::npos;
}

// Gives nullopt when the file cannot be opened; an empty file gives an empty string, so callers
// can tell the two apart.
std::optional<std::string> readWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Resolves symbolic links in both paths and compares them component by component. With the folder
// "/a/api", the file "/a/api-old/x" becomes "../api-old/x" and is refused, where a plain string
// prefix test would accept it. An error while resolving counts as outside.
bool insideFolder(const fs::path& file, const fs::path& folder) {
    std::error_code ec;
    auto f = fs::weakly_canonical(file, ec);
    if (ec) return false;
    auto root = fs::weakly_canonical(folder, ec);
    if (ec) return false;
    auto rel = f.lexically_relative(root);
    return !rel.empty() && *rel.begin() != "..";
}

// In one pass: replacing in place would move the rest of a large answer once
// for every placeholder in it.
std::string replaceAll(const std::string& text, const std::string& from, const std::string& to) {
    std::size_t pos = text.find(from);
    // An empty search text is found at every position without moving on, so the loop below would
    // not end.
    if (from.empty() || pos == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    std::size_t done = 0;
    for (; pos != std::string::npos; pos = text.find(from, done)) {
        out.append(text, done, pos - done);
        out += to;
        // Continues after the match in the source text, so inserted text is not searched again.
        // For "a{x}b{x}" with "{x}" replaced by "1", done goes 0, 4, 8 and the result is "a1b1".
        done = pos + from.size();
    }
    out.append(text, done, std::string::npos);
    return out;
}

// Header fields as the request carried them, without the library's own entries.
nlohmann::json headersJson(const httplib::Headers& headers) {
    // Starts as an object so that a request without headers is logged as {} and not as null.
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [name, value] : headers) {
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
        // The library keeps a repeated header as separate entries, while a JSON object holds one
        // value per key, so repeats are joined with ", ".
        if (out.contains(name))
            out[name] = out[name].get<std::string>() + ", " + value;
        else
            out[name] = value;
    }
    return out;
}

// Gives UTC with milliseconds: 1700000000123 ms since the epoch becomes
// "2023-11-14T22:13:20.123Z". gmtime_r fills the caller's struct, so workers that log at the same
// time do not share a buffer.
std::string isoNow() {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return buf;
}

void notFound(Exchange& ex) {
    ex.text("<!DOCTYPE html>\n<html><head><title>Page not found</title></head>"
            "<body><h1>Page not found</h1><p>The page you asked for is not here.</p></body></html>\n",
            "text/html; charset=utf-8", 404);
}

} // namespace

// The name doubles as the site's folder under the fixtures folder, so changing one here means
// renaming that folder. The last return covers a value outside the enum.
const char* siteName(Site site) {
    switch (site) {
    case Site::API: return "api";
    case Site::Browse: return "browse";
    case Site::Images: return "images";
    }
    return "api";
}

Site siteForHost(const std::string& host) {
    std::string h = lower(host);
    if (h.rfind("browse", 0) == 0) return Site::Browse;
    if (h.rfind("images", 0) == 0) return Site::Images;
    return Site::API;
}

// ---- Router ----

void Router::add(std::optional<Site> site, const std::string& method, const std::string& pattern, Handler handler) {
    // The pattern is compiled once, here, and a malformed one throws std::regex_error at
    // registration. Routes are tried in the order they were added, so a specific pattern has to
    // come before a broader one. No lock is taken: add routes before the listeners start.
    routes_.push_back(Route{site, method, std::regex(pattern), std::move(handler)});
}

// ---- Exchange ----

Exchange::Exchange(const httplib::Request& req, httplib::Response& res, std::shared_ptr<ServerState> state)
    : request(req), response(res), site(Site::API), port(req.local_port), secure(req.ssl != nullptr),
      state_(std::move(state)) {
    host = hostWithoutPort(req.get_header_value("Host"));
    // A request without a Host header is placed by the address it came in on. The site is worked
    // out after this, from the final host.
    if (host.empty()) host = req.local_addr;
    site = siteForHost(host);
}

// The fallback is for a missing parameter; one that is present but empty gives the empty string.
std::string Exchange::param(const std::string& name, const std::string& fallback) const {
    return request.has_param(name) ? request.get_param_value(name) : fallback;
}

// Keeps repeated parameters, in the order they were sent: "id=1&id=2" gives "1" and "2". A missing
// name gives an empty list.
std::vector<std::string> Exchange::params(const std::string& name) const {
    std::vector<std::string> out;
    auto range = request.params.equal_range(name);
    for (auto it = range.first; it != range.second; ++it) out.push_back(it->second);
    return out;
}

// Swaps the first label of the request's host for the target site's. On "wwwlocal.kvt.test" the
// label splits into "www" and "local", so Browse gives "browselocal.kvt.test" and Images gives
// "images1.kvt.test". IPv4 addresses, "localhost" and names without a dot have no label to swap,
// so there all sites share one host.
std::string Exchange::baseURL(Site target) const {
    std::string h = host;
    if (!isIPv4(h) && h != "localhost" && h.find('.') != std::string::npos) {
        auto dot = h.find('.');
        std::string label = h.substr(0, dot), rest = h.substr(dot);
        // "www", "wwwlocal", "browse", "browselocal", "images1"...: keep the environment part.
        std::string envPart;
        if (label.rfind("www", 0) == 0) envPart = label.substr(3);
        else if (label.rfind("browse", 0) == 0) envPart = label.substr(6);
        // The number in "images1" is no environment part, so from an image host the links lead to
        // plain "www" and "browse".
        if (label.rfind("images", 0) == 0) envPart = "";
        switch (target) {
        case Site::API: label = "www" + envPart; break;
        case Site::Browse: label = "browse" + envPart; break;
        case Site::Images: label = "images1"; break;
        }
        if (target == Site::Images) {
            // Image hosts live under the registrable domain.
            rest = "." + cookieDomain();
        }
        h = label + rest;
    }
    // Scheme and port come from the connection itself, so links stay on the listener that took the
    // request. The port is written even when it is the scheme's default.
    return std::string(secure ? "https" : "http") + "://" + h + ":" + std::to_string(port);
}

std::string Exchange::cookieDomain() const {
    if (isIPv4(host) || host.find('.') == std::string::npos) return host;
    auto last = host.rfind('.');
    auto before = host.rfind('.', last - 1);
    return before == std::string::npos ? host : host.substr(before + 1);
}

// Fills in the placeholders listed here and leaves other braces alone, so JSON and scripts pass
// through. The values depend on the request, which lets one fixture serve any host and port.
std::string Exchange::substitute(const std::string& text) const {
    if (text.find('{') == std::string::npos) return text;
    std::string out = text;
    out = replaceAll(out, "{apiBase}", baseURL(Site::API));
    out = replaceAll(out, "{browseBase}", baseURL(Site::Browse));
    out = replaceAll(out, "{imagesBase}", baseURL(Site::Images));
    out = replaceAll(out, "{host}", host);
    out = replaceAll(out, "{port}", std::to_string(port));
    out = replaceAll(out, "{cookieDomain}", cookieDomain());
    return out;
}

// Looks for a file under the folder of the request's site and returns false if none fits, which
// route() turns into the 404 page. For "/product/12" it tries "product/12.json", "product/12.xml"
// and so on through the list, then "product/12/index.html"; the first readable file wins.
bool Exchange::serveFixture(const std::string& urlPath) {
    if (urlPath.find('\0') != std::string::npos || urlPath.find('\\') != std::string::npos) return false;
    std::string rel = urlPath;
    while (!rel.empty() && rel.front() == '/') rel.erase(0, 1);
    while (!rel.empty() && rel.back() == '/') rel.pop_back();
    if (rel.empty()) rel = "index";
    // Steps out of or around the folder are refused by name here; insideFolder() below does the
    // same for symbolic links.
    for (const auto& part : fs::path(rel))
        if (part == ".." || part == ".") return false;
    fs::path root = state_->fixturesDir / siteName(site);
    fs::path base = root / rel;
    std::vector<fs::path> candidates;
    // The exact name goes first, but just for paths with an extension; a file without one is not
    // found under its bare name.
    if (base.has_extension()) candidates.push_back(base);
    for (const char* ext : {".json", ".xml", ".html", ".txt", ".png", ".jpg", ".jpeg", ".gif"}) {
        fs::path p = base;
        p += ext;
        candidates.push_back(p);
    }
    candidates.push_back(base / "index.html");
    std::error_code ec;
    for (const auto& file : candidates) {
        // Side files that describe a fixture are not served themselves; 10 is the length of
        // ".meta.json".
        if (file.string().size() >= 10 && file.string().compare(file.string().size() - 10, 10, ".meta.json") == 0)
            continue;
        if (!fs::is_regular_file(file, ec) || !insideFolder(file, root)) continue;
        auto body = readWholeFile(file);
        if (!body) continue;
        std::string contentType = contentTypeFor(file);
        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers;
        // The suffix is added to the full file name, so "cart.json" is described by
        // "cart.json.meta.json".
        fs::path metaFile = file;
        metaFile += ".meta.json";
        if (auto meta = readWholeFile(metaFile)) {
            // With exceptions turned off, broken JSON gives a discarded value that is not an
            // object, and the fixture goes out with its default status and type.
            auto m = nlohmann::json::parse(*meta, nullptr, false);
            if (m.is_object()) {
                if (m.contains("status") && m["status"].is_number_integer()) status = m["status"].get<int>();
                if (m.contains("contentType") && m["contentType"].is_string())
                    contentType = m["contentType"].get<std::string>();
                // Headers are an array of [name, value] pairs, not an object, so a name such as
                // Set-Cookie can appear more than once.
                if (m.contains("headers") && m["headers"].is_array()) {
                    for (const auto& h : m["headers"])
                        if (h.is_array() && h.size() == 2 && h[0].is_string() && h[1].is_string())
                            headers.emplace_back(h[0].get<std::string>(), substitute(h[1].get<std::string>()));
                }
            }
        }
        // Tests the type after the side file had its say, so a contentType given there also
        // switches substitution on or off.
        text(isText(contentType) ? substitute(*body) : *body, contentType, status);
        for (const auto& [name, value] : headers) response.headers.emplace(name, value);
        return true;
    }
    return false;
}

// Bytes that are not valid UTF-8 are replaced, where the default setting would throw. Placeholders
// are sent as they stand; substitutedJSON() fills them in.
void Exchange::json(const nlohmann::json& body, int status) {
    text(body.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n", "application/json; charset=utf-8",
         status);
}

// Substitutes in the serialised text, so placeholders are found at any depth. Invalid UTF-8 makes
// this dump() throw, which route() answers with a 500 when a handler calls it.
void Exchange::substitutedJSON(const nlohmann::json& body, int status) {
    text(substitute(body.dump()), "application/json; charset=utf-8", status);
}

void Exchange::text(const std::string& body, const std::string& contentType, int status) {
    response.status = status;
    response.set_content(body, contentType.c_str());
}

bool Exchange::wait(std::chrono::milliseconds duration) const { return state_->wait(duration); }

// Captures the shared state and not the Exchange, so the function stays usable after the handler
// has returned and the Exchange is gone, for instance while a body is still being streamed.
std::function<bool(std::chrono::milliseconds)> Exchange::waiter() const {
    auto state = state_;
    return [state](std::chrono::milliseconds duration) { return state->wait(duration); };
}

// ---- Server ----

Options defaultOptions() {
    // Paths hang off the source folder fixed at build time, so the working directory does not
    // matter.
    Options o;
    fs::path source(KVT_SOURCE_DIR);
    o.stateDir = source / "build" / "sample-server";
    o.fixturesDir = source / "tools" / "sample-server" / "fixtures";
    o.configFile = source / "config" / "app.json";
    return o;
}

struct Server::Impl {
    Options options;
    CertificateFiles certificates;
    std::shared_ptr<ServerState> state = std::make_shared<ServerState>();
    std::unique_ptr<LenientSSLServer> https;
    std::unique_ptr<LenientServer> http;
    std::thread httpsThread, httpThread;
    // Stay at -1 until start() has bound the listener.
    int port = -1, httpPort = -1;

    // Guards log, logGeneration and writes to logStream; mutable so that const readers can lock
    // it.
    mutable std::mutex logMutex;
    std::vector<nlohmann::json> log;
    // Counts clears: a request that arrived before the last clear (a slow one
    // its client gave up on) stays out of the log kept in memory.
    std::uint64_t logGeneration = 0;
    // Atomic, so requestsArrived() can poll it without waiting for a worker that is writing the
    // log.
    std::atomic<long> arrivals{0};
    std::ofstream logStream;

    void dispatch(const httplib::Request& req, httplib::Response& res) {
        std::uint64_t arrived;
        {
            std::lock_guard<std::mutex> lock(logMutex);
            arrived = logGeneration;
        }
        // Counted once its generation is known: a clear from now on is after it.
        arrivals.fetch_add(1);
        route(req, res);
        // Logged before the answer goes out, so a client that has its answer
        // finds its request in the log.
        record(req, res, arrived);
    }

    void route(const httplib::Request& req, httplib::Response& res) {
        Exchange ex(req, res, state);
        // A negative gap means off, 0 is passed on as no duration, and a positive value as
        // milliseconds. Paths under "/test/" are exempt.
        if (const long gap = sampleserver::hostile::postAnswerGap().load(); gap >= 0 && req.method == "POST" && req.path.rfind("/test/", 0) != 0)
            sampleserver::holdAnswer(gap > 0 ? std::optional(std::chrono::milliseconds(gap)) : std::nullopt);
        for (const auto& route : state->router.routes()) {
            if (route.site && *route.site != ex.site) continue;
            // A GET route also answers HEAD, and "*" takes any method.
            if (route.method != "*" && route.method != req.method && !(route.method == "GET" && req.method == "HEAD"))
                continue;
            std::smatch match;
            // The pattern has to match the whole path, which does not include the query.
            if (!std::regex_match(req.path, match, route.pattern)) continue;
            // captures[0] is the whole path and the groups start at 1. An optional group that took
            // no part gives an empty string, so the later indexes do not shift.
            for (const auto& m : match) ex.captures.push_back(m.str());
            try {
                route.handler(ex);
            } catch (const std::exception& e) {
                // Keeps a failing handler from costing the request its answer and its log entry:
                // the 500 is recorded like any other status.
                ex.text(std::string("handler failed: ") + e.what() + "\n", "text/plain; charset=utf-8", 500);
            }
            return;
        }
        // Reached when no route matched, so a route takes precedence over a fixture of the same
        // path.
        if (!ex.serveFixture(req.path)) notFound(ex);
    }

    void record(const httplib::Request& req, const httplib::Response& res, std::uint64_t arrived) {
        // Credentials are logged by their scheme only.
        nlohmann::json headers = headersJson(req.headers);
        for (auto& [name, value] : headers.items()) {
            // Names keep the client's spelling in the log, so the comparison ignores case.
            if (lower(name) != "authorization" || !value.is_string()) continue;
            std::string text = value.get<std::string>();
            value = text.substr(0, text.find(' ')) + " (withheld)";
        }
        nlohmann::json entry = {{"time", isoNow()},
                                {"site", siteName(siteForHost(hostWithoutPort(req.get_header_value("Host"))))},
                                {"host", req.get_header_value("Host")},
                                {"secure", req.ssl != nullptr},
                                {"method", req.method},
                                {"target", req.target},
                                {"path", req.path},
                                {"headers", headers},
                                {"body", req.body},
                                {"status", res.status},
                                {"remotePort", req.remote_port}};
        std::lock_guard<std::mutex> lock(logMutex);
        // Applies to the in-memory log alone: a request from before the last clear is still
        // written to the file or standard output.
        if (options.keepLogInMemory && arrived == logGeneration) log.push_back(entry);
        // Without indentation an entry stays on one line. Request bodies may hold arbitrary bytes,
        // so invalid UTF-8 is replaced here instead of throwing.
        std::string line = entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        if (options.logFile == "-") {
            std::cout << line << std::endl;
        } else if (logStream.is_open()) {
            logStream << line << '\n';
            // Flushed per entry, so someone following the file sees a request as soon as it is
            // logged.
            logStream.flush();
        }
    }

    void setUp(httplib::Server& server) {
        // The catch-all patterns leave the real matching to route(). The handler captures this, so
        // the Impl must outlive the listener threads, which stop() ensures by joining them.
        auto handler = [this](const httplib::Request& req, httplib::Response& res) { dispatch(req, res); };
        server.Get(".*", handler);
        server.Post(".*", handler);
        server.Put(".*", handler);
        server.Patch(".*", handler);
        server.Delete(".*", handler);
        server.Options(".*", handler);
        // An idle keep-alive connection holds a worker until it times out: the
        // pool is wide enough for every connection the app keeps open (a few
        // shared ones, more while many requests run at once), so a new one
        // never waits for an idle one to expire.
        server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
        server.set_keep_alive_timeout(options.keepAliveSeconds);
        server.set_keep_alive_max_count(1000);
        // 16 MiB; this also bounds the body that record() copies into a log entry.
        server.set_payload_max_length(16 * 1024 * 1024);
        // Small answers go out at once instead of waiting on the peer's delayed ACK.
        server.set_tcp_nodelay(true);
    }
};

// Fills in just the paths left empty; ports and the log file stay as given. Nothing is opened or
// bound until start().
Server::Server(Options options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    Options defaults = defaultOptions();
    if (impl_->options.stateDir.empty()) impl_->options.stateDir = defaults.stateDir;
    if (impl_->options.fixturesDir.empty()) impl_->options.fixturesDir = defaults.fixturesDir;
    if (impl_->options.configFile.empty()) impl_->options.configFile = defaults.configFile;
    impl_->state->fixturesDir = impl_->options.fixturesDir;
    // Done before any listener runs, because workers walk the route list without a lock.
    registerAllRoutes(impl_->state->router);
}

// Destroying a std::thread that is still joinable ends the process, so the threads are joined
// first.
Server::~Server() { stop(); }

// Collects the names handed to ensureCertificates(): a fixed list plus the hosts in the app's
// configuration. A missing or malformed file leaves the fixed list alone.
std::vector<std::string> Server::hostNames(const fs::path& configFile) {
    std::vector<std::string> names = {"localhost", "127.0.0.1",      "kvt.test",         "*.kvt.test",
                                      "*.qa1.kvt.test", "*.qa4.kvt.test", "*.alpha.kvt.test", "kvtlab.test",
                                      "*.kvtlab.test"};
    auto addHost = [&](std::string text) {
        auto scheme = text.find("://");
        if (scheme != std::string::npos) text = text.substr(scheme + 3);
        text = text.substr(0, text.find_first_of(":/?#"));
        text = lower(text);
        if (!text.empty() && std::find(names.begin(), names.end(), text) == names.end()) names.push_back(text);
    };
    if (auto text = readWholeFile(configFile)) {
        auto config = nlohmann::json::parse(*text, nullptr, false);
        if (config.is_object()) {
            if (config.contains("environments") && config["environments"].is_object())
                for (const auto& [name, env] : config["environments"].items())
                    if (env.is_object())
                        for (const char* key : {"api", "browse"})
                            if (env.contains(key) && env[key].is_string()) addHost(env[key].get<std::string>());
            if (config.contains("imageServers") && config["imageServers"].is_array())
                for (const auto& s : config["imageServers"])
                    if (s.is_string()) addHost(s.get<std::string>());
        }
    }
    return names;
}

namespace {
// Runs the accept loop on a thread and returns once it is running, so that an
// early stop() cannot miss it.
std::thread runListener(httplib::Server& server) {
    // Ends the wait below if listening fails at once and is_running() does not turn true. It is
    // shared because the thread sets it long after this function has returned.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([&server, finished] {
        server.listen_after_bind();
        finished->store(true);
    });
    while (!server.is_running() && !finished->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return thread;
}
} // namespace

// Returns false with error filled in when a step fails. Both ports are bound before either thread
// is launched, so a failed start leaves no thread behind.
bool Server::start(std::string& error) {
    auto& d = *impl_;
    if (!ensureCertificates(d.options.stateDir, hostNames(d.options.configFile), d.certificates, error)) return false;
    if (!d.options.logFile.empty() && d.options.logFile != "-") {
        d.logStream.open(d.options.logFile, std::ios::app);
        if (!d.logStream) {
            error = "cannot open the request log " + d.options.logFile.string();
            return false;
        }
        ::chmod(d.options.logFile.c_str(), 0600);
    }
    d.https = std::make_unique<LenientSSLServer>(d.certificates.serverCertificate.c_str(),
                                                 d.certificates.serverKey.c_str());
    // The constructor does not throw on an unusable certificate or key, so it has to be asked.
    if (!d.https->is_valid()) {
        error = "cannot load the server certificate";
        return false;
    }
    d.setUp(*d.https);
    primeRequestParsing();
    // Loopback only: the sample data and its log are nobody else's business.
    if (d.options.port == 0) {
        // Port 0 lets the system pick a free port; the one it picked is what port() reports.
        d.port = d.https->bind_to_any_port("127.0.0.1");
    } else {
        d.port = d.https->bind_to_port("127.0.0.1", d.options.port) ? d.options.port : -1;
    }
    if (d.port <= 0) {
        error = "cannot listen on 127.0.0.1:" + std::to_string(d.options.port);
        return false;
    }
    // A negative httpPort means no plain listener, and 0 means any free port.
    if (d.options.httpPort >= 0) {
        d.http = std::make_unique<LenientServer>();
        d.setUp(*d.http);
        if (d.options.httpPort == 0) {
            d.httpPort = d.http->bind_to_any_port("127.0.0.1");
        } else {
            d.httpPort = d.http->bind_to_port("127.0.0.1", d.options.httpPort) ? d.options.httpPort : -1;
        }
        if (d.httpPort <= 0) {
            error = "cannot listen on 127.0.0.1:" + std::to_string(d.options.httpPort);
            d.https->stop();
            return false;
        }
        d.httpThread = runListener(*d.http);
    }
    d.httpsThread = runListener(*d.https);
    return true;
}

void Server::stop() {
    auto& d = *impl_;
    {
        std::lock_guard<std::mutex> lock(d.state->mutex);
        // Set under the mutex, so a waiter that has just checked the flag and is about to sleep
        // cannot miss the notification.
        d.state->stopping = true;
    }
    d.state->stopSignal.notify_all();
    // Comes after the wake-up: the joins below wait for running handlers, and one still asleep in
    // wait() would hold them up for its full duration.
    if (d.https) d.https->stop();
    if (d.http) d.http->stop();
    // joinable() is false before a start and after a join, so the destructor may call stop() again
    // after an explicit one.
    if (d.httpsThread.joinable()) d.httpsThread.join();
    if (d.httpThread.joinable()) d.httpThread.join();
}

// Adds up both listeners; one that was not created counts as 0. The listeners are kept after
// stop(), so the totals can still be read.
long Server::connectionsAccepted() const {
    return (impl_->https ? impl_->https->counts.accepted.load() : 0) +
           (impl_->http ? impl_->http->counts.accepted.load() : 0);
}

long Server::tlsHandshakes() const { return impl_->https ? impl_->https->counts.handshakes.load() : 0; }

int Server::port() const { return impl_->port; }
int Server::httpPort() const { return impl_->httpPort; }
const CertificateFiles& Server::certificates() const { return impl_->certificates; }
const Options& Server::options() const { return impl_->options; }

// Returns a copy made under the lock, so callers can walk it while workers go on appending.
std::vector<nlohmann::json> Server::requestLog() const {
    std::lock_guard<std::mutex> lock(impl_->logMutex);
    return impl_->log;
}

// Can run ahead of requestLog(), since a request is counted before its handler runs and logged
// after. Clearing the log does not reset it.
long Server::requestsArrived() const { return impl_->arrivals.load(); }

// Both steps happen under one lock. A request that noted generation 3 and finishes after the clear
// finds 4 and is not added to the emptied log.
void Server::clearRequestLog() {
    std::lock_guard<std::mutex> lock(impl_->logMutex);
    impl_->log.clear();
    ++impl_->logGeneration;
}

} // namespace sampleserver
