/*
 * Runs each accepted connection, plain or TLS: the socket is made blocking, wrapped in a
 * MendingStream and driven by one keep-alive loop. Bytes read pass through the stream, which
 * rewrites the request line and keeps the target as sent, and the callback given to
 * process_request puts that target back. Bytes written go straight out unless a route called
 * holdAnswer, which sets a thread-local Hold that the stream's write obeys. This relies on a
 * request's route and its writes running on one thread, and on startRequest running before each
 * request.
 */
#include "SampleServer/LenientServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/ssl.h>

#include <algorithm>
#include <functional>
#include <string>

namespace sampleserver {

namespace {

// How the answer being made on this thread goes out (see holdAnswer).
struct Hold {
    bool held = false;
    std::optional<std::chrono::milliseconds> gap;
    bool over = false; // a write failed
};
// Thread-local because a route has no handle on the stream; the write that follows on the same
// thread finds the setting here.
thread_local Hold tHold;
std::atomic<long> gHeld{0};
std::atomic<long> gGivenUp{0};

bool waitReadable(int fd, int milliseconds) {
    pollfd p{fd, POLLIN, 0};
    int r;
    do {
        // A signal restarts the wait with the full time. Hang-ups and errors also end it with
        // true, so the read that follows gets to report them.
        r = ::poll(&p, 1, milliseconds);
    } while (r < 0 && errno == EINTR);
    return r > 0;
}

void address(int fd, bool peer, std::string& ip, int& port) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    int r = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len)
                 : ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    // On failure ip and port keep the caller's values.
    if (r != 0) return;
    char buf[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        auto* in = reinterpret_cast<sockaddr_in*>(&addr);
        ::inet_ntop(AF_INET, &in->sin_addr, buf, sizeof buf);
        port = ntohs(in->sin_port);
    } else if (addr.ss_family == AF_INET6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&addr);
        ::inet_ntop(AF_INET6, &in6->sin6_addr, buf, sizeof buf);
        port = ntohs(in6->sin6_port);
    }
    ip = buf;
}

// The client closed its side, or the connection broke.
bool peerGone(int fd) {
    pollfd p{fd, POLLRDHUP, 0};
    // Asks without waiting. POLLHUP and POLLERR are reported unasked, but POLLRDHUP has to be
    // requested; a client that shuts down only its sending side counts as gone too.
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// Waits `gap` (without one: for good); false once the client has gone or the
// server is stopping.
bool holdOn(const std::atomic<socket_t>& listener, int fd, std::optional<std::chrono::milliseconds> gap) {
    // Without a gap this end is already reached, which is harmless because it is looked at only
    // when a gap is set.
    const auto end = std::chrono::steady_clock::now() + gap.value_or(std::chrono::milliseconds(0));
    // Waits at most 50 ms at a time so that a stop is noticed: a gap of 120 ms takes slices of
    // about 50, 50 and 20. The client is checked before the time, so one that left gives false
    // even when the gap is over.
    while (listener != INVALID_SOCKET) {
        if (peerGone(fd)) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (gap && left.count() <= 0) return true;
        pollfd p{fd, POLLRDHUP, 0};
        ::poll(&p, 1, static_cast<int>(gap ? std::min<long long>(left.count(), 50) : 50));
    }
    return false;
}

// A connection as httplib reads it, with the request line mended: every "?"
// of the target after the first becomes %3F. The line as sent is kept.
class MendingStream : public httplib::Stream {
public:
    using Reader = std::function<ssize_t(char*, size_t)>;
    using Writer = std::function<ssize_t(const char*, size_t)>;

    MendingStream(const std::atomic<socket_t>& listener, int fd, int readTimeoutMs, Reader reader, Writer writer,
                  std::function<bool()> buffered)
        : listener_(listener), fd_(fd), readTimeoutMs_(readTimeoutMs), reader_(std::move(reader)),
          writer_(std::move(writer)), buffered_(std::move(buffered)) {}

    // A new request starts with the next byte.
    void startRequest() {
        // Drops the hold of the answer before, which would otherwise slow down this one as well.
        tHold = Hold{};
        inLine_ = true;
        spaces_ = 0;
        questions_ = 0;
        target_.clear();
        mended_ = false;
    }
    // The target as sent, when it had to be mended.
    const std::string* originalTarget() const { return mended_ ? &target_ : nullptr; }

    // Mended bytes and those TLS has already decrypted come first, since the socket itself may
    // show nothing more to read.
    bool is_readable() const override { return !pending_.empty() || buffered_() || waitReadable(fd_, readTimeoutMs_); }
    // The socket is blocking, so a write does its own waiting, up to the send timeout.
    bool is_writable() const override { return true; }

    ssize_t read(char* ptr, size_t size) override {
        if (pending_.empty()) {
            if (!buffered_() && !waitReadable(fd_, readTimeoutMs_)) return -1;
            char raw[4096];
            // Takes no more raw bytes than the caller asked for, so only mending can make pending_
            // longer than size.
            ssize_t n = reader_(raw, std::min(size, sizeof raw));
            if (n <= 0) return n;
            for (ssize_t i = 0; i < n; ++i) take(raw[i]);
        }
        // What does not fit stays for the next call: a mended "?" read with size 1 goes out as
        // "%", "3" and "F" over three reads.
        size_t n = std::min(size, pending_.size());
        pending_.copy(ptr, n);
        pending_.erase(0, n);
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!tHold.held) return writer_(ptr, size);
        // Later writes of a given-up answer fail at once, so gGivenUp rises at most once for each
        // answer.
        if (tHold.over) return -1;
        gHeld++;
        auto written = static_cast<ssize_t>(size);
        for (size_t i = 0; i < size; ++i) {
            // The wait comes before each byte, the first included. Without a gap holdOn can only
            // return false, so not one byte is sent.
            if (!holdOn(listener_, fd_, tHold.gap) || writer_(ptr + i, 1) != 1) {
                written = -1;
                break;
            }
        }
        gHeld--;
        if (written < 0) {
            // Nothing more of this answer goes out; unless the server is
            // stopping, its client has gone.
            tHold.over = true;
            if (listener_ != INVALID_SOCKET) gGivenUp++;
        }
        return written;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { address(fd_, true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { address(fd_, false, ip, port); }
    socket_t socket() const override { return fd_; }

private:
    // For "GET /a?b=1?c=2 HTTP/1.1" target_ gathers "/a?b=1?c=2" between the first and second
    // space, while pending_ gets "/a?b=1%3Fc=2". After the newline, headers and body pass
    // unchanged until the next startRequest.
    void take(char c) {
        if (!inLine_) {
            pending_ += c;
            return;
        }
        if (c == '\n') inLine_ = false;
        if (c == ' ') ++spaces_;
        else if (spaces_ == 1) {
            target_ += c;
            if (c == '?' && ++questions_ > 1) {
                pending_ += "%3F";
                mended_ = true;
                return;
            }
        }
        pending_ += c;
    }

    // A reference, so that a stop made on another thread is seen here as INVALID_SOCKET.
    const std::atomic<socket_t>& listener_;
    int fd_;
    int readTimeoutMs_;
    Reader reader_;
    Writer writer_;
    std::function<bool()> buffered_;
    std::string pending_;
    bool inLine_ = false;
    int spaces_ = 0;
    int questions_ = 0;
    std::string target_;
    bool mended_ = false;
};

// The keep-alive loop of one connection, as the library runs it.
template <class ProcessRequest>
bool serve(const std::atomic<socket_t>& listener, int fd, size_t keepAliveMax, time_t keepAliveSeconds,
           MendingStream& stream, std::function<bool()> buffered, ProcessRequest process) {
    // Stays false when the connection ends before any request arrives.
    bool ret = false;
    // Counts down so that the last request allowed is the one with count 1, and process is then
    // told to close the connection.
    for (size_t count = keepAliveMax; listener != INVALID_SOCKET && count > 0; --count) {
        // Waits in slices so that a stopping server is not held up.
        bool ready = buffered();
        for (time_t waited = 0; !ready && listener != INVALID_SOCKET && waited < keepAliveSeconds * 1000; waited += 50)
            ready = waitReadable(fd, 50);
        if (!ready) break;
        bool connectionClosed = false;
        stream.startRequest();
        ret = process(count == 1, connectionClosed);
        if (!ret || connectionClosed) break;
    }
    return ret;
}

void closeSocket(int fd) {
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

void makeBlocking(int fd, time_t readTimeoutSeconds) {
    int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // A timeout of 0 would mean no limit to setsockopt, so 5 seconds stand in for it. The read
    // timeout bounds sends as well.
    timeval tv{readTimeoutSeconds > 0 ? readTimeoutSeconds : 5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

} // namespace

// Only records the wish; the delay happens when the answer is written through the stream.
void holdAnswer(std::optional<std::chrono::milliseconds> gap) { tHold = Hold{true, gap, false}; }

long answersHeld() { return gHeld.load(); }
long answersGivenUp() { return gGivenUp.load(); }

void primeRequestParsing() {
    struct Parser : httplib::Server {
        void parse(const std::string& request) {
            // The request is read from memory, so this needs neither a socket nor a worker.
            httplib::detail::BufferStream stream;
            stream.write(request.data(), request.size());
            bool closed = false;
            process_request(stream, true, closed, [](httplib::Request&) {});
        }
    };
    // An unknown method: the table is built, and the request goes no further.
    Parser().parse("PRIME / HTTP/1.1\r\n\r\n");
}

bool LenientServer::process_and_close_socket(socket_t sock) {
    counts.accepted++;
    makeBlocking(sock, read_timeout_sec_);
    // Nothing is buffered above a plain socket, so polling it tells all.
    auto none = [] { return false; };
    // The timeout is joined into milliseconds: 5 s and 300000 µs give 5300. MSG_NOSIGNAL turns a
    // send to a closed connection into an error instead of a SIGPIPE that could end the process.
    MendingStream stream(
        svr_sock_, sock, static_cast<int>(read_timeout_sec_ * 1000 + read_timeout_usec_ / 1000),
        [sock](char* p, size_t n) { return ::recv(sock, p, n, 0); },
        [sock](const char* p, size_t n) { return ::send(sock, p, n, MSG_NOSIGNAL); }, none);
    bool ret = serve(svr_sock_, sock, keep_alive_max_count_, keep_alive_timeout_sec_, stream, none,
                     [&](bool closeConnection, bool& connectionClosed) {
                         return process_request(stream, closeConnection, connectionClosed, [&](httplib::Request& req) {
                             if (auto* target = stream.originalTarget()) req.target = *target;
                         });
                     });
    closeSocket(sock);
    return ret;
}

bool LenientSSLServer::process_and_close_socket(socket_t sock) {
    counts.accepted++;
    makeBlocking(sock, read_timeout_sec_);
    SSL* ssl = ::SSL_new(ssl_context());
    bool ret = false;
    if (ssl) {
        ::SSL_set_fd(ssl, sock);
        // The handshake blocks this thread, so the timeouts set by makeBlocking have to be in
        // place before it.
        if (::SSL_accept(ssl) == 1) {
            counts.handshakes++;
            // Decrypted bytes waiting inside the SSL object are invisible to poll; without this
            // check the loop could wait for data it already has.
            auto buffered = [ssl] { return ::SSL_pending(ssl) > 0; };
            MendingStream stream(
                svr_sock_, sock, static_cast<int>(read_timeout_sec_ * 1000 + read_timeout_usec_ / 1000),
                [ssl](char* p, size_t n) -> ssize_t { return ::SSL_read(ssl, p, static_cast<int>(n)); },
                [ssl](const char* p, size_t n) -> ssize_t { return ::SSL_write(ssl, p, static_cast<int>(n)); },
                buffered);
            ret = serve(svr_sock_, sock, keep_alive_max_count_, keep_alive_timeout_sec_, stream, buffered,
                        [&](bool closeConnection, bool& connectionClosed) {
                            return process_request(stream, closeConnection, connectionClosed,
                                                   [&](httplib::Request& req) {
                                                       req.ssl = ssl;
                                                       if (auto* target = stream.originalTarget()) req.target = *target;
                                                   });
                        });
            // The closing alert is sent only after a request that went well, not on a connection
            // that has failed.
            if (ret) ::SSL_shutdown(ssl);
        }
        ::SSL_free(ssl);
    }
    // Reached on every path, also after a failed handshake; SSL_free leaves a descriptor given by
    // SSL_set_fd open.
    closeSocket(sock);
    return ret;
}

} // namespace sampleserver
