/*
 * Opens IPv4 loopback sockets that answer with fixed bytes, refuse or stay silent. RawServer takes
 * one connection at a time on its own thread, which polls in short waits so that it notices the
 * stop flag its destructor sets. RefusedPort and SilentPort start no thread: the kernel alone
 * gives their behaviour, and only the listen call tells them apart. The constructors bind port 0,
 * so the system picks a free port, and read the number back with getsockname.
 */
#include "support/RawServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kvttest {

RawServer::RawServer(std::string answer) : answer_(std::move(answer)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    ::listen(listener_, 16);
    // Started last, because serve() polls listener_ at once.
    thread_ = std::thread([this] { serve(); });
}

RawServer::~RawServer() {
    // Flag, join, then close: the thread still uses listener_ until it has ended.
    stop_ = true;
    thread_.join();
    ::close(listener_);
}

RefusedPort::RefusedPort() {
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return;
    socklen_t len = sizeof addr;
    if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) port_ = ntohs(addr.sin_port);
}

RefusedPort::~RefusedPort() {
    if (socket_ >= 0) ::close(socket_);
}

SilentPort::SilentPort() {
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(socket_, 16) != 0) return;
    socklen_t len = sizeof addr;
    if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) port_ = ntohs(addr.sin_port);
}

SilentPort::~SilentPort() {
    if (socket_ >= 0) ::close(socket_);
}

bool SilentPort::connectionWaiting(double seconds) const {
    pollfd p{socket_, POLLIN, 0};
    // poll counts in milliseconds, so 0.25 seconds becomes 250. The connection stays in the queue,
    // so a second call sees it again.
    return ::poll(&p, 1, static_cast<int>(seconds * 1000)) > 0 && (p.revents & POLLIN);
}

std::string RawServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void RawServer::serve() {
    while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        // An idle thread looks at stop_ about every 20 ms.
        if (::poll(&p, 1, 20) <= 0) continue;
        int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        std::string head;
        char buf[4096];
        // The whole head is searched each time, so a blank line split between two reads is found.
        // A second without bytes ends the reading, and the answer is sent all the same.
        while (head.find("\r\n\r\n") == std::string::npos && !stop_) {
            pollfd c{client, POLLIN, 0};
            if (::poll(&c, 1, 1000) <= 0) break;
            ssize_t n = ::recv(client, buf, sizeof buf, 0);
            if (n <= 0) break;
            head.append(buf, static_cast<std::size_t>(n));
        }
        std::size_t sent = 0;
        while (sent < answer_.size() && !stop_) {
            // MSG_NOSIGNAL makes a closed peer an error here instead of a SIGPIPE that would end
            // the process.
            ssize_t n = ::send(client, answer_.data() + sent, answer_.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        ::shutdown(client, SHUT_RDWR);
        ::close(client);
    }
}

} // namespace kvttest
