// kvt-sample-server: speaks for the network's servers on 127.0.0.1.

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "SampleServer/Clock.h"
#include "SampleServer/Server.h"

// Reads the options over the defaults, starts the server, prints its ports and then parks the main
// thread until SIGINT or SIGTERM. A server that does not start gives exit status 1.
int main(int argc, char** argv) {
    sampleserver::Options options = sampleserver::defaultOptions();
    CLI::App cli{"kvt-sample-server: speaks for the API server, the browse server and the image servers of every\n"
                 "environment over TLS on 127.0.0.1, from invented sample data."};
    // Applies to options added after it, so it comes before the first add_option.
    cli.option_defaults()->always_capture_default();
    // The options are parsed into plain strings and copied back into the paths after parsing.
    std::string stateDir = options.stateDir.string(), fixturesDir = options.fixturesDir.string(),
                configFile = options.configFile.string(), logFile;
    cli.add_option("--port", options.port, "HTTPS port on 127.0.0.1 (0 picks a free port)")->check(CLI::Range(0, 65535));
    cli.add_option("--http-port", options.httpPort, "also serve plain http on this port (the LOCAL environment uses 8080)")
        ->check(CLI::Range(0, 65535));
    cli.add_option("--state-dir", stateDir, "private CA and certificate");
    cli.add_option("--fixtures", fixturesDir, "fixture folder");
    cli.add_option("--config", configFile, "configuration whose hosts the certificate covers");
    auto* log = cli.add_option("--log", logFile, "JSON-lines request log (default <state-dir>/requests.jsonl; - for stdout)");
    std::string fixedNow;
    // A validator accepts by returning an empty text; any other text is the error shown. A value
    // that passed can therefore be parsed again and dereferenced below.
    cli.add_option("--now", fixedNow, "make the live feeds for this time, YYYY-MM-DDTHH:MM:SSZ (default: the real time)")
        ->check([](const std::string& v) { return sampleserver::parseUtcTime(v) ? "" : "not YYYY-MM-DDTHH:MM:SSZ"; });
    CLI11_PARSE(cli, argc, argv);
    if (!fixedNow.empty()) sampleserver::setNow(*sampleserver::parseUtcTime(fixedNow));
    options.stateDir = stateDir;
    options.fixturesDir = fixturesDir;
    options.configFile = configFile;
    // Needs options.stateDir already set: with --state-dir /tmp/s and no --log the file is
    // /tmp/s/requests.jsonl.
    options.logFile = log->count() ? std::filesystem::path(logFile) : options.stateDir / "requests.jsonl";

    // Signals are taken by sigwait below, never by a handler.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Threads inherit the mask, so it is set before the server exists; a worker with SIGTERM
    // unblocked could take the signal and end the process before sigwait sees it.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // A client that hangs up during a write then causes a write error, not the end of the server.
    std::signal(SIGPIPE, SIG_IGN);

    sampleserver::Server server(options);
    std::string error;
    if (!server.start(error)) {
        std::cerr << "kvt-sample-server: " << error << "\n";
        return 1;
    }
    std::cout << "kvt-sample-server: https on 127.0.0.1 port " << server.port() << "\n";
    if (server.httpPort() > 0) std::cout << "kvt-sample-server: http on 127.0.0.1 port " << server.httpPort() << "\n";
    // std::endl flushes, so a program reading this through a pipe gets the ports while the server
    // runs.
    std::cout << "kvt-sample-server: CA certificate " << server.certificates().caCertificate.string() << std::endl;

    int received = 0;
    sigwait(&signals, &received);
    std::cout << "kvt-sample-server: " << server.connectionsAccepted() << " connections accepted, "
              << server.tlsHandshakes() << " TLS handshakes\n";
    // Every log line is already flushed; waiting for idle keep-alive
    // connections to run out would only delay the exit.
    std::cout.flush();
    // Runs no destructors and flushes no streams, hence the flush just before.
    std::_Exit(0);
}
