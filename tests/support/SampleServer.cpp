#include "support/SampleServer.h"

#include <cstdlib>
#include <set>

#include "Platform/Core/Configuration.h"
#include "SampleServer/Clock.h"
#include "Platform/Net/CookieStore.h"
#include "Platform/Net/HTTP.h"
#include "Platform/Net/URL.h"

namespace kvttest {

namespace {
SampleServer* sharedInstance = nullptr;
}

SampleServer& SampleServer::shared() {
    // Set once, with the instance: tests call this from several threads.
    static SampleServer instance;
    static const bool noted = (sharedInstance = &instance, true);
    (void)noted;
    return instance;
}

void SampleServer::stopShared() {
    // The server library keeps function statics that its workers touch; they
    // are destroyed at exit before this singleton, so the workers stop first.
    if (sharedInstance) sharedInstance->server_->stop();
}

SampleServer::SampleServer() : stateDir_(std::make_unique<TempDir>()) {
    sampleserver::Options options = sampleserver::defaultOptions();
    options.port = 0;
    options.httpPort = 0;
    options.stateDir = stateDir_->path() / "state";
    options.configFile = sourceDir() / "config" / "app.json";
    options.keepLogInMemory = true;
    // Longer than any run of the app in a test: a connection left idle while
    // a loaded machine is slow to answer elsewhere stays open, so the count of
    // connections a run opens does not depend on the load. Stopping does not
    // wait for idle connections (the server looks for a stop in slices).
    options.keepAliveSeconds = 60;
    // The live feeds follow the same fixed clock as the app in the tests.
    sampleserver::setNow(static_cast<std::time_t>(kFixedNow));
    server_ = std::make_unique<sampleserver::Server>(options);
    std::string error;
    if (!server_->start(error)) {
        ADD_FAILURE() << "sample server did not start: " << error;
        std::abort();
    }
}

std::string SampleServer::apiBase() const { return url("www.kvt.test", ""); }
std::string SampleServer::browseBase() const { return url("browse.kvt.test", ""); }

int SampleServer::post(const std::string& path) const {
    platform::HTTPRequest request;
    request.method = "POST";
    request.url = apiBase() + path;
    const auto response = platform::HTTPTransport::perform(request);
    return response.ok() ? response.status : 0;
}

std::string SampleServer::url(const std::string& host, const std::string& pathAndQuery, bool secure) const {
    return std::string(secure ? "https://" : "http://") + host + ":" + std::to_string(secure ? port() : httpPort()) +
           pathAndQuery;
}

std::vector<nlohmann::json> SampleServer::requestsTo(const std::string& path) const {
    std::vector<nlohmann::json> out;
    for (const auto& entry : requestLog())
        if (entry.value("path", "") == path) out.push_back(entry);
    return out;
}

std::vector<nlohmann::json> SampleServer::requestsUnder(const std::string& prefix) const {
    std::vector<nlohmann::json> out;
    for (const auto& entry : requestLog())
        if (entry.value("path", "").rfind(prefix, 0) == 0) out.push_back(entry);
    return out;
}

void SampleServer::configurePlatform() const {
    auto& config = platform::Configuration::shared();
    config.set("http.caBundle", caFile().string());

    // Every host the configuration names (and the certificate covers) on this server's ports.
    auto portFor = [&](const std::string& scheme) { return scheme == "http" ? httpPort() : port(); };
    auto movePort = [&](const std::string& text) -> std::string {
        platform::URL u(text.find("://") == std::string::npos ? "https://" + text : text);
        if (!u.isHTTP()) return text;
        std::string moved = u.host() + ":" + std::to_string(portFor(u.scheme())) + u.path();
        return text.find("://") == std::string::npos ? moved : u.scheme() + "://" + moved;
    };
    platform::Value resolve = platform::Value::array();
    auto addResolve = [&](const std::string& host, int p) {
        resolve.addObject(platform::Value(host + ":" + std::to_string(p) + ":127.0.0.1"));
    };
    std::set<std::string> plainHosts;
    platform::Value environments = config.value("environments");
    if (auto* envs = environments.mutableDictionary()) {
        for (const auto& [name, env] : *envs) {
            platform::Value e = env;
            for (const char* key : {"api", "browse"}) {
                std::string text = e.objectOrNilForKey(key).asString();
                if (text.empty()) continue;
                platform::URL u(text);
                if (u.isHTTP()) addResolve(u.host(), portFor(u.scheme()));
                if (u.scheme() == "http") plainHosts.insert(u.host());
                e.setObject(key, platform::Value(movePort(text)));
            }
        }
        config.set("environments", environments);
    }
    platform::Value images = platform::Value::array();
    for (const auto& server : config.value("imageServers").asArray()) {
        std::string moved = movePort(server.asString());
        images.addObject(platform::Value(moved));
        addResolve(moved.substr(0, moved.find(':')), port());
    }
    config.set("imageServers", images);
    // The shipped overrides too, moved to this server's ports (plain-http hosts to the http port).
    for (const auto& entry : config.resolveOverrides()) {
        auto colon = entry.find(':');
        if (colon == std::string::npos) continue;
        std::string host = entry.substr(0, colon);
        addResolve(host, plainHosts.count(host) ? httpPort() : port());
    }
    for (const char* host : {"www.kvt.test", "browse.kvt.test", "images.kvt.test"}) addResolve(host, port());
    config.set("http.resolve", resolve);
    platform::HTTPTransport::configureFromConfiguration();
}

void SampleServerTest::SetUp() {
    PlatformTest::SetUp();
    auto& server = SampleServer::shared();
    server.configurePlatform();
    server.clearRequestLog();
    auto& cookies = platform::CookieStore::shared();
    cookies.setPersistenceFile({});
    cookies.setClock({});
    cookies.deleteAll();
}

} // namespace kvttest
