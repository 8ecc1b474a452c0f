#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "SampleServer/Server.h"
#include "support/TestSupport.h"

namespace kvttest {

// The sample server, in-process on free loopback ports (https, plus plain http
// for the LOCAL environment), with its own private CA in a temporary folder.
// Started on first use and kept for the rest of the test process.
class SampleServer {
public:
    static SampleServer& shared();
    // Stops the shared server's workers if it was started; main calls it once the tests ran.
    static void stopShared();

    int port() const { return server_->port(); }
    int httpPort() const { return server_->httpPort(); }
    std::filesystem::path caFile() const { return server_->certificates().caCertificate; }
    // "https://www.kvt.test:<port>" and "https://browse.kvt.test:<port>" (production hosts).
    std::string apiBase() const;
    std::string browseBase() const;
    // "https://<host>:<port><pathAndQuery>"; with secure false the plain-http port.
    std::string url(const std::string& host, const std::string& pathAndQuery, bool secure = true) const;

    // POSTs nothing to a path of the API host (a test route that puts the
    // server's state back, such as "/test/accounts/reset"); the status, 0
    // when no answer came.
    int post(const std::string& path) const;

    // Every request answered since the last clear, oldest first (see the
    // sample server's README for the fields).
    std::vector<nlohmann::json> requestLog() const { return server_->requestLog(); }
    std::vector<nlohmann::json> requestsTo(const std::string& path) const;
    // Those whose path starts with the prefix.
    std::vector<nlohmann::json> requestsUnder(const std::string& prefix) const;
    void clearRequestLog() { server_->clearRequestLog(); }

    // Points platform::Configuration at this server (http.caBundle,
    // http.resolve for every configured host, environment and image-server
    // ports) and reconfigures the HTTP transport from it.
    void configurePlatform() const;

    sampleserver::Server& server() { return *server_; }

private:
    SampleServer();
    std::unique_ptr<TempDir> stateDir_;
    std::unique_ptr<sampleserver::Server> server_;
};

// PlatformTest with the sample server configured, its request log cleared and
// the shared cookie store empty and not persisted.
class SampleServerTest : public PlatformTest {
protected:
    void SetUp() override;
    SampleServer& sampleServer() { return SampleServer::shared(); }
};

} // namespace kvttest
