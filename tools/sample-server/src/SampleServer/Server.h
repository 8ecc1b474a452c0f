#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "SampleServer/Certificates.h"

namespace sampleserver {

struct Options {
    // HTTPS port on 127.0.0.1; 0 picks a free one.
    int port = 8443;
    // Plain-http port for the LOCAL environment; -1 for none, 0 picks a free one.
    int httpPort = -1;
    std::filesystem::path stateDir;    // CA and certificate; default <source>/build/sample-server
    std::filesystem::path fixturesDir; // default <source>/tools/sample-server/fixtures
    std::filesystem::path configFile;  // host names to certify; default <source>/config/app.json
    std::filesystem::path logFile;     // JSON lines; empty for none, "-" for standard output
    bool keepLogInMemory = false;
    int keepAliveSeconds = 5;
};

Options defaultOptions();

// The sample server: one process that speaks for the API server, the browse
// server and the image servers of every environment on 127.0.0.1.
class Server {
public:
    explicit Server(Options options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool start(std::string& error);
    void stop();

    int port() const;
    int httpPort() const; // -1 when there is no plain listener
    const CertificateFiles& certificates() const;
    const Options& options() const;

    // Connections accepted since the start on both listeners, and TLS
    // handshakes completed on the https one.
    long connectionsAccepted() const;
    long tlsHandshakes() const;

    // Requests whose handling has begun since the start.
    long requestsArrived() const;

    // Requests answered so far (with keepLogInMemory), oldest first.
    std::vector<nlohmann::json> requestLog() const;
    void clearRequestLog();

    // The names the certificate covers: built-in ones plus every host the
    // configuration file names.
    static std::vector<std::string> hostNames(const std::filesystem::path& configFile);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace sampleserver
