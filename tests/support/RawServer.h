#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace kvttest {

// A plain-TCP server on 127.0.0.1 that reads each request's head and answers
// with exactly the given bytes, then closes the connection: for answers no
// well-behaved HTTP library would send.
class RawServer {
public:
    explicit RawServer(std::string answer);
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port><path>"
    std::string url(const std::string& path = "/") const;

private:
    void serve();
    std::string answer_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A port on 127.0.0.1 that is bound but never listens, for as long as this
// lives: every connection to it is refused, and no other program takes it.
class RefusedPort {
public:
    RefusedPort();
    ~RefusedPort();
    RefusedPort(const RefusedPort&) = delete;
    RefusedPort& operator=(const RefusedPort&) = delete;
    int port() const { return port_; }

private:
    int socket_ = -1;
    int port_ = 0;
};

// A port on 127.0.0.1 that listens but never accepts, for as long as this
// lives: a connection to it is made by the system and then nothing is read
// or answered, so a TLS handshake never ends and no request is ever sent.
class SilentPort {
public:
    SilentPort();
    ~SilentPort();
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    int port() const { return port_; }
    // Whether a connection is waiting to be accepted, within the seconds given.
    bool connectionWaiting(double seconds) const;

private:
    int socket_ = -1;
    int port_ = 0;
};

} // namespace kvttest
