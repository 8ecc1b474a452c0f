// kvt-sample-server: speaks for the network's servers on 127.0.0.1.

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "SampleServer/Server.h"

namespace {

void usage(std::ostream& out) {
    out << "usage: kvt-sample-server [--port N] [--http-port N] [--state-dir DIR] [--fixtures DIR]\n"
           "                         [--config FILE] [--log FILE|-]\n"
           "  --port N        HTTPS port on 127.0.0.1 (default 8443; 0 picks a free port)\n"
           "  --http-port N   also serve plain http on this port (the LOCAL environment uses 8080)\n"
           "  --state-dir DIR private CA and certificate (default build/sample-server of the source tree)\n"
           "  --fixtures DIR  fixture folder (default tools/sample-server/fixtures)\n"
           "  --config FILE   configuration whose hosts the certificate covers (default config/app.json)\n"
           "  --log FILE      JSON-lines request log (default <state-dir>/requests.jsonl; - for stdout)\n";
}

bool parsePort(const char* text, int& port) {
    try {
        std::size_t used = 0;
        int value = std::stoi(text, &used);
        if (used != std::strlen(text) || value < 0 || value > 65535) return false;
        port = value;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

int main(int argc, char** argv) {
    sampleserver::Options options = sampleserver::defaultOptions();
    bool logGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::cerr << "kvt-sample-server: " << arg << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--port") {
            if (!parsePort(value(), options.port)) return usage(std::cerr), 2;
        } else if (arg == "--http-port") {
            if (!parsePort(value(), options.httpPort)) return usage(std::cerr), 2;
        } else if (arg == "--state-dir") {
            options.stateDir = value();
        } else if (arg == "--fixtures") {
            options.fixturesDir = value();
        } else if (arg == "--config") {
            options.configFile = value();
        } else if (arg == "--log") {
            options.logFile = value();
            logGiven = true;
        } else if (arg == "--help" || arg == "-h") {
            usage(std::cout);
            return 0;
        } else {
            std::cerr << "kvt-sample-server: unknown option " << arg << "\n";
            usage(std::cerr);
            return 2;
        }
    }
    if (!logGiven) options.logFile = options.stateDir / "requests.jsonl";

    // Signals are taken by sigwait below, never by a handler.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    sampleserver::Server server(options);
    std::string error;
    if (!server.start(error)) {
        std::cerr << "kvt-sample-server: " << error << "\n";
        return 1;
    }
    std::cout << "kvt-sample-server: https on 127.0.0.1 port " << server.port() << "\n";
    if (server.httpPort() > 0) std::cout << "kvt-sample-server: http on 127.0.0.1 port " << server.httpPort() << "\n";
    std::cout << "kvt-sample-server: CA certificate " << server.certificates().caCertificate.string() << std::endl;

    int received = 0;
    sigwait(&signals, &received);
    // Every log line is already flushed; waiting for idle keep-alive
    // connections to run out would only delay the exit.
    std::cout.flush();
    std::_Exit(0);
}
