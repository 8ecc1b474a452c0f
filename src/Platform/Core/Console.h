#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// The console of the app: one line per call, no levels, its control
// characters escaped as the screen dump escapes them. Goes to standard error
// unless a sink takes it.
class Console {
public:
    using Sink = std::function<void(const std::string&)>;
    static void log(const std::string& text);
    // Replaces the sink; returns the previous one. An empty sink restores stderr.
    static Sink setSink(Sink sink);
};

// Captures console lines while it lives.
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    std::vector<std::string> lines() const;
    std::size_t countContaining(const std::string& text) const;

private:
    struct State;
    std::shared_ptr<State> state_;
    Console::Sink previous_;
};

} // namespace platform
