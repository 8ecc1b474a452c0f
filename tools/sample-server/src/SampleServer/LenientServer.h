#pragma once

// httplib's listeners, made to accept what the app really sends: a request
// target whose query holds another "?" ("sort=default_sort/?tmp=npb",
// "shop=abc?&take=36") is legal, but the library refuses it with a 400 before
// any route runs. These servers read each connection themselves, hand the
// library a request line with such a "?" written as %3F, and put the target
// back as it was sent before routing, so routes and the log see the original.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <optional>

namespace sampleserver {

// Called by a route: the answer it makes goes out one byte per `gap`, header
// block first, or not at all without a gap, until the client hangs up or the
// server stops (a host that never answers, or one that answers a header byte
// a second). Only that answer: the next request on the connection is
// answered as usual.
void holdAnswer(std::optional<std::chrono::milliseconds> gap);
// Answers being held back now, and those whose client gave up on them so far.
long answersHeld();
long answersGivenUp();

// Connections taken up so far: every TCP connection, and those whose TLS
// handshake succeeded (the client's cost of a new connection).
struct ConnectionCounts {
    std::atomic<long> accepted{0};
    std::atomic<long> handshakes{0};
};

class LenientServer : public httplib::Server {
public:
    ConnectionCounts counts;

private:
    bool process_and_close_socket(socket_t sock) override;
};

// The library builds a table of request methods on the first request it
// parses, behind a guard ThreadSanitizer cannot see in the prebuilt library:
// two workers parsing their first requests at once read as a race. Parsing
// one request here, before the listener starts its workers, builds it first.
void primeRequestParsing();

class LenientSSLServer : public httplib::SSLServer {
public:
    LenientSSLServer(const char* certPath, const char* keyPath) : httplib::SSLServer(certPath, keyPath) {}
    ConnectionCounts counts;

private:
    bool process_and_close_socket(socket_t sock) override;
};

} // namespace sampleserver
